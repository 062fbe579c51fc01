#pragma once
#include <QDate>
#include <QDateTime>
#include <QSize>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace db {
class Dataset;
}

// One report of the "4. Relatórios" menu as plain code: its filters (described as data, so the
// report window builds the widgets and the command line reads the same names), their defaults,
// and, for a set of filter values, the query, the template, the texts of its named elements and
// the message for an empty result. Nothing here touches a widget; a report is tested by giving
// it filter values and looking at the plan it returns.
//
// Filter values (Filtros) are keyed by the filter's name: dates as QDate, numbers as int,
// choices as the chosen option's text, lists as the chosen row's key (empty: none chosen).

using Filtros = QVariantMap;
using Textos = QList<QPair<QString, QString>>; // element name -> text, before band 0

struct FiltroRelatorio {
    enum class Tipo {
        Periodo,   // two dates: chave .. chave2 ("d1" à "d2")
        Data,      // one date: chave
        Lista,     // a lookup list: chave holds the key of the chosen row, or nothing
        Opcoes,    // radio buttons: chave holds the chosen text of opcoes
        Intervalo, // two whole numbers: chave .. chave2 (0 when empty)
        Texto,     // free text
        Marca,     // a check box: bool
    };
    Tipo tipo = Tipo::Data;
    QString chave;
    QString chave2;
    QString rotulo;
    QStringList opcoes;  // Opcoes: the texts, in order
    QString sqlLista;    // Lista: "select KEY, TEXT from ... order by TEXT" (read on Transacao1)
    QVariant inicial;    // Opcoes: the initial text; Texto/Marca: the initial value
    QString objectName;  // the widget's name (tests find it by it)
};

// One named data source of a run: its query and parameters, read on the first transaction.
struct FonteRelatorio {
    QString pipeline;
    QString sql;
    QVariantMap params;
    bool iniciais = false; // adds the computed field Iniciais (the donor's initials)
};

// What one "Visualizar" does with the filters given.
struct PlanoRelatorio {
    QString erro;                // a filter missing: this warning is shown and nothing runs
    QString modelo;              // template name, without ".rtm"
    QList<FonteRelatorio> fontes; // the first is the main query (empty: the message below)
    Textos textos;               // element texts set before band 0
    QString vazio;               // information shown when the main query returns nothing
};

class Relatorio {
public:
    virtual ~Relatorio() = default;

    // The panel's title, as shown above its filters.
    virtual QString titulo() const = 0;
    // Its filters, in the order shown.
    virtual QList<FiltroRelatorio> filtros() const = 0;
    // The filter values a panel starts with on the given system date.
    virtual Filtros padroes(const QDate &dataSistema) const;
    // The templates the panel can print (the first is its default); the command line finds a
    // report by one of these names.
    virtual QStringList modelos() const = 0;
    // Sets the filters that make the panel print the given template (one of modelos()).
    virtual void escolheModelo(Filtros &f, const QString &modelo) const;
    // The run for these filter values.
    virtual PlanoRelatorio plano(const Filtros &f) const = 0;
    // Texts that depend on the rows read (the main query is open and not empty).
    virtual void textosDosDados(const Filtros &f, db::Dataset &principal, Textos &textos) const;
    // A changed filter may change others (the window calls it after each change).
    virtual void ajusta(Filtros &f, const QString &mudou) const;
    // Whether a filter may be changed with these values (the window enables it accordingly).
    virtual bool habilitado(const QString &chave, const Filtros &f) const;
    // The window's size when this panel shows (empty: its natural size).
    virtual QSize tamanhoJanela() const;

    // Converts a filter value given as text (command line) to the filter's type; false with
    // a message when it does not fit. Dates as DD/MM/YYYY (or YYYY-MM-DD).
    bool atribui(Filtros &f, const QString &chave, const QString &texto, QString *erro) const;
    // The filter with this name (also its second name), if any.
    std::optional<FiltroRelatorio> filtro(const QString &chave) const;
};

// The registry of panels, one line per panel (see Paineis.cpp).
struct EntradaPainel {
    const char *tag; // the menu item's option: "panDoacoes" ...
    std::function<std::unique_ptr<Relatorio>()> cria;
};
const QList<EntradaPainel> &paineisRelatorio();
// The panel of a menu tag (nullptr when unknown).
std::unique_ptr<Relatorio> criaRelatorio(const QString &tag);
// The panel printing a template (by its name, ignoring case), with its tag; nullptr when none.
std::unique_ptr<Relatorio> relatorioDoModelo(const QString &modelo, QString *tag = nullptr);

// Shared pieces of the panels.
namespace rel {
QString data(const QDate &d);                       // DD/MM/YYYY
QString periodo(const Filtros &f, const QString &d1 = QStringLiteral("d1"),
                const QString &d2 = QStringLiteral("d2")); // d1 + " à " + d2
// A list value for a LIKE condition: the chosen key as text, or "%" for none chosen.
QString padraoLike(const QVariant &v);
// d 00:00:00 and d 23:59:59.999 as timestamps, so a period includes both end days whole.
QDateTime inicioDoDia(const QDate &d);
QDateTime fimDoDia(const QDate &d);
FiltroRelatorio periodo(const QString &rotulo = QStringLiteral("Período"));
FiltroRelatorio umaData(const QString &chave, const QString &rotulo);
FiltroRelatorio intervalo(const QString &chave, const QString &chave2, const QString &rotulo);
FiltroRelatorio lista(const QString &chave, const QString &rotulo, const QString &sql);
FiltroRelatorio opcoes(const QString &chave, const QString &rotulo, const QStringList &opcoes,
                       const QString &inicial);
// "GS": group and Rh sign ("O+"), from GRUPOSANGUINEO g and FATORRH f joined by the caller.
QString sqlGS(const QString &g = QStringLiteral("G"), const QString &f = QStringLiteral("F"));
} // namespace rel

// Messages shown for an empty result, shared by several panels.
extern const QString kMsgSemDadosPeriodo; // "Não há dados para apresentar neste período!"
extern const QString kMsgSemDadosData;    // "Não há dados para apresentar nesta Data!"
extern const QString kMsgSemDados;        // "Não há dados para apresentar!"
