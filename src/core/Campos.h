#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <utility>

class DataBinder;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVariant;
class QWidget;
namespace db {
class Dataset;
}

// How a lookup list forms the text of one of its rows (e.g. "Salvador - BA").
using RotuloItem = std::function<QString(const db::Dataset &, int row)>;

// The fields of a data view, built and bound to the window's dataset in one call:
// each gets its parent, its object name and its binding. A field's label and place
// are the window's business.
class Campos {
public:
    explicit Campos(DataBinder &binder) : m_binder(binder) {}

    // Text; tamanho bounds the length (0: none), maiusculas turns typed text to upper case.
    QLineEdit *texto(QWidget *pai, const QString &campo, const QString &nome, int tamanho = 0,
                     bool maiusculas = false) const;
    // Text typed into a mask ("99.999-999"), stored as shown; entered empty, it is
    // filled from its first position.
    QLineEdit *mascara(QWidget *pai, const QString &campo, const QString &nome, const QString &mascara) const;
    // A date typed as DD/MM/YYYY, masked the same way.
    QLineEdit *data(QWidget *pai, const QString &campo, const QString &nome) const;
    // Several lines; Tab and Enter move on to the next field.
    QPlainTextEdit *memo(QWidget *pai, const QString &campo, const QString &nome) const;
    // A lookup list over a shared list: shows exibe (or rotuloItem of a row), stores chave.
    QComboBox *lista(QWidget *pai, const QString &campo, const QString &nome, db::Dataset &lista,
                     const QString &chave, const QString &exibe, RotuloItem rotuloItem = {}) const;
    // A drop-down of fixed texts, the text being the value.
    QComboBox *textos(QWidget *pai, const QString &campo, const QString &nome, const QStringList &textos) const;
    // A drop-down of fixed texts, each stored as its code.
    QComboBox *codigos(QWidget *pai, const QString &campo, const QString &nome,
                       const QList<QPair<QString, QString>> &textoCodigo) const;
    QCheckBox *marca(QWidget *pai, const QString &campo, const QString &nome, const QString &texto,
                     const QVariant &marcado, const QVariant &desmarcado) const;

private:
    DataBinder &m_binder;
};

// An empty masked field entered by Tab or by a click is filled from its first position.
void mascaraDoInicio(QLineEdit *campo);

// The calendar of a date field: a "..." button to put beside it (Alt+Down in the field does
// the same) opens a calendar titled 'titulo' on the field's date, else today; the day chosen
// with Enter or a click is typed into the field, as the user would, and the focus returns to it.
QToolButton *botaoCalendario(QLineEdit *campo, const QString &titulo);
void abreCalendario(QLineEdit *campo, const QString &titulo);

// A multi-line field takes no line break from Enter: it moves on like the other fields.
void enterPassaAdiante(QPlainTextEdit *campo);

// Fills an unbound drop-down from a shared list, again each time the list is reopened;
// itemVazio puts an empty first item (no choice).
void preencheDaLista(QComboBox *combo, db::Dataset &lista, const QString &chave, const QString &exibe,
                     RotuloItem rotuloItem = {}, bool itemVazio = false);

// One row of a form with fields side by side: the first label goes to the form's
// label column, each other one stands before its field.
void linha(QFormLayout *form, std::initializer_list<std::pair<QString, QWidget *>> campos);
