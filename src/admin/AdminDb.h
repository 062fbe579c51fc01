#pragma once
#include "db/Database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// Folder of the schema scripts: CRUORIX_SCHEMA_DIR, else the installed one
// (<prefix>/share/cruorix/schema beside <prefix>/lib/cruorix), else the checkout's.
QString schemaDir();
// The report templates shipped with the program, found the same way (no variable).
QString templatesDir();

// Told how far a long piece of work went: the phase, and done out of total (rows,
// statements, indexes).
using Progresso = std::function<void(const QString &fase, qint64 feito, qint64 total)>;

// Thrown between batches once SIGINT or SIGTERM arrived (see core/Sinais.h).
class Interrompido : public std::runtime_error {
public:
    explicit Interrompido(int sinal);
    int sinal() const { return m_sinal; }

private:
    int m_sinal;
};
// Throws Interrompido when a signal arrived.
void verificaInterrupcao();

// Creates a database from the schema scripts (in file-name order), telling each statement to 'progresso'.
void createDatabase(db::Database &database, const db::ConnectParams &params, const QString &dir = schemaDir(),
                    const Progresso &progresso = {});

// The first administrator: user ADMIN, every menu permission, administrator.
void createAdministrator(db::Database &database, const QString &password, const QString &scramblerKey);

// A new password of 'tamanho' letters and digits from the system's random source (no
// look-alike characters, nothing that needs quoting in SQL or an INI line). Throws
// when there is no random source.
QString senhaAleatoria(int tamanho);

// Every menu tag, as a permission list ("0 |1 |... |59").
QString allPermissions();

// The foreign keys the schema scripts declare.
int foreignKeysOfSchema(const QString &dir = schemaDir());

// What a database made by init-db must have and has not: procedures, the users
// table and its administrator, every index active, every foreign key of the schema,
// forced writes on, generators ahead of the keys and bag numbers they gave. Empty
// when it is complete. Each item is a short phrase in Portuguese, as init-db prints it.
QStringList missingInDatabase(db::Database &database, int expectedForeignKeys);
