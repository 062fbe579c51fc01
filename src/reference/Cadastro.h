#pragma once
#include "core/SearchDataWindow.h"
#include "core/TextoErro.h"
#include "db/Dataset.h"
#include "db/DatasetModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVariant>
#include <functional>

class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QTableView;

// Messages shared by the reference windows.
extern const QString kMsgDescricaoVazia;   // "O Campo descricao deve ser preenchido"
extern const QString kMsgErroGravar;       // "Erro ao Gravar no banco de dados!"
extern const QString kMsgConfirmaExclusao; // "Deseja realmente excluir?"

// A reference-table maintenance window: a search view (panLoc) with the "Localizar"
// field and a grid, and a data view (panDados) with the command bar, the member's
// fields and, in most members, a second grid over the shared lookup list of the table.
// Each member declares its table, its fields and validations and overrides the few
// steps where it differs; the rest is the family's (here) or every maintenance
// window's (SearchDataWindow). dados() is the editable dataset of the table
// (qrCordaPele, qrMunicipio, ...).
class TfrmCadastro : public SearchDataWindow {
    Q_OBJECT
public:
    // search view
    QGroupBox *grpLocalizar;
    QLineEdit *edtLocalizar;
    QTableView *grdLocalizar;
    QPushButton *btnIncluirLoc, *btnSairLoc;
    // data view
    QPushButton *btnIncluir, *btnSalvar, *btnDesistir, *btnSair, *btnLocalizar, *btnExcluir;
    QTableView *grdLista = nullptr;   // second grid: nullptr in members without it

    struct Definicao {
        QString janela;                       // window class, also its object name
        QString titulo;                       // caption
        QString dataset;                      // name of the editable dataset (qrCordaPele)
        QString selectSql;
        QString tabela;
        QString chave = QStringLiteral("CONTROLE");
        QString gerador;
        db::Dataset::KeyWhen quandoChave = db::Dataset::KeyWhen::OnPost;
        QString campoBusca;                   // column the "Localizar" field searches
        QList<db::DatasetModel::Column> colunasBusca;
        db::Dataset *lista = nullptr;         // shared lookup list shown by the second grid
        QList<db::DatasetModel::Column> colunasLista;
        QList<db::Dataset *> listasDependentes; // shared lists reading this table: reopened after a change
    };
    // A simple list: CONTROLE and DESCRICAO, searched and listed by description.
    static Definicao listaSimples(const QString &janela, const QString &titulo, const QString &dataset,
                                  const QString &tabela, const QString &gerador, const QString &rotulo,
                                  db::Dataset *lista);

public slots:
    void btnIncluirLocClick();
    void btnIncluirClick();
    void btnSalvarClick();
    void btnDesistirClick();
    void btnLocalizarClick();
    void btnExcluirClick();
    void abreDados() override;   // double click or Enter on the search grid

protected:
    TfrmCadastro(const Definicao &definicao, QWidget *parent);

    // ---- building the member's fields (in tab order)
    QFormLayout *formulario;          // the data view's fields
    QFormLayout *formLocalizar;       // the "Localizar" group (extra search fields go here)
    QHBoxLayout *barraLocalizar;      // the search view's buttons
    // A null rotulo leaves the widget for the member to place.
    QLineEdit *campoTexto(const QString &rotulo, const QString &campo, const QString &nome);
    QLineEdit *campoMascara(const QString &rotulo, const QString &campo, const QString &nome, const QString &mascara);
    QPlainTextEdit *campoMemo(const QString &rotulo, const QString &campo, const QString &nome);
    // A lookup list over a shared list; rotulo (optional) forms an item's text from a row of the list.
    QComboBox *campoLista(const QString &rotulo, const QString &campo, const QString &nome, db::Dataset &lista,
                          const QString &chaveLista, const QString &exibe, RotuloItem rotuloItem = {});
    // A drop-down of fixed texts, each stored as its code.
    QComboBox *campoCodigos(const QString &rotulo, const QString &campo, const QString &nome,
                            const QList<QPair<QString, QString>> &textoCodigo);
    // A command button of the search view, run by its function key there.
    QPushButton *botaoLocalizar(const QString &texto, int tag, int tecla);
    void registraCampo(QWidget *campo);   // a field built by the member itself

    // Binds, opens the dataset and chooses the first view; members call it last in their constructor.
    void inicia();

    // ---- where members differ
    virtual void depoisDeIncluir() {}     // a new row was started
    virtual void antesDeGravar() {}       // validations passed, before the post
    virtual void depoisDeGravar() {}      // posted and committed
    virtual void depoisDeExcluir();       // deleted and committed
    virtual void aoLocalizar() {}         // going back to the search view

    void reabreListas();
    void posicionaLista();                // the second grid on the editable dataset's row

    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

    Definicao m_def;
    db::Dataset *m_ds;
    QWidget *m_primeiroCampo = nullptr;

private:
    QWidget *campoNoFormulario(const QString &rotulo, QWidget *campo);
    void listaClicada();
    QList<QPair<QLineEdit *, QString>> m_camposTexto;
    db::DatasetModel *m_modeloLista = nullptr;
    bool m_mostrada = false;
};

// The members that keep only a description (skin colours, civil states, ...).
class TfrmListaSimples : public TfrmCadastro {
    Q_OBJECT
public:
    QLineEdit *edtDescricao;

protected:
    TfrmListaSimples(const QString &janela, const QString &titulo, const QString &dataset, const QString &tabela,
                     const QString &gerador, const QString &rotulo, db::Dataset &lista, QWidget *parent);
};
