#pragma once
#include "Database.h"

#include <QString>
#include <functional>

namespace db {

// The engine's service manager: backup and restore of a database. A local path goes to
// the embedded engine, host[/port]:path to that server (the backup file is then a path on
// the server). Each line the service writes is passed to 'linha' as it arrives.
using LinhaServico = std::function<void(const QString &linha)>;

// Backs up the database of params into the file (which the service overwrites).
void backupDatabase(const ConnectParams &params, const QString &arquivo, const LinhaServico &linha = {});

// Restores the backup file into params.path. The service refuses a database file that
// already exists unless 'substituir' is set.
void restoreDatabase(const QString &arquivo, const ConnectParams &params, bool substituir,
                     const LinhaServico &linha = {});

// The service manager and the database path it is given for params ("service_mgr" and the
// path itself for a local file; "host:service_mgr" and the path on the host for a server).
struct EnderecoServico {
    QString servico;
    QString banco;
};
EnderecoServico enderecoServico(const QString &path);

} // namespace db
