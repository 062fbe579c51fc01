/*
 * Sets up the hospitals window. The search view filters the joined hospital list by a town chosen
 * from the shared towns list, through the :xCidade parameter. The data view lays its fields out
 * several to a row, with masked CNPJ and CEP, a town combo and a memo. Required fields and the
 * CNPJ and CEP checks are registered before inicia(). Going back to the search view reopens the
 * list, and a delete leaves the window where it is.
 */
#include "Hospital.h"
#include "core/Campos.h"
#include "core/DataBinding.h"
#include "core/DataModule.h"
#include "core/Funcoes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
TfrmCadastro::Definicao definicao()
{
    TfrmCadastro::Definicao d;
    d.janela = QStringLiteral("TfrmHospital");
    d.titulo = QStringLiteral("Hospital");
    d.dataset = QStringLiteral("qrHospital");
    d.selectSql = QStringLiteral(
        "select H.*, M.DESCRICAO as MUNICIPIO, E.SIGLA as UF from HOSPITAL H "
        "left join MUNICIPIOS M on M.CONTROLE = H.CIDADE left join ESTADO E on E.CONTROLE = M.CODESTADO "
        "where M.DESCRICAO like :xCidade order by H.HOSPITAL");
    d.tabela = QStringLiteral("HOSPITAL");
    d.gerador = QStringLiteral("HOSPITAL");
    d.campoBusca = QStringLiteral("HOSPITAL");
    d.colunasBusca = {{QStringLiteral("HOSPITAL"), QStringLiteral("Hospital")},
                      {QStringLiteral("MUNICIPIO"), QStringLiteral("Cidade")}};
    d.listasDependentes = {&DM->qrComboHospital};
    return d;
}

// "Valdorim-BA"
QString cidadeUF(const db::Dataset &lista, int linha)
{
    // Looks up the DESCRICAO and SIGLA column indexes by name on each call and joins that row's
    // town name and state abbreviation with a dash.
    return lista.valueAt(linha, lista.fieldIndex(QStringLiteral("DESCRICAO"))).toString() + QLatin1Char('-')
        + lista.valueAt(linha, lista.fieldIndex(QStringLiteral("SIGLA"))).toString();
}

// Returns true when no character of the text is a digit. An empty string returns true, and so does
// a mask with nothing typed. A CEP with even one digit typed returns false.
bool semDigitos(const QString &texto)
{
    for (const QChar c : texto)
        if (c.isDigit())
            return false;
    return true;
}
} // namespace

TfrmHospital::TfrmHospital(QWidget *parent) : TfrmCadastro(definicao(), parent), qrHospital(dados())
{
    // The parameter is given its match-all value before inicia() opens the dataset, so the first
    // list shows every hospital whose town name matches anything.
    qrHospital.setParam(QStringLiteral("xCidade"), QStringLiteral("%"));

    cboFiltroCidade = new QComboBox(grpLocalizar);
    cboFiltroCidade->setObjectName(QStringLiteral("cboFiltroCidade"));
    // Each filter item shows the town as Name-UF and carries the town name as its data, which the
    // filter handler turns into a LIKE pattern.
    preencheDaLista(cboFiltroCidade, DM->qrComboMunicipio, QStringLiteral("DESCRICAO"), QStringLiteral("DESCRICAO"),
                    cidadeUF, true);
    formLocalizar->addRow(QStringLiteral("Cidade"), cboFiltroCidade);
    // activated fires only on a user choice, so filling or resetting the combo from code does not
    // reload the list.
    connect(cboFiltroCidade, &QComboBox::activated, this, &TfrmHospital::cboFiltroCidadeChange);

    // Builds a text field with no label so that linha() can place several labelled fields on one
    // form row.
    auto texto = [this](const char *campo, const char *nome) {
        return campoTexto(QString(), QString::fromLatin1(campo), QString::fromLatin1(nome));
    };
    edtHospital = texto("HOSPITAL", "edtHospital");
    // Each linha() call adds one form row holding the given label and widget pairs, in tab order.
    linha(formulario, {{"Hospital", edtHospital}});
    edtCNPJ = campoMascara(QString(), QStringLiteral("CNPJ"), QStringLiteral("edtCNPJ"),
                           QStringLiteral("99.999.999/9999-99"));
    edtCep = campoMascara(QString(), QStringLiteral("CEP"), QStringLiteral("edtCep"), QStringLiteral("99999-999"));
    linha(formulario, {{"CNPJ", edtCNPJ}, {"CEP", edtCep}});
    edtEndereco = texto("ENDERECO", "edtEndereco");
    linha(formulario, {{"Endereço", edtEndereco}});
    edtBairro = texto("BAIRRO", "edtBairro");
    cboCidade = campoLista(QString(), QStringLiteral("CIDADE"), QStringLiteral("cboCidade"), DM->qrComboMunicipio,
                           QStringLiteral("CONTROLE"), QStringLiteral("DESCRICAO"), cidadeUF);
    linha(formulario, {{"Bairro", edtBairro}, {"Cidade", cboCidade}});
    edtDDD = texto("DDD", "edtDDD");
    edtTelefone1 = texto("TELEFONE1", "edtTelefone1");
    edtTelefone2 = texto("TELEFONE2", "edtTelefone2");
    edtFax = texto("FAX", "edtFax");
    linha(formulario, {{"DDD", edtDDD}, {"Telefone 1", edtTelefone1}, {"Telefone 2", edtTelefone2}, {"FAX", edtFax}});
    edtContato1 = texto("CONTATO1", "edtContato1");
    edtSetor1 = texto("SETOR1", "edtSetor1");
    edtRamal1 = texto("RAMAL1", "edtRamal1");
    linha(formulario, {{"Contato", edtContato1}, {"Setor", edtSetor1}, {"Ramal", edtRamal1}});
    edtContato2 = texto("CONTATO2", "edtContato2");
    edtSetor2 = texto("SETOR2", "edtSetor2");
    edtRamal2 = texto("RAMAL2", "edtRamal2");
    linha(formulario, {{"Contato", edtContato2}, {"Setor", edtSetor2}, {"Ramal", edtRamal2}});
    edtEmail1 = texto("EMAIL1", "edtEmail1");
    linha(formulario, {{"E-mail 1", edtEmail1}});
    edtEmail2 = texto("EMAIL2", "edtEmail2");
    linha(formulario, {{"E-mail 2", edtEmail2}});
    memObs = campoMemo(QStringLiteral("Obs"), QStringLiteral("OBS"), QStringLiteral("memObs"));
    edtDDD->setMaximumWidth(50);
    panDados->setMinimumWidth(720);

    exigeTexto(edtHospital, QStringLiteral("HOSPITAL"), QStringLiteral("O Campo Hospital deve ser preenchido"));
    // The predicate returns true when the field is in error. Here that is a CNPJ that fails
    // ValidaCNPJ, including one left blank.
    validacao(edtCNPJ, QStringLiteral("CNPJ Invalido ou não preenchido!"),
              [this] { return !ValidaCNPJ(maskedText(edtCNPJ)); });
    // The CEP counts as missing only when its masked text has no digit at all, so a partly typed
    // CEP passes this check.
    validacao(edtCep, QStringLiteral("O Campo Cep deve ser preenchido"), [this] { return semDigitos(maskedText(edtCep)); });
    exigeTexto(edtEndereco, QStringLiteral("ENDERECO"), QStringLiteral("O Campo Endereco deve ser preenchido"));
    exigeTexto(edtBairro, QStringLiteral("BAIRRO"), QStringLiteral("O Campo Bairro deve ser preenchido"));
    exigeValor(cboCidade, QStringLiteral("CIDADE"), QStringLiteral("O Campo Cidade deve ser preenchido"));
    exigeTexto(edtDDD, QStringLiteral("DDD"), QStringLiteral("O Campo DDD deve ser preenchido"));
    exigeTexto(edtTelefone1, QStringLiteral("TELEFONE1"), QStringLiteral("O Campo Telefone 1 deve ser preenchido"));
    exigeTexto(edtContato1, QStringLiteral("CONTATO1"), QStringLiteral("O 1º Campo de Contato deve ser preenchido"));
    inicia();
}

void TfrmHospital::cboFiltroCidadeChange()
{
    const QString cidade = cboFiltroCidade->currentData().toString();
    // An item with empty data lists all towns with "%". Otherwise the town name becomes a prefix
    // pattern, so choosing Valdorim gives "Valdorim%", which also matches any other town whose
    // name starts with Valdorim.
    qrHospital.setParam(QStringLiteral("xCidade"), cidade.isEmpty() ? QStringLiteral("%") : cidade + QLatin1Char('%'));
    qrHospital.open();
}

void TfrmHospital::aoLocalizar()
{
    // Reopens the list on the way back to the search view, so rows saved or deleted in the data
    // view show up under the current town filter.
    qrHospital.reopen();
}
