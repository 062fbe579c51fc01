#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <array>

// The general serology result letter ("Laudo_Geral.rtm"): three tables of 30 slots,
// one per exam code 1 to 30, and the elements of the letter filled from them.

struct LinhaLaudo {
    int codExame = 0;
    QString resultado;
    QVariant vlrDO; // null: no value
    QVariant vlrCO;
};

struct TabelasLaudo {
    static constexpr int Slots = 30;
    std::array<QString, Slots> resultado;
    std::array<QVariant, Slots> vlrDO;
    std::array<QVariant, Slots> vlrCO;
    // Slot of an exam code; false for codes outside 1..30.
    static bool slot(int codExame, int *indice);
};

// Fills the tables from the lines (codes outside 1..30 are left out); the haemoglobin S
// slot (code 26) takes the solubility test when it has no result of its own.
TabelasLaudo MontaTabelasLaudo(const QList<LinhaLaudo> &linhas, const QString &testeSolubilidade);

// The letter's elements and their texts: each result triple from its first exam code,
// replaced by its second code's when that one has a result; the nucleic-acid results;
// the haemoglobin S result. D.O. and C.O. are written with four decimals.
QList<QPair<QString, QString>> ElementosLaudo(const TabelasLaudo &t);
