#pragma once
#include "db/Dataset.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class DataBinder;
class QLineEdit;
class QWidget;
class MedidasBinder;

// Whether the logged-in user may open this window by its own menu command (the main
// window's command for it is enabled). A window without a menu command is always allowed.
bool PermitidoPeloMenu(const QString &windowClass);

// Shows a window modally over the application and returns once it is hidden or freed.
void MostraModal(QWidget *w);

// Binds fields to numeric columns of a dataset (weights, temperatures, volumes): typed
// with a decimal comma or point, shown with a comma. Only digits and one separator can
// be typed; a text that still does not read as a number writes nothing and is reported
// by verifica().
class MedidasBinder : public QObject {
    Q_OBJECT
public:
    explicit MedidasBinder(db::Dataset &ds, QObject *parent = nullptr);

    // 'nome' names the field in the message ("Peso").
    QLineEdit *bind(QLineEdit *edit, const QString &field, const QString &nome);
    void load();
    // The first field whose text is not a number: its message is shown, it gets the focus
    // and false is returned.
    bool verifica();

private:
    struct Link {
        QPointer<QLineEdit> edit;
        QString field;
        QString nome;
        bool invalido = false;
    };
    db::Dataset *m_ds;
    QList<Link> m_links;
    bool m_loading = false;
    int m_escrevendo = -1;
};

// The physical exam's fields of a screening row, made in 'grupo' and bound to the row's
// columns: the measures through 'medidas', the pressure, pulse and notes as plain text.
struct CamposExameFisico {
    QLineEdit *peso, *altura, *pressao, *pulso, *temperatura, *ht, *observacoes;
};
CamposExameFisico CriaCamposExameFisico(QWidget *grupo, DataBinder *binder, MedidasBinder *medidas);
