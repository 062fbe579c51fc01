#pragma once
#include <QDate>
#include <QString>

// What the bag filter of the card window reads of a donation to decide whether
// its donor card may be issued yet.
struct SituacaoCarteira {
    QString sSorologia;
    QString terceiraAmostra;
    QString segundaAmostra;
    bool segundaAmostraColetada = false;   // DATACOL_2AMOSTRA is set
    QString testeSolubilidade;
    QString sTipagem;
    int soroLib = 0;
};

// Empty when the card may be issued; otherwise the message that stops it
// ("Laudo.", "3o Amostra.", "2o Amostra.", "Laudo TS", "Aguardando Liberação.").
QString bloqueioCarteira(const SituacaoCarteira &s);

// One line of the card list, fixed width, fields joined by " | ": the donation
// date, the bag (right, 8), the name (cut and left, 36), the RG (right, 11),
// group "-" Rh (left, 12) and the issued flag.
QString linhaCarteira(const QDate &dataDoacao, const QString &nBolsa, const QString &nome, const QString &rg,
                      const QString &gs, const QString &rh, const QString &emitido);

// The column titles, each over its column of the lines.
QString tituloCarteiras();
