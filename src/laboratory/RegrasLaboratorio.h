#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

struct ExameAnalisador;

// The decisions of the laboratory sectors, free of widgets and of the database:
// the sectors that receive samples, the weight typed at reception, the typing
// checks and the status the solubility test gives, and how an analyser's typing
// exams map onto the donation's columns.

// ---------------------------------------------------------------- sample reception

// One sector that receives the bag's samples, with the columns of Doacoes it stamps.
struct SetorRecepcao {
    int numero = 0;
    QString nome;            // shown as "Setor:"
    QString colunaData;      // reception timestamp
    QString colunaOperador;  // receiving user
    bool pedePeso = false;   // the fractionation sector also weighs the bag (ColPeso)
};

// Sectors 1 (immunohematology), 2 (fractionation) and 3 (serology); nullptr for any other number.
const SetorRecepcao *setorRecepcao(int numero);

// The weight typed at reception: whole grams, 0 or more. False for anything else
// (empty, letters, decimals, negative, out of range).
bool lePesoBolsa(const QString &texto, int *gramas);

// ---------------------------------------------------------------- typing

inline constexpr auto kStatusAguardando = "AG";
inline constexpr auto kStatusLiberado = "L";
inline constexpr auto kStatusInaptoDefinitivo = "ID";

// The choice lists of the typing form, each in the order shown.
namespace escolhasTipagem {
const QStringList &dFraco();
const QStringList &anticorpo1();
const QStringList &anticorpo2();
const QStringList &testeSolubilidade();
const QStringList &tipoSolubilidade();
const QStringList &antigeno();
const QStringList &hemolisinas();
} // namespace escolhasTipagem

enum class CampoTipagem { Nenhum, Grupo, FatorRh, TesteSolubilidade };

struct VerificacaoTipagem {
    CampoTipagem campo = CampoTipagem::Nenhum;
    QString mensagem;
    bool ok() const { return campo == CampoTipagem::Nenhum; }
};

// The checks of "F11 - Salvar" in their order. A group or Rh code of 0 or less is empty.
VerificacaoTipagem verificaTipagem(int grupo, int fatorRh, const QString &testeSolubilidade);

// The typing status a save records, from the solubility test and its type, with the
// line the confirmation shows.
struct DecisaoSolubilidade {
    QString status;  // "L", "AG" (positive, type awaited) or "ID" (type SS)
    QString linha;
};
DecisaoSolubilidade decideSolubilidade(const QString &teste, const QString &tipo);

// The question asked before a typing is saved.
QString perguntaConfirmaTipagem(const QString &grupo, const QString &fatorRh, const QString &linhaSolubilidade);

// Columns of Doacoes that the typing form edits (a save writes those that changed).
const QStringList &colunasTipagem();

// ---------------------------------------------------------------- analyser typing exams

enum class ExameTipagem { Tipagem, PAI, DFraco, AntigenoC, AntigenoE, HML, Desconhecido };
// The exam an analyser identifier names (exact text).
ExameTipagem exameTipagem(const QString &id);

// "Tipagem" result: the text before the first blank gives the group ("A" 1, "B" 2,
// "AB" 3, "O" 4), the text after it the Rh ("POS" 1, "NEG" 2), both upper-cased.
// A part that reads as neither is 0 (left unchanged by the import).
struct LeituraABO {
    int grupo = 0;
    int fatorRh = 0;
};
LeituraABO leTipagemABO(const QString &resultado);

// What the typing exams of one analyser sample write, as (column, value) pairs in a
// fixed order. An exam without a readable value writes nothing; an unknown exam is
// not expected here (the import refuses the file before).
QList<QPair<QString, QVariant>> colunasDosExames(const QList<ExameAnalisador> &exames);
