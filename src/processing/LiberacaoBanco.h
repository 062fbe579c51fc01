#pragma once
#include "RegrasLiberacao.h"
#include "db/Database.h"

#include <QDate>
#include <QVariant>

// Database reads and writes of the release of components, not tied to a window. The
// writes state what was read (situation and release marks) in their WHERE: a unit
// changed meanwhile by another workstation changes no row and throws DbError::staleRow;
// nothing is committed here.

// The serology result lines of a donation (any sample), by exam name.
QList<LinhaSorologia> SorologiaDaDoacao(db::Transaction &tr, int controle);

// The marks of the stock row as the window read them.
struct MarcasLidas {
    QString situacao;
    int liberacao = 0;
    int liberacao2 = 0;
};

// Routine 1: LIBERACAO := 1, OP_LIBERACAO := operador, only while the row still has the
// marks read, is "Pendente" or "Liberada", and its donation is passed (STATUS "L") with
// the serology conferred.
void MarcaLiberacao1(db::Transaction &tr, int codEstoque, const MarcasLidas &lido, int operador);

// Routine 1's discard (reasons 150, 154): "Descartado" with the date, reason and user,
// only while the row still has the marks read.
void DescartaNaLiberacao(db::Transaction &tr, int codEstoque, const MarcasLidas &lido, int motivo, int operador,
                         const QDate &data);

// Routine 2: "Liberada" with LIBERACAO2 := 1, DATALIB and OP_LIBERACAO2, only from
// "Pendente" with the first release given and the second not, and the donation passed.
void MarcaLiberacao2(db::Transaction &tr, int codEstoque, int operador, const QDate &data);
