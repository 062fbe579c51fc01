/*
 * Turns report descriptions into data the UI and the command line share: filter defaults, filter
 * lookup by name and conversion of typed text into filter values. It also finds a report by menu
 * tag or template name in the panel registry. The rel helpers build the common filter kinds and
 * format dates, periods and LIKE patterns. The no-data messages defined first are the texts that
 * panels show for an empty result.
 */
#include "Relatorio.h"

#include <QRegularExpression>

const QString kMsgSemDadosPeriodo = QStringLiteral("Não há dados para apresentar neste período!");
const QString kMsgSemDadosData = QStringLiteral("Não há dados para apresentar nesta Data!");
const QString kMsgSemDados = QStringLiteral("Não há dados para apresentar!");

// Walks filtros() in order, so a later filter with the same key overwrites an earlier one. Both
// ends of a Periodo start at the system date. Intervalo ends start at 0, which the window shows as
// empty fields. Lista starts null, meaning no row is chosen.
Filtros Relatorio::padroes(const QDate &dataSistema) const
{
    // every date starts at the system date; options at their initial text
    Filtros f;
    for (const FiltroRelatorio &fl : filtros()) {
        switch (fl.tipo) {
        case FiltroRelatorio::Tipo::Periodo:
            f.insert(fl.chave, dataSistema);
            f.insert(fl.chave2, dataSistema);
            break;
        case FiltroRelatorio::Tipo::Data:
            f.insert(fl.chave, dataSistema);
            break;
        case FiltroRelatorio::Tipo::Lista:
            f.insert(fl.chave, QVariant());
            break;
        case FiltroRelatorio::Tipo::Opcoes:
            // Without a valid initial text the first option is used; an Opcoes filter with no
            // options gets an empty string from value(0).
            f.insert(fl.chave, fl.inicial.isValid() ? fl.inicial.toString() : fl.opcoes.value(0));
            break;
        case FiltroRelatorio::Tipo::Intervalo:
            f.insert(fl.chave, 0);
            f.insert(fl.chave2, 0);
            break;
        case FiltroRelatorio::Tipo::Texto:
            f.insert(fl.chave, fl.inicial.toString());
            break;
        case FiltroRelatorio::Tipo::Marca:
            f.insert(fl.chave, fl.inicial.toBool());
            break;
        }
    }
    return f;
}

// These defaults change nothing: the filters stay as given, every filter is enabled and the window
// keeps its natural size. Panels override what they need.
void Relatorio::escolheModelo(Filtros &, const QString &) const {}
void Relatorio::textosDosDados(const Filtros &, db::Dataset &, Textos &) const {}
void Relatorio::ajusta(Filtros &, const QString &) const {}
bool Relatorio::habilitado(const QString &, const Filtros &) const { return true; }
QSize Relatorio::tamanhoJanela() const { return {}; }

std::optional<FiltroRelatorio> Relatorio::filtro(const QString &chave) const
{
    // Matches either name case-insensitively, so "D2" finds the Periodo filter through chave2. The
    // first filter in filtros() order wins. The empty check keeps an unset second name from
    // matching an empty query.
    for (const FiltroRelatorio &fl : filtros())
        if (fl.chave.compare(chave, Qt::CaseInsensitive) == 0
            || (!fl.chave2.isEmpty() && fl.chave2.compare(chave, Qt::CaseInsensitive) == 0))
            return fl;
    return std::nullopt;
}

// The patterns check only the shape of the text. QDate::fromString still rejects impossible days
// such as 31/02/2024, and the caller then reports the date as invalid. Any other shape gives an
// invalid date.
static QDate leData(const QString &texto)
{
    const QString t = texto.trimmed();
    static const QRegularExpression br(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (br.match(t).hasMatch())
        return QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (iso.match(t).hasMatch())
        return QDate::fromString(t, Qt::ISODate);
    return {};
}

// Only the filter named by chave is written, stored under its canonical name. On failure f is left
// unchanged, and the message is written only when erro is non-null.
bool Relatorio::atribui(Filtros &f, const QString &chave, const QString &texto, QString *erro) const
{
    const std::optional<FiltroRelatorio> fl = filtro(chave);
    const auto falha = [&](const QString &m) {
        if (erro)
            *erro = m;
        return false;
    };
    if (!fl)
        return falha(QStringLiteral("filtro desconhecido: %1").arg(chave));
    // The value is stored under the filter's own spelling of the matched name. Given "D1" for a
    // Periodo, the date goes under "d1", the key that padroes and the window use.
    const QString nome = fl->chave.compare(chave, Qt::CaseInsensitive) == 0 ? fl->chave : fl->chave2;
    switch (fl->tipo) {
    case FiltroRelatorio::Tipo::Periodo:
    case FiltroRelatorio::Tipo::Data: {
        const QDate d = leData(texto);
        if (!d.isValid())
            return falha(QStringLiteral("data inválida para %1: %2 (use DD/MM/AAAA)").arg(nome, texto));
        f.insert(nome, d);
        return true;
    }
    case FiltroRelatorio::Tipo::Intervalo:
    case FiltroRelatorio::Tipo::Lista: {
        // A blank Lista value clears the choice, the same null that padroes starts with. A blank
        // Intervalo value fails toInt and is rejected.
        if (fl->tipo == FiltroRelatorio::Tipo::Lista && texto.trimmed().isEmpty()) {
            f.insert(nome, QVariant());
            return true;
        }
        bool ok = false;
        const int n = texto.trimmed().toInt(&ok);
        // Negative numbers are refused: "-3" parses, but n < 0 gives the error.
        if (!ok || n < 0)
            return falha(QStringLiteral("número inválido para %1: %2").arg(nome, texto));
        f.insert(nome, n);
        return true;
    }
    case FiltroRelatorio::Tipo::Opcoes:
        // The match ignores case and surrounding spaces, and the option's own text is stored.
        // Typing " sim " for options {"Sim","Não"} stores "Sim".
        for (const QString &o : fl->opcoes)
            if (o.compare(texto.trimmed(), Qt::CaseInsensitive) == 0) {
                f.insert(nome, o);
                return true;
            }
        return falha(QStringLiteral("opção inválida para %1: %2 (opções: %3)")
                         .arg(nome, texto, fl->opcoes.join(QStringLiteral(", "))));
    case FiltroRelatorio::Tipo::Texto:
        // Free text is stored as given, untrimmed.
        f.insert(nome, texto);
        return true;
    case FiltroRelatorio::Tipo::Marca: {
        // Only the listed yes/no words are accepted after trimming and lowering. "S" and "Sim" are
        // true, "N" and "NÃO" are false, and anything else fails.
        const QString t = texto.trimmed().toLower();
        if (t == QLatin1String("s") || t == QLatin1String("sim") || t == QLatin1String("1") || t == QLatin1String("yes")) {
            f.insert(nome, true);
            return true;
        }
        if (t == QLatin1String("n") || t == QStringLiteral("não") || t == QLatin1String("0") || t == QLatin1String("no")) {
            f.insert(nome, false);
            return true;
        }
        return falha(QStringLiteral("valor inválido para %1: %2 (S ou N)").arg(nome, texto));
    }
    }
    return false;
}

// Builds only the matching entry's panel. The tag comparison is case-sensitive.
std::unique_ptr<Relatorio> criaRelatorio(const QString &tag)
{
    for (const EntradaPainel &e : paineisRelatorio())
        if (tag == QLatin1String(e.tag))
            return e.cria();
    return nullptr;
}

std::unique_ptr<Relatorio> relatorioDoModelo(const QString &modelo, QString *tag)
{
    // Each registered panel is created just to read its modelos(); panels that do not match are
    // destroyed when r leaves scope. The first entry whose template matches, ignoring case, is
    // returned.
    for (const EntradaPainel &e : paineisRelatorio()) {
        auto r = e.cria();
        for (const QString &m : r->modelos())
            if (m.compare(modelo, Qt::CaseInsensitive) == 0) {
                if (tag)
                    *tag = QLatin1String(e.tag);
                return r;
            }
    }
    return nullptr;
}

namespace rel {
QString data(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString periodo(const Filtros &f, const QString &d1, const QString &d2)
{
    // An absent key gives an invalid date on that side of " à ".
    return data(f.value(d1).toDate()) + QStringLiteral(" à ") + data(f.value(d2).toDate());
}

QString padraoLike(const QVariant &v)
{
    // Null, empty and blank values all become "%", so a LIKE on the column matches every row when
    // no list item is chosen.
    const QString t = v.isNull() ? QString() : v.toString().trimmed();
    return t.isEmpty() ? QStringLiteral("%") : t;
}

QDateTime inicioDoDia(const QDate &d) { return QDateTime(d, QTime(0, 0, 0)); }
// The end carries the last millisecond so that a timestamp late on the last day still falls inside
// the period.
QDateTime fimDoDia(const QDate &d) { return QDateTime(d, QTime(23, 59, 59, 999)); }

FiltroRelatorio periodo(const QString &rotulo)
{
    FiltroRelatorio f;
    f.tipo = FiltroRelatorio::Tipo::Periodo;
    f.chave = QStringLiteral("d1");
    f.chave2 = QStringLiteral("d2");
    f.rotulo = rotulo;
    // Every Periodo built here shares the names d1/d2 and the widget name, so a panel can use it
    // only once.
    f.objectName = QStringLiteral("dtPeriodo");
    return f;
}

FiltroRelatorio umaData(const QString &chave, const QString &rotulo)
{
    FiltroRelatorio f;
    f.tipo = FiltroRelatorio::Tipo::Data;
    f.chave = chave;
    f.rotulo = rotulo;
    // The widget name is a prefix plus the key with its first letter raised: key "inicio" gives
    // "dtInicio".
    f.objectName = QStringLiteral("dt") + chave.left(1).toUpper() + chave.mid(1);
    return f;
}

FiltroRelatorio intervalo(const QString &chave, const QString &chave2, const QString &rotulo)
{
    FiltroRelatorio f;
    f.tipo = FiltroRelatorio::Tipo::Intervalo;
    f.chave = chave;
    f.chave2 = chave2;
    f.rotulo = rotulo;
    f.objectName = QStringLiteral("ed") + chave.left(1).toUpper() + chave.mid(1);
    return f;
}

QString sqlGS(const QString &g, const QString &f)
{
    // Joins the group description and the Rh sign, for example 'O' and '+' into 'O+'. Missing
    // parts count as empty, and nullif makes the result NULL when both are missing.
    return QStringLiteral("nullif(trim(coalesce(%1.DESCRICAO, '') || coalesce(%2.SIGLA, '')), '')").arg(g, f);
}

FiltroRelatorio lista(const QString &chave, const QString &rotulo, const QString &sql)
{
    FiltroRelatorio f;
    f.tipo = FiltroRelatorio::Tipo::Lista;
    f.chave = chave;
    f.rotulo = rotulo;
    f.sqlLista = sql;
    f.objectName = QStringLiteral("cbo") + chave.left(1).toUpper() + chave.mid(1);
    return f;
}

FiltroRelatorio opcoes(const QString &chave, const QString &rotulo, const QStringList &ops, const QString &inicial)
{
    FiltroRelatorio f;
    f.tipo = FiltroRelatorio::Tipo::Opcoes;
    f.chave = chave;
    f.rotulo = rotulo;
    f.opcoes = ops;
    f.inicial = inicial;
    f.objectName = QStringLiteral("rg") + chave.left(1).toUpper() + chave.mid(1);
    return f;
}
} // namespace rel
