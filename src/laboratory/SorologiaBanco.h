#pragma once
#include "RegrasSorologia.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

// The serology's reads and writes of the database, free of widgets. Every function runs
// in the transaction it is given and leaves committing to the caller; a conditional
// write that finds the row changed elsewhere throws db::DbError::staleRow().
namespace sorologia {

// The donation as the serology window read it when the bag was opened.
struct DoacaoLida {
    int controle = 0;
    int nBolsa = 0;
    QDate dataDoacao;
    QString sSorologia;      // "AG" while it may be decided
    QString segundaAmostra;  // as read ("S" or anything else)
    QString terceiraAmostra;
};

// The cut-off of an exam on a run date; 0 when the cut-off table has no row.
double CutOff(db::Transaction &tr, const QDate &data, int codExame);

// Adds the result lines of a sample and returns how many were added.
// Sample 1: one line per active exam of the origin (and the nucleic-acid exams) that the
// donation has in no sample yet, valued 0 with the cut-off of the donation date.
// Samples 2 and 3: one line per exam whose result in the previous sample asks for a
// repetition, with the previous cut-off, unless the sample already has a line of it.
int CriaLinhas(db::Transaction &tr, const DoacaoLida &doacao, int amostra, const QString &origem);

// Discards every stock unit of the donation not yet discarded (nor already transfused).
// Returns how many were discarded.
int DescartaProdutos(db::Transaction &tr, int codDoacao, int motivo, const QDate &dataBaixa, int usuario);

// Writes a decision on the donation: only while its serology still awaits and its sample
// requests are as read; then the donation's STATUS by its rule.
void GravaDecisao(db::Transaction &tr, const DoacaoLida &doacao, const AlteracaoSorologia &alteracao,
                  const QDate &dataSistema, int usuario);

// Every result line of the donation, all samples.
QList<LinhaResultado> LinhasDaDoacao(db::Transaction &tr, int codDoacao);

// Marks the bags conferred: each only while it is not conferred yet and its serology is
// as the check read it. One bag found changed throws, so the caller rolls back the range.
void ConfereBolsas(db::Transaction &tr, const QList<BolsaConferencia> &bolsas, const QDate &dataSistema);

} // namespace sorologia
