/*
 * Sets up the exams window over EXAMES. It is searched by description and shows the method beside
 * it, with no second grid. The data view holds the description, the method and a multi-line
 * clinical significance memo, and only the description is required.
 */
#include "Exames.h"
#include "core/DataModule.h"

namespace {
TfrmCadastro::Definicao definicao()
{
    TfrmCadastro::Definicao d;
    d.janela = QStringLiteral("TfrmExames");
    d.titulo = QStringLiteral("Exames");
    d.dataset = QStringLiteral("qrExames");
    d.selectSql = QStringLiteral("select * from Exames order by Descricao");
    d.tabela = QStringLiteral("EXAMES");
    d.gerador = QStringLiteral("EXAMES");
    d.campoBusca = QStringLiteral("DESCRICAO");
    d.colunasBusca = {{QStringLiteral("DESCRICAO"), QStringLiteral("Exame")}, {QStringLiteral("METODO"), QStringLiteral("Metodo")}};
    // no second grid; the shared exams list is still kept current
    d.listasDependentes = {&DM->qrComboExames};
    return d;
}
} // namespace

// Fields are created in tab order. inicia() comes last so that binding and opening happen after
// every field and validation has been registered.
TfrmExames::TfrmExames(QWidget *parent) : TfrmCadastro(definicao(), parent), qrExames(dados())
{
    edtDescricao = campoTexto(QStringLiteral("Exame"), QStringLiteral("DESCRICAO"), QStringLiteral("edtDescricao"));
    edtMetodo = campoTexto(QStringLiteral("Metodo"), QStringLiteral("METODO"), QStringLiteral("edtMetodo"));
    memSigClinico = campoMemo(QStringLiteral("Significado Clinico"), QStringLiteral("SIGCLINICO"),
                              QStringLiteral("memSigClinico"));
    exigeTexto(edtDescricao, QStringLiteral("DESCRICAO"), kMsgDescricaoVazia);
    inicia();
}
