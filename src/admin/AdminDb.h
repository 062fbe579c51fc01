#pragma once
#include "db/Database.h"

#include <QString>
#include <QStringList>

// Folder of the schema scripts: CRUORIX_SCHEMA_DIR, else the one the program was built with.
QString schemaDir();

// Creates a database from the schema scripts (in file-name order).
void createDatabase(db::Database &database, const db::ConnectParams &params, const QString &dir = schemaDir());

// The first administrator: user ADMIN, every menu permission, administrator.
void createAdministrator(db::Database &database, const QString &password, const QString &scramblerKey);

// Every menu tag, as a permission list ("0 |1 |... |58").
QString allPermissions();
