#pragma once
// Shared by the laboratory, transfer and transfusion panels: their runs are described by the
// plain report objects of src/reports (RelSorologia, RelImuno, RelTransfusao).
#include "Relatorio.h"
#include "reports/RelCatalogo.h"

namespace catalogo {
PlanoRelatorio paraPlano(const PlanoCatalogo &p);
// The position of a template's name in a panel's list, without regard to case (-1: none).
int indiceModelo(const QStringList &modelos, const QString &modelo);
// The key chosen in a list filter; 0 when none.
int codigo(const Filtros &f, const QString &chave);
// The text of a row of a fixed reference table by its key (empty for 0 or none).
QString nomeDe(const char *sql, int codigo);
} // namespace catalogo
