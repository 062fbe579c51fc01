#pragma once
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// Result file of a laboratory analyser, in this system's own XML layout
// (docs/arquivo-analisador.md): one run (<ResultadoAnalisador>) with its samples
// (<Amostra>), each with its exams (<Exame>). The immunohematology and the serology
// imports read the same layout; each uses the attributes it needs.
//
// The file comes from outside: it is read only when it is a regular file within the
// size limit, by a streaming parser that refuses DOCTYPE declarations (so no entity
// is ever declared or fetched), with bounds on depth, counts, value lengths and time.
// Any fault refuses the whole file, with its name in the message.

struct ExameAnalisador {
    QString id;             // ID: the analyser's exam identifier
    QString resultado;      // Resultado
    QString interpretacao;  // Interpretacao
    QString leitura;        // Leitura: measured value, decimal point
    QString corte;          // Corte: cut-off, decimal point
    QString rdar;           // RDAR: repetition flag
    int linha = 0;          // line of the file
};

struct AmostraAnalisador {
    QString id;             // ID: three-character unit code followed by the bag number
    QString situacao;       // Situacao
    QString pac;            // PAC
    QList<ExameAnalisador> exames;
    int linha = 0;
};

struct ArquivoAnalisador {
    QString rotina;         // Rotina: date of the run
    QString area;           // Area: "TIPA" immunohematology, "SORO" serology
    QString responsavel;    // Responsavel
    QString dataHoraLib;    // DataHoraLib: release date and time
    QString pedido;         // Pedido
    QList<AmostraAnalisador> amostras;
};

struct LimitesArquivoAnalisador {
    qint64 tamanhoMaximo = 4 * 1024 * 1024; // bytes
    int profundidadeMaxima = 8;
    int amostrasMaximas = 20000;
    int examesPorAmostra = 100;
    int milissegundosMaximos = 5000;
};

struct LeituraAnalisador {
    bool ok = false;
    QString erro;           // the whole message for the user, naming the file
    ArquivoAnalisador arquivo;
};

// Reads a file from disk.
LeituraAnalisador leArquivoAnalisador(const QString &caminho, const LimitesArquivoAnalisador &limites = {});
// Reads content already in memory; 'nome' is the name the messages give.
LeituraAnalisador leConteudoAnalisador(const QByteArray &conteudo, const QString &nome,
                                       const LimitesArquivoAnalisador &limites = {});

// The parts of a sample ID: the unit code (its first three characters) and the bag
// number (the rest, digits only; false when it is not a positive whole number).
QString codigoUnidadeAmostra(const QString &id);
bool numeroBolsaAmostra(const QString &id, int *nBolsa);

// A unit code as the installation must set it: three letters or digits.
bool codigoUnidadeValido(const QString &codigo);

// A run date written DD/MM/AAAA (or AAAA-MM-DD); invalid otherwise.
QDate dataRotina(const QString &texto);

// Beginning of every refusal: "Arquivo do analisador recusado: <name>".
QString prefixoRecusaAnalisador(const QString &nome);
