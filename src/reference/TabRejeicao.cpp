/*
 * Sets up the rejection and incident reasons window over TABELAREJEICAO. The search view gains a
 * code search field and an F8 print button. The data view holds a description, a code and two
 * drop-downs that store short codes for sector and type. The key is drawn when a row starts, and
 * before each save the code is overwritten with it. After a delete the list is reloaded, and the
 * window falls back to the search view once it is empty.
 */
#include "TabRejeicao.h"
#include "core/DataModule.h"
#include "reports/DataRel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
TfrmCadastro::Definicao definicao()
{
    TfrmCadastro::Definicao d;
    d.janela = QStringLiteral("TfrmTabRejeicao");
    d.titulo = QStringLiteral("Tabela de Rejeições/Intercorrência");
    d.dataset = QStringLiteral("qrTabRejeicao");
    d.selectSql = QStringLiteral("select * from TabelaRejeicao order by Setor, Descricao");
    d.tabela = QStringLiteral("TABELAREJEICAO");
    d.gerador = QStringLiteral("TABELAREJEICAO");
    // Drawing the key when the new row starts means CONTROLE already holds a value when
    // antesDeGravar copies it into CODIGO.
    d.quandoChave = db::Dataset::KeyWhen::OnNewRecord;
    d.campoBusca = QStringLiteral("DESCRICAO");
    d.colunasBusca = {{QStringLiteral("DESCRICAO"), QStringLiteral("Rejeição")},
                      {QStringLiteral("CODIGO"), QStringLiteral("Código")},
                      {QStringLiteral("SETOR"), QStringLiteral("Setor")},
                      {QStringLiteral("TIPO"), QStringLiteral("Tipo")}};
    return d;
}
} // namespace

TfrmTabRejeicao::TfrmTabRejeicao(QWidget *parent)
    : TfrmCadastro(definicao(), parent), qrTabRejeicao(dados())
{
    edtLocalizarCodigo = new QLineEdit(grpLocalizar);
    edtLocalizarCodigo->setObjectName(QStringLiteral("edtLocalizarCodigo"));
    formLocalizar->addRow(QStringLiteral("Código"), edtLocalizarCodigo);
    connect(edtLocalizarCodigo, &QLineEdit::textChanged, this, [this](const QString &t) {
        // Skipped while a row is being edited, so typing here never moves the dataset away from
        // unsaved changes.
        if (!qrTabRejeicao.isEditing())
            qrTabRejeicao.locate(QStringLiteral("CODIGO"), t, true);
    });
    // Placed in the search view's button bar and run there by F8.
    btnImprimir = botaoLocalizar(QStringLiteral("F8 - Imprimir"), 2, Qt::Key_F8);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmTabRejeicao::btnImprimirClick);

    edtDescricao = campoTexto(QStringLiteral("Rejeição"), QStringLiteral("DESCRICAO"), QStringLiteral("edtDescricao"));
    edtCodigo = campoTexto(QStringLiteral("Codigo"), QStringLiteral("CODIGO"), QStringLiteral("edtCodigo"));
    // Each drop-down text is stored as its code, so choosing COLETA writes COL into SETOR.
    cboSetor = campoCodigos(QStringLiteral("Setor"), QStringLiteral("SETOR"), QStringLiteral("cboSetor"),
                            {{QStringLiteral("TRIAGEM"), QStringLiteral("TRI")},
                             {QStringLiteral("COLETA"), QStringLiteral("COL")},
                             {QStringLiteral("FRACIONAMENTO"), QStringLiteral("FRA")},
                             {QStringLiteral("DESCARTE"), QStringLiteral("DES")}});
    cboTipo = campoCodigos(QStringLiteral("Tipo"), QStringLiteral("TIPO"), QStringLiteral("cboTipo"),
                           {{QStringLiteral("DEFINITIVO"), QStringLiteral("D")},
                            {QStringLiteral("PROVISORIO"), QStringLiteral("P")},
                            {QStringLiteral("INTERCORRENCIA"), QStringLiteral("I")},
                            {QStringLiteral("NENHUM"), QStringLiteral("N")}});
    exigeTexto(edtDescricao, QStringLiteral("DESCRICAO"), kMsgDescricaoVazia);
    exigeTexto(cboSetor, QStringLiteral("SETOR"), QStringLiteral("O Campo Setor deve ser preenchido"));
    exigeTexto(cboTipo, QStringLiteral("TIPO"), QStringLiteral("O Campo Tipo deve ser preenchido"));
    inicia();
}

void TfrmTabRejeicao::antesDeGravar()
{
    // every reason's code is its key, whatever was typed
    qrTabRejeicao.setValue(QStringLiteral("CODIGO"), qrTabRejeicao.value(QStringLiteral("CONTROLE")).toString());
}

void TfrmTabRejeicao::depoisDeExcluir()
{
    // Closing and reopening reloads the reasons from the table. If none are left, there is no row
    // for the data view, so the search view is shown.
    qrTabRejeicao.close();
    qrTabRejeicao.open();
    if (qrTabRejeicao.isEmpty())
        mostraLocalizar();
}

void TfrmTabRejeicao::btnImprimirClick()
{
    // Without the report module there is nothing to print, and the button does nothing.
    if (!DMRel)
        return;
    const int linha = qrTabRejeicao.currentRow();
    // The pipeline lives on the stack, so it must be unbound before the function returns. That is
    // why the unbind runs whether or not the report loads.
    DatasetPipeline rejeicoes(QStringLiteral("Rejeicoes"), &qrTabRejeicao);
    DMRel->registraPipeline(&rejeicoes);
    // The report prints to the screen only when MotivoRejeicao loads.
    if (DMRel->carrega(QStringLiteral("MotivoRejeicao")))
        DMRel->imprime(ReportRunner::Device::Screen, true);
    DMRel->Relatorio.unbindPipeline(QStringLiteral("Rejeicoes"));
    // reading the list moved it: back to the reason the user was on
    qrTabRejeicao.setCurrentRow(linha);
}
