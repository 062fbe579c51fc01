#pragma once
#include "db/Database.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// Backup of a database checked by restoring it, and restore of a backup, through the
// engine's services. Shared by the "Copia de Segurança" window and cruorix-admin.

// Told while the service works: the step ("Cópia", "Verificação", "Restauração"), the
// tables done out of the total (0 of 0 while unknown) and the service's last line.
using ProgressoCopia = std::function<void(const QString &etapa, int feitas, int total, const QString &linha)>;

// Rows of every table of the database (system tables left out), by table name.
using ContagemLinhas = QMap<QString, qint64>;
ContagemLinhas contaLinhas(db::Database &database);

struct ResultadoCopia {
    bool ok = false;
    QString erro;                 // why it failed (Portuguese, for the user)
    ContagemLinhas linhas;        // rows of the copy, as restored
    QStringList divergentes;      // tables whose rows differ from the database's though it did not change
    QStringList alteradasDurante; // tables written by someone while the copy was made
};

// Backs up params' database into 'arquivo' and checks the copy: it is restored into a
// temporary database whose row counts must match the database's (tables written to
// during the copy excepted, they are listed); the temporary database is then dropped.
ResultadoCopia fazCopiaSeguranca(const db::ConnectParams &params, const QString &arquivo,
                                 const ProgressoCopia &progresso = {});

struct ResultadoRestauracao {
    bool ok = false;
    QString erro;
    ContagemLinhas linhas;
};

// Restores 'arquivo' into params.path. An existing database is never overwritten unless
// 'substituir' is set; a local one is then replaced only once the restore has finished
// (it is made beside it and moved over it), so a failed restore leaves it as it was.
ResultadoRestauracao restauraCopia(const QString &arquivo, const db::ConnectParams &params, bool substituir,
                                   const ProgressoCopia &progresso = {});

extern const QString kMsgBancoExistente;
