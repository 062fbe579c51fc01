/*
 * Widget-free rules for a transfusion record. They cover blood-group text and ABO/Rh compatibility
 * by product, the ordered checks a bag passes before it is issued, the field-by-field validation
 * of the record, request and line, and the meaning of each line situation for stock and finishing.
 * Each validator returns the first failing field with its message, or nullopt. verificaEmissao
 * calls compativelABORh last and turns an incompatibility into a question. It stops asking only
 * when the stored confirmation matches the current bag and groups.
 */
#include "RegrasTransfusao.h"
#include "core/Funcoes.h"

QString textoGSRh(int grupo, int rh)
{
    // Index 0 is a placeholder so that the group code indexes the array directly. An out-of-range
    // group gives empty text.
    static const char *grupos[] = {"", "A", "B", "AB", "O"};
    if (grupo < 1 || grupo > 4)
        return {};
    // Example: grupo 3, rh 2 gives "AB-". An Rh other than positive or negative adds no sign, so
    // grupo 4, rh 0 gives "O".
    QString t = QString::fromLatin1(grupos[grupo]);
    if (rh == kRhPositivo)
        t += QLatin1Char('+');
    else if (rh == kRhNegativo)
        t += QLatin1Char('-');
    return t;
}

namespace {

bool ehHemacias(const QString &sigla)
{
    const QString s = sigla.trimmed().toUpper();
    // The product code is trimmed and uppercased, so " ch " counts as red cells. Any code starting
    // with CH, or exactly ST, is treated as red cells.
    return s.startsWith(QLatin1String("CH")) || s == QLatin1String("ST");
}

bool ehPlasma(const QString &sigla)
{
    const QString s = sigla.trimmed().toUpper();
    return s == QLatin1String("PFC") || s == QLatin1String("PIC") || s == QLatin1String("PF");
}

// Antigens A and B carried by a group.
bool temA(int g) { return g == kGrupoA || g == kGrupoAB; }
bool temB(int g) { return g == kGrupoB || g == kGrupoAB; }

// Whether red cells of group 'celulas' meet no antibody of group 'plasma'.
bool celulasAceitas(int celulas, int plasma)
{
    // Example: cells A into plasma O gives false, because O lacks antigen A. Cells O into plasma A
    // gives true, because O carries neither antigen.
    return (!temA(celulas) || temA(plasma)) && (!temB(celulas) || temB(plasma));
}

} // namespace

bool compativelABORh(const QString &sigla, int grupoBolsa, int rhBolsa, int grupoPaciente, int rhPaciente)
{
    // The ABO rules apply only when both groups are typed, 1 to 4. A 0 on either side skips them.
    const bool abo = grupoBolsa >= 1 && grupoBolsa <= 4 && grupoPaciente >= 1 && grupoPaciente <= 4;
    const QString s = sigla.trimmed().toUpper();
    if (ehHemacias(s)) {
        if (abo) {
            // whole blood carries the donor's plasma too: same group only
            if (s == QLatin1String("ST") ? grupoBolsa != grupoPaciente : !celulasAceitas(grupoBolsa, grupoPaciente))
                return false;
        }
        // The Rh rule runs even when ABO was skipped. Only Rh-positive cells into an Rh-negative
        // patient are refused, and an untyped Rh on either side passes.
        if (rhBolsa == kRhPositivo && rhPaciente == kRhNegativo)
            return false;
        return true;
    }
    // The arguments are swapped relative to red cells, because here the patient's cells meet the
    // bag's plasma. Bag AB into patient O: celulasAceitas(4, 3) is true. Bag O into patient A:
    // celulasAceitas(1, 4) is false.
    if (ehPlasma(s) && abo)
        return celulasAceitas(grupoPaciente, grupoBolsa);
    return true;
}

std::optional<RecusaEmissao> verificaEmissao(const std::optional<BolsaEstoque> &bolsa, const ContextoEmissao &ctx)
{
    // Not found is shown as information, and the typed numbers are kept so the user can correct
    // them.
    if (!bolsa)
        return RecusaEmissao{kMsgProdutoNaoEncontrado, true, true};
    const BolsaEstoque &b = *bolsa;
    if (b.codMotivoDoacao == kDoacaoAutologa && b.codDoador != ctx.codPaciente)
        return RecusaEmissao{kMsgAutologaOutroPaciente};
    if (b.liberacao2 == 0)
        return RecusaEmissao{kMsgSemLiberacao2};
    if (b.situacao != QLatin1String("Liberada"))
        return RecusaEmissao{kMsgNaoDisponivel};
    if (b.saidaEstoque.isNull())
        return RecusaEmissao{kMsgSemSaidaEstoque};
    // a bag without an expiry is not fit to issue either
    if (b.validade.isNull() || ctx.dataSolicitacao > b.validade.date())
        return RecusaEmissao{kMsgValidadeVencida};
    // The second field set to true makes this an information box, not an alert.
    if (b.idUndTransf != ctx.idUnidadeTransfusional)
        return RecusaEmissao{kMsgOutraUnidade, true};
    // The server clock is checked against the full expiry date-time. An invalid agora skips this
    // check.
    if (ctx.agora.isValid() && b.validade < ctx.agora)
        return RecusaEmissao{kMsgVencidaAgora};
    if (!compativelABORh(b.sigla, b.grupo, b.rh, ctx.grupoPaciente, ctx.rhPaciente)) {
        const ConfirmacaoABORh c{b.codEstoque, b.grupo, b.rh, ctx.grupoPaciente, ctx.rhPaciente};
        // The stored confirmation must match all five fields, including codEstoque. Another bag,
        // or a retyped bag or patient, asks again.
        if (ctx.aboRhConfirmado == c)
            return std::nullopt;
        RecusaEmissao r;
        r.mensagem = kMsgIncompativelABORh.arg(QString::number(b.nBolsa), textoGSRh(b.grupo, b.rh), ctx.nomePaciente,
                                               textoGSRh(ctx.grupoPaciente, ctx.rhPaciente));
        r.pergunta = true;
        r.confirmacao = c;
        return r;
    }
    return std::nullopt;
}

std::optional<std::pair<CampoFicha, QString>> validaFicha(const FichaTransfusao &f)
{
    if (f.convenio.trimmed().isEmpty())
        return {{CampoFicha::Convenio, QStringLiteral("O Campo Convenio Deve ser preenchido!")}};
    if (f.hospital.trimmed().isEmpty())
        return {{CampoFicha::Hospital, QStringLiteral("O Campo Hospital Deve ser preenchido!")}};
    if (f.medico.trimmed().isEmpty())
        return {{CampoFicha::Medico, QStringLiteral("O Campo Médico Deve ser preenchido!")}};
    if (!f.dataTransfusao.isValid())
        return {{CampoFicha::DataTransfusao, QStringLiteral("O Data da Transfusão Deve ser preenchido!")}};
    if (f.anticorpo1.trimmed().isEmpty())
        return {{CampoFicha::Anticorpo1, QStringLiteral("O Campo Pesquina Anti-Corpo Irregular I Deve ser preenchido!")}};
    if (f.anticorpo2.trimmed().isEmpty())
        return {{CampoFicha::Anticorpo2, QStringLiteral("O Campo Pesquina Anti-Corpo Irregular II Deve ser preenchido!")}};
    bool vazia = false;
    // An empty expiry is allowed, and typed text that is not a real date is refused.
    if (!LeDataDigitada(f.validadeDigitada, &vazia).isValid() && !vazia)
        return {{CampoFicha::Validade, kMsgValidadeConvenioInvalida}};
    // The size is counted in QString units, so the limit is 1000 UTF-16 code units.
    if (f.obs.size() > kTamanhoMaximoTexto)
        return {{CampoFicha::Obs, kMsgObsGrande}};
    return std::nullopt;
}

std::optional<std::pair<CampoSolicitacao, QString>> validaSolicitacao(const SolicitacaoDigitada &s)
{
    if (s.tipo.trimmed().isEmpty())
        return {{CampoSolicitacao::Tipo, QStringLiteral("O Campo Tipo de Solicitação deve ser preenchido!")}};
    if (s.hospital.trimmed().isEmpty())
        return {{CampoSolicitacao::Hospital, QStringLiteral("O Campo Hospital deve ser preenchido!")}};
    if (s.produtos.trimmed().isEmpty())
        return {{CampoSolicitacao::Produtos, QStringLiteral("O Campo Quant./Produtos deve ser preenchido!")}};
    if (s.medico.trimmed().isEmpty())
        return {{CampoSolicitacao::Medico, QStringLiteral("O Campo Médico deve ser preenchido!")}};
    bool vazia = false;
    // Unlike the record's expiry, the request date may not be empty, and the message tells an
    // empty date from a wrong one.
    if (!LeDataDigitada(s.data, &vazia).isValid())
        return {{CampoSolicitacao::Data, vazia ? kMsgDataSolicitadaVazia : kMsgDataSolicitadaInvalida}};
    if (s.produtos.size() > kTamanhoMaximoTexto)
        return {{CampoSolicitacao::Produtos, kMsgProdutosGrande}};
    return std::nullopt;
}

std::optional<std::pair<CampoLinha, QString>> validaResponsaveis(const LinhaTransfusao &l, int tipoTransfusao)
{
    // A value of 0 or less means no user was chosen. Type 5 (no pre-transfusion tests) skips the
    // cross-match technician.
    if (tipoTransfusao != kSemTestesPreTransfusionais && l.respPC <= 0)
        return {{CampoLinha::RespPC, QStringLiteral("Selecione o responsável pela Prova de Compatibilidade!")}};
    if (l.respLiberacao <= 0)
        return {{CampoLinha::RespLiberacao, QStringLiteral("Selecione o responsável pela Liberação!")}};
    if (l.respTransf <= 0)
        return {{CampoLinha::RespTransf, QStringLiteral("Selecione o responsável pela Transfusão!")}};
    return std::nullopt;
}

std::optional<std::pair<CampoLinha, QString>> validaLinha(const LinhaTransfusao &l)
{
    if (!l.produtoEncontrado)
        return {{CampoLinha::Produto, QStringLiteral("Não há produto selecionado! Não é possível salvar.")}};
    if (l.provaCruzada.trimmed().isEmpty())
        return {{CampoLinha::ProvaCruzada, QStringLiteral("O Campo Prova de Compatibilidade Deve ser preenchido!")}};
    if (l.testeHemolise.trimmed().isEmpty())
        return {{CampoLinha::TesteHemolise, QStringLiteral("O Campo Teste de Hemolisea Deve ser preenchido!")}};
    // "Pendente" is refused here as if the field were empty.
    if (l.situacao.trimmed().isEmpty() || l.situacao == QLatin1String("Pendente"))
        return {{CampoLinha::Situacao, QStringLiteral("O Campo Situação deve ser preenchido!")}};
    bool vazia = false;
    if (!LeDataDigitada(l.dataPCDigitada, &vazia).isValid() && !vazia)
        return {{CampoLinha::DataPC, kMsgDataPCInvalida}};
    return std::nullopt;
}

std::optional<QString> verificaConsistenciaLinha(const LinhaTransfusao &l, int tipoTransfusao)
{
    // For type 5, the cross-match must be exactly "-", and no cross-match technician may be set.
    if (tipoTransfusao == kSemTestesPreTransfusionais && (l.provaCruzada != QLatin1String("-") || l.respPC > 0))
        return QStringLiteral("Atenção! Transfusões sem testes pré-transfusionais a o campo prova cruzada, e responsável pc, deve estar vazio.");
    const QLatin1String pos("Positivo");
    // A positive cross-match or hemolysis test requires a situation that gives the bag back.
    if ((l.provaCruzada == pos || l.testeHemolise == pos) && !situacaoDevolveBolsa(l.situacao))
        return QStringLiteral("Atenção! Prova Cruzada e/ou Teste Hemolise [Positivo].\rA Situação deverá ser [Devolvido] ou [Dev Aberto].");
    return std::nullopt;
}

bool situacaoRetemBolsa(const QString &s)
{
    return s == QLatin1String("Reservado") || s == QLatin1String("RInterna") || s == QLatin1String("RExterna")
        || s == QLatin1String("Utilizado");
}

bool situacaoDevolveBolsa(const QString &s)
{
    return s == QLatin1String("Devolvido") || s == QLatin1String("Dev Aberto");
}

bool situacaoPendenteDeFinalizacao(const QString &s)
{
    return s == QLatin1String("Reservado") || s == QLatin1String("RInterna") || s == QLatin1String("RExterna");
}

// Example: ["Utilizado", "Devolvido"] gives Pode. Adding "RInterna" or "Pendente" gives
// ItensPendentes, and an empty list gives SemProdutos.
Finalizacao podeFinalizar(const QStringList &situacoes)
{
    if (situacoes.isEmpty())
        return Finalizacao::SemProdutos;
    for (const QString &s : situacoes)
        if (situacaoPendenteDeFinalizacao(s) || s == QLatin1String("Pendente"))
            return Finalizacao::ItensPendentes;
    return Finalizacao::Pode;
}

QString textoTipoTransfusao(int tipo)
{
    switch (tipo) {
    case 1: return QStringLiteral("Programada");
    case 2: return QStringLiteral("Não Urgente");
    case 3: return QStringLiteral("Urgente");
    case 4: return QStringLiteral("Extrema Urgência");
    case 5: return QStringLiteral("Sem Realização de Testes Pré-Transfusionais");
    default: return {};
    }
}

// Uses its own numbering, in which 3 means no tests, unlike 5 in textoTipoTransfusao. Unknown
// codes give empty text.
QString textoTipoTransfusao2(int tipo)
{
    switch (tipo) {
    case 1: return QStringLiteral("Bolsa incompatível +");
    case 2: return QStringLiteral("Bolsa Incompatível ++");
    case 3: return QStringLiteral("Sem Realização de Testes Pré-Transfusionais");
    default: return {};
    }
}

MarcasEtiqueta marcasEtiqueta(int procFiltrada, int tipoTransfusao, const QString &sigla, int codMotivoDoacao)
{
    MarcasEtiqueta m;
    m.filtrada = procFiltrada == 1;
    m.extremaUrgencia = tipoTransfusao == 4;
    // Only sigla is trimmed and it is not uppercased, so "cp" does not set the apheresis mark.
    // filtrada is set only when procFiltrada is exactly 1.
    m.aferese = sigla.trimmed() == QLatin1String("CP") && codMotivoDoacao == kDoacaoAferese;
    return m;
}
