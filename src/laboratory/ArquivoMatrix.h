#pragma once
#include <QList>
#include <QString>

// The microplate reader's result file (".ENV"): fixed-column text records, one a line,
// described in docs/arquivo-matrix.md. Widget-free and bounded: the file is read whole
// and checked before anything is written; a bad file is refused whole, with its name.

struct LimitesArquivoMatrix {
    qint64 maxBytes = 2 * 1024 * 1024; // a reader run is a few hundred lines
    int maxLinhas = 50000;
    int maxColunas = 256;              // longest line accepted
};

// One "RES" record: a result to be written for a bag and an exam.
struct ResultadoMatrix {
    int nBolsa = 0;
    int codExame = 0;
    double vlrDO = 0;   // the "DO" of its own exam and bag
    double vlrCO = 0;   // the "CUTOFF" of its own exam and bag
    int linha = 0;      // line number in the file
};

struct LeituraMatrix {
    bool ok = false;
    // When refused: the reason followed by " - Bolsa:[n] " (the bag being read).
    QString erro;
    QList<ResultadoMatrix> resultados;
};

// The exam code of a reader exam name; 0 when the name is not one of the reader's exams.
int exameMatrix(const QString &nomeLeitor);

LeituraMatrix leArquivoMatrix(const QString &caminho, const LimitesArquivoMatrix &limites = {});
// The same on the file's bytes, already read.
LeituraMatrix leConteudoMatrix(const QByteArray &conteudo, const LimitesArquivoMatrix &limites = {});
