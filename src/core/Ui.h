#pragma once
#include <QFont>
#include <QObject>
#include <QStringList>

class QWidget;
class QAbstractButton;
class QPushButton;
class QTableView;

// Button tags: each command button of a window carries an integer "tag" property
// (0 when unset). btnEstado disables the buttons whose tag equals the given tag
// and enables every other one.
void setTag(QAbstractButton *button, int tag);
int tagOf(const QObject *object);
void btnEstado(int tag, QWidget *window);

// A command button of a maintenance window: tagged, never the default, left out of the tab order.
QPushButton *botaoComando(const QString &text, int tag, QWidget *parent, const QString &name = {});

// A read-only grid of whole rows, one selected at a time.
void configuraGrade(QTableView *grid);

// A font whose characters all have the same width, for lists laid out in columns:
// DejaVu Sans Mono, or else the first font found whose glyphs measure alike (the
// system's "monospace" may name a font that is not).
QFont fonteFixa();
// The first of 'familias' whose glyphs measure alike, else the fallback above.
QFont escolheFonteFixa(const QStringList &familias);
// True when the font's letters, digits, blank and accented letters measure alike.
bool larguraFixa(const QFont &font);

// False while a lookup list of the window has the focus with its drop-down open.
bool PassaCampo(QWidget *window);

// Moves the focus to the next field after from that Tab would reach, inside within
// (from's window when none is given).
void focaProximo(QWidget *from, QWidget *within = nullptr);

// Makes Enter move to the next field like Tab (unless an open lookup list takes it).
class EnterAsTab : public QObject {
public:
    explicit EnterAsTab(QWidget *window);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};
