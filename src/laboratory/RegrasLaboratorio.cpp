/*
 * Laboratory rules that need no widgets or database. They cover a fixed table of reception
 * sectors, parsing of the typed bag weight, the typing form's choice lists and save checks, and
 * the status set by the solubility test. They also map an analyser's typing exams onto Doacoes
 * columns. Every table is a function-local static built on first use, and each function depends
 * only on its arguments and those tables. exameTipagem and leTipagemABO feed colunasDosExames,
 * which merges one sample's exams into column values in a fixed order.
 */
#include "RegrasLaboratorio.h"
#include "ArquivoAnalisador.h"

#include <QMap>

namespace {
const QList<SetorRecepcao> &setores()
{
    // Built once, so pointers handed out by setorRecepcao stay valid for the whole run. Only
    // sector 2 asks for the weight.
    static const QList<SetorRecepcao> s = {
        {1, QStringLiteral("Imunohematologia"), QStringLiteral("RECEPCAO_IMUNO"), QStringLiteral("OP_RECEPCAO_IMUNO"), false},
        {2, QStringLiteral("Fracionamento"), QStringLiteral("RECEPCAO_FRACIONAMENTO"),
         QStringLiteral("OP_RECEPCAO_FRACIONAMENTO"), true},
        {3, QStringLiteral("Sorologia"), QStringLiteral("RECEPCAO_SOROLOGIA"), QStringLiteral("OP_RECEPCAO_SOROLOGIA"), false},
    };
    return s;
}
} // namespace

const SetorRecepcao *setorRecepcao(int numero)
{
    for (const SetorRecepcao &s : setores())
        if (s.numero == numero)
            return &s;
    return nullptr;
}

bool lePesoBolsa(const QString &texto, int *gramas)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    // isDigit alone would also accept non-ASCII digits, so the >127 test keeps only 0 to 9. Signs,
    // inner blanks and decimal marks fail here, for example "-3", "1 2" or "12.5".
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    bool ok = false;
    // toInt reports failure past the int range, so "99999999999" is refused even though every
    // character is a digit.
    const int v = t.toInt(&ok);
    if (!ok || v < 0)
        return false;
    // gramas may be null for a check alone; it is written only on success.
    if (gramas)
        *gramas = v;
    return true;
}

namespace escolhasTipagem {
// Each list is returned by reference to a static built on the first call.
const QStringList &dFraco()
{
    static const QStringList l = {QStringLiteral("Positivo"), QStringLiteral("Negativo"), QStringLiteral("Inconclusivo")};
    return l;
}
const QStringList &anticorpo1()
{
    static const QStringList l = {QStringLiteral("Positivo Quente"), QStringLiteral("Positivo Frio"),
                                  QStringLiteral("Positivo"), QStringLiteral("Negativo"), QStringLiteral("Inconclusivo")};
    return l;
}
const QStringList &anticorpo2()
{
    static const QStringList l = {QStringLiteral("Positivo Quente"), QStringLiteral("Positivo Frio"),
                                  QStringLiteral("Negativo")};
    return l;
}
const QStringList &testeSolubilidade()
{
    static const QStringList l = {QStringLiteral("Positivo"), QStringLiteral("Negativo")};
    return l;
}
const QStringList &tipoSolubilidade()
{
    static const QStringList l = {QStringLiteral("AA"), QStringLiteral("AS"), QStringLiteral("SS")};
    return l;
}
const QStringList &antigeno()
{
    static const QStringList l = {QStringLiteral("Negativo"), QStringLiteral("Positivo")};
    return l;
}
const QStringList &hemolisinas()
{
    static const QStringList l = {QStringLiteral("Título alto de hemolisina anti-A"),
                                  QStringLiteral("Título alto de hemolisinas A e B"),
                                  QStringLiteral("Título alto de hemolisina anti-B"), QStringLiteral("Negativo"),
                                  QStringLiteral("Reação inconsistente")};
    return l;
}
} // namespace escolhasTipagem

VerificacaoTipagem verificaTipagem(int grupo, int fatorRh, const QString &testeSolubilidade)
{
    // Checks run in a fixed order and only the first failing field is returned. For example, group
    // 0 with an empty test reports the group alone. A test text of only blanks counts as empty.
    if (grupo <= 0)
        return {CampoTipagem::Grupo, QStringLiteral("Selecione o Grupo Sanguineo!")};
    if (fatorRh <= 0)
        return {CampoTipagem::FatorRh, QStringLiteral("Selecione o Fator RH!")};
    if (testeSolubilidade.trimmed().isEmpty())
        return {CampoTipagem::TesteSolubilidade, QStringLiteral("Selecione uma opção em Teste de Solubilidade!")};
    return {};
}

DecisaoSolubilidade decideSolubilidade(const QString &teste, const QString &tipo)
{
    // Comparisons are exact and case-sensitive. "Negativo" wins whatever the type, and any other
    // test text, empty included, is treated as positive. Examples: positive with "SS" gives ID,
    // positive with "AS" gives L, and positive with an empty or unknown type gives AG.
    if (teste == QLatin1String("Negativo"))
        return {QString::fromLatin1(kStatusLiberado), QStringLiteral("Teste de Solubilidade: Negativo")};
    if (tipo == QLatin1String("AA"))
        return {QString::fromLatin1(kStatusLiberado), QStringLiteral("Atenção! Teste de Solubilidade: Positivo. Tipo: AA")};
    if (tipo == QLatin1String("AS"))
        return {QString::fromLatin1(kStatusLiberado), QStringLiteral("Atenção! Teste de Solubilidade: Positivo. Tipo: AS")};
    if (tipo == QLatin1String("SS"))
        return {QString::fromLatin1(kStatusInaptoDefinitivo),
                QStringLiteral("Atenção! Teste de Solubilidade: Positivo. Tipo: SS")};
    // positive and no type yet: the bag waits for the donor's return
    return {QString::fromLatin1(kStatusAguardando),
            QStringLiteral("Atenção! Teste de Solubilidade: Positivo. Aguardando Retorno")};
}

QString perguntaConfirmaTipagem(const QString &grupo, const QString &fatorRh, const QString &linhaSolubilidade)
{
    // The lines are joined with "\r". For example, "A", "POS" and a line give "Grupo Sanguineo:
    // A\rFator RH: POS\r<line>\rConfirma Lançamento?".
    return QStringLiteral("Grupo Sanguineo: ") + grupo + QStringLiteral("\r") + QStringLiteral("Fator RH: ") + fatorRh
        + QStringLiteral("\r") + linhaSolubilidade + QStringLiteral("\r") + QStringLiteral("Confirma Lançamento?");
}

const QStringList &colunasTipagem()
{
    static const QStringList c = {
        QStringLiteral("GRUPOSANGUINEO"), QStringLiteral("FATORRH"), QStringLiteral("GS_DIRETA"),
        QStringLiteral("GS_REVERSA"), QStringLiteral("DFRACO"), QStringLiteral("ANTICORPO1"),
        QStringLiteral("ANTICORPO2"), QStringLiteral("ANTICORPO3"), QStringLiteral("TESTESOLUBILIDADE"),
        QStringLiteral("TIPOSOLUBILIDADE"), QStringLiteral("FT_K"), QStringLiteral("FT_E1"), QStringLiteral("FT_C1"),
        QStringLiteral("FT_E2"), QStringLiteral("FT_C2"), QStringLiteral("GS_OBSERVACOES"),
        QStringLiteral("IMUNO_ANTIGINO_C"), QStringLiteral("IMUNO_ANTIGINO_E"), QStringLiteral("IMUNO_HML")};
    return c;
}

ExameTipagem exameTipagem(const QString &id)
{
    // Matching is exact and case-sensitive, so "tipagem" or "Tipagem " is Desconhecido.
    if (id == QLatin1String("Tipagem"))
        return ExameTipagem::Tipagem;
    if (id == QLatin1String("PAI"))
        return ExameTipagem::PAI;
    if (id == QLatin1String("DFRACO"))
        return ExameTipagem::DFraco;
    if (id == QLatin1String("Antigeno-C"))
        return ExameTipagem::AntigenoC;
    if (id == QLatin1String("Antigeno-E"))
        return ExameTipagem::AntigenoE;
    if (id == QLatin1String("HML"))
        return ExameTipagem::HML;
    return ExameTipagem::Desconhecido;
}

LeituraABO leTipagemABO(const QString &resultado)
{
    const QString t = resultado.trimmed();
    // The text is split at the first blank. Example: "ab  pos" splits into "ab" and " pos", which
    // become "AB" and "POS", giving group 3 and Rh 1. "O" alone gives 4 and 0, and "A+" gives 0
    // for both parts.
    const int blank = t.indexOf(QLatin1Char(' '));
    const QString grupo = (blank < 0 ? t : t.left(blank)).toUpper();
    const QString rh = (blank < 0 ? QString() : t.mid(blank + 1)).trimmed().toUpper();
    static const QMap<QString, int> grupos = {
        {QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("AB"), 3}, {QStringLiteral("O"), 4}};
    static const QMap<QString, int> fatores = {{QStringLiteral("POS"), 1}, {QStringLiteral("NEG"), 2}};
    // QMap::value falls back to 0 for any text not in its table.
    return {grupos.value(grupo, 0), fatores.value(rh, 0)};
}

QList<QPair<QString, QVariant>> colunasDosExames(const QList<ExameAnalisador> &exames)
{
    // the last exam of a kind wins, as when the columns were assigned one after another
    QMap<int, QVariant> porColuna;
    static const QStringList colunas = {QStringLiteral("GRUPOSANGUINEO"), QStringLiteral("FATORRH"),
                                        QStringLiteral("ANTICORPO1"), QStringLiteral("DFRACO"),
                                        QStringLiteral("IMUNO_ANTIGINO_C"), QStringLiteral("IMUNO_ANTIGINO_E"),
                                        QStringLiteral("IMUNO_HML")};
    for (const ExameAnalisador &e : exames) {
        const QString interpretacao = e.interpretacao.trimmed();
        switch (exameTipagem(e.id)) {
        case ExameTipagem::Tipagem: {
            const LeituraABO abo = leTipagemABO(e.resultado);
            // Group and Rh are written independently; an unreadable part keeps whatever an earlier
            // Tipagem exam set.
            if (abo.grupo > 0)
                porColuna[0] = abo.grupo;
            if (abo.fatorRh > 0)
                porColuna[1] = abo.fatorRh;
            break;
        }
        case ExameTipagem::PAI:
            // These exams use the trimmed interpretation, not the result, and an empty one writes
            // nothing.
            if (!interpretacao.isEmpty())
                porColuna[2] = interpretacao;
            break;
        case ExameTipagem::DFraco:
            if (!interpretacao.isEmpty())
                porColuna[3] = interpretacao;
            break;
        case ExameTipagem::AntigenoC:
            if (!interpretacao.isEmpty())
                porColuna[4] = interpretacao;
            break;
        case ExameTipagem::AntigenoE:
            if (!interpretacao.isEmpty())
                porColuna[5] = interpretacao;
            break;
        case ExameTipagem::HML:
            if (!interpretacao.isEmpty())
                porColuna[6] = interpretacao;
            break;
        case ExameTipagem::Desconhecido:
            break;
        }
    }
    QList<QPair<QString, QVariant>> out;
    // Example: DFRACO "Positivo" followed by Tipagem "A POS" yields GRUPOSANGUINEO 1, FATORRH 1,
    // DFRACO "Positivo", in that order.
    for (auto it = porColuna.cbegin(); it != porColuna.cend(); ++it)
        out.append({colunas.at(it.key()), it.value()});
    return out;
}
