#pragma once
#include "Campos.h"
#include "WindowBase.h"
#include "db/DatasetModel.h"

#include <QPointer>
#include <functional>

class DataBinder;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

// A maintenance window over one editable dataset, in two views: the search view
// (panLoc), where the rows are found and chosen in a grid, and the data view
// (panDados), with the command bar and the fields of the chosen row. What every such
// window does lives here:
// - the command buttons are enabled by their tag as the dataset goes into edit
//   (tag 0 enabled, tag 1 disabled) and back (tag 1 enabled, tag 0 disabled);
//   tag 2 stays enabled;
// - each button may have a function key, which runs it only in the view it is shown in;
// - the search grid follows the dataset's current row and moves it; Enter or a double
//   click there opens the row (abreDados); Enter in a search field goes to the grid;
// - the validations of a save are checked in the order they were declared;
// - closing with the row in edit asks before the change is dropped (WindowBase).
class SearchDataWindow : public WindowBase {
    Q_OBJECT
public:
    ~SearchDataWindow() override;

    db::Dataset &dados() const { return *m_ds; }
    bool emPesquisa() const;   // the search view is shown
    bool emDados() const;      // the data view is shown

    QStackedWidget *pages;
    QWidget *panLoc;     // search view
    QWidget *panDados;   // data view

public slots:
    // Opens the row chosen in the search view.
    virtual void abreDados() {}

protected:
    explicit SearchDataWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);

    // The window's dataset; call it first in the constructor. The buttons, the binder,
    // the grid and the question on closing follow it.
    void usaDados(db::Dataset &ds);
    DataBinder *binder = nullptr;
    // The field builders bound to the dataset.
    Campos campos() const { return Campos(*binder); }

    // A command button (never the default, not a tab stop), run by its function key
    // (0: none) while it is shown and enabled.
    QPushButton *botao(const QString &texto, int tag, QWidget *pai, const QString &nome, int tecla = 0);

    // The grid of the search view over the dataset.
    QTableView *gradeBusca(QWidget *pai, const QString &nome, const QList<db::DatasetModel::Column> &colunas);
    QTableView *grade() const { return m_grade; }
    db::DatasetModel *modeloBusca() const { return m_modelo; }
    void selecionaLinha(QTableView *grade, int linha);
    // Typing into the field moves to the first row whose column starts with the text.
    void localizaAoDigitar(QLineEdit *campo, const QString &coluna);
    // Enter in the field goes to the grid.
    void enterVaiParaGrade(QWidget *campo);

    // Validations of a save, checked in the order they are declared.
    void validacao(QWidget *campo, const QString &mensagem, std::function<bool()> falha);
    void exigeTexto(QWidget *campo, const QString &coluna, const QString &mensagem);   // empty or blanks
    void exigeValor(QWidget *campo, const QString &coluna, const QString &mensagem);   // no value
    // The first rule that fails is told and its field focused: false.
    bool validaCampos();

    // The views. Showing the search view focuses campoLocalizar.
    void mostraLocalizar();
    void mostraDados();
    QWidget *campoLocalizar = nullptr;

    bool eventFilter(QObject *o, QEvent *e) override;

private:
    struct Validacao {
        QPointer<QWidget> campo;
        QString mensagem;
        std::function<bool()> falha;
    };
    QPointer<db::Dataset> m_ds;
    QTableView *m_grade = nullptr;
    db::DatasetModel *m_modelo = nullptr;
    QList<Validacao> m_validacoes;
    QList<QPointer<QWidget>> m_camposBusca;
};
