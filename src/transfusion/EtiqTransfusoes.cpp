/*
 * Builds and prints the labels for one transfusion record. The constructor sets a query that joins
 * each issued bag line to its transfusion, patient, stock item, donation, product, blood groups,
 * physician and responsible users, and registers its pipeline with the report module when that
 * module exists. The destructor unbinds the pipeline only if the report still holds this one.
 * imprime runs abre, prepara and the print call in that order, once for the single lines and once
 * for the pooled ones.
 */
#include "EtiqTransfusoes.h"

#include "RegrasTransfusao.h"
#include "core/DataModule.h"
#include "reports/DataRel.h"

TEtiqTransfusoes::TEtiqTransfusoes()
    : qrRelTransfusoes(DM->Transacao1), RelTransfusoes(QStringLiteral("RelTransfusoes"), &qrRelTransfusoes, true)
{
    qrRelTransfusoes.setObjectName(QStringLiteral("qrRelTransfusoes"));
    // coalesce makes a null Pool count as 0, so such lines print with the single set; both CASE
    // columns are null for codes outside their lists.
    qrRelTransfusoes.setSelectSql(QStringLiteral(
        "Select tp.CodTransProd, tp.CodEstoque, tp.ProvaCruzada, tp.TesteHemolise, tp.Situacao, tp.DataPC, tp.Pool, "
        "t.Controle as CodTransfusao, t.DataSolicitacao, t.DataTransfusao, t.EnfermariaLeito, t.Prontuario, t.CID, "
        "t.Proc_Filtrada, t.Proc_Lavagem, t.Proc_Frac_RN, t.Tipo_Transfusao, t.Tipo_Transfusao2, "
        "case t.Tipo_Transfusao when 1 then 'Programada' when 2 then 'Não Urgente' when 3 then 'Urgente' "
        "  when 4 then 'Extrema Urgência' when 5 then 'Sem Realização de Testes Pré-Transfusionais' end as Desc_Tipo_Transfusao, "
        "case t.Tipo_Transfusao2 when 1 then 'Bolsa incompatível +' when 2 then 'Bolsa Incompatível ++' "
        "  when 3 then 'Sem Realização de Testes Pré-Transfusionais' end as Desc_Tipo_Transfusao2, "
        "pac.Controle as CodPaciente, pac.Nome as Paciente, pac.RG as RG_Paciente, pac.DataNasc as DataNasc_Paciente, "
        "coalesce(gp.Descricao, '') || coalesce(fp.Sigla, '') as GS_Paciente, "
        "d.NBolsa, d.DataDoacao, d.CodMotivoDoacao, e.Validade, e.Volume, pr.Sigla, pr.Descricao as Produto, "
        "coalesce(gb.Descricao, '') || coalesce(fb.Sigla, '') as GS_Bolsa, "
        "h.Hospital, c.Descricao as Convenio, m.Medico, m.CRM, "
        "u1.Usuario as Resp_PC, u2.Usuario as Resp_Transf, u3.Usuario as Resp_Liberacao, "
        "doa.Nome as Doador "
        "From Trans_Produto tp Join Transfusoes t On t.Controle = tp.CodTransfusao "
        "Join PacienteDoador pac On pac.Controle = t.CodPaciente "
        "Join Estoque e On e.CodEstoque = tp.CodEstoque Join Doacoes d On d.Controle = e.CodDoacao "
        "Join Produtos pr On pr.CodProduto = e.CodProduto "
        "Left Join PacienteDoador doa On doa.Controle = d.CodDoador "
        "Left Join GrupoSanguineo gp On gp.Controle = pac.GrupoSanguineo Left Join FatorRh fp On fp.Controle = pac.FatorRh "
        "Left Join GrupoSanguineo gb On gb.Controle = d.GrupoSanguineo Left Join FatorRh fb On fb.Controle = d.FatorRh "
        "Left Join Hospital h On h.Controle = t.Hospital Left Join Convenio c On c.Controle = t.Convenio "
        "Left Join Medicos m On m.Controle = t.Medico "
        "Left Join Usuarios u1 On u1.CodUsuario = tp.CodResponsavel1 "
        "Left Join Usuarios u2 On u2.CodUsuario = tp.CodResponsavel2 "
        "Left Join Usuarios u3 On u3.CodUsuario = tp.Responsavel_Liberacao "
        "Where tp.CodTransfusao = :xCodTransfusao and coalesce(tp.Pool, 0) = :xPool Order By tp.CodEstoque"));
    if (DMRel)
        DMRel->registraPipeline(&RelTransfusoes);
}

TEtiqTransfusoes::~TEtiqTransfusoes()
{
    // Checking the bound pipeline first keeps this destructor from unbinding a pipeline of the
    // same name that another instance registered.
    if (DMRel && DMRel->Relatorio.pipeline(RelTransfusoes.name()) == &RelTransfusoes)
        DMRel->Relatorio.unbindPipeline(RelTransfusoes.name());
    qrRelTransfusoes.close();
}

bool TEtiqTransfusoes::abre(int codTransfusao, int pool)
{
    // Closing first lets the same dataset be reopened with new parameters for another record or
    // pool.
    qrRelTransfusoes.close();
    qrRelTransfusoes.setParam(QStringLiteral("xCodTransfusao"), codTransfusao);
    qrRelTransfusoes.setParam(QStringLiteral("xPool"), pool);
    qrRelTransfusoes.open();
    // An empty result returns false, so imprime skips loading and printing that label set.
    return !qrRelTransfusoes.isEmpty();
}

bool TEtiqTransfusoes::prepara(const QString &modelo)
{
    // With no report module, or a template that fails to load, nothing is registered or hooked.
    if (!DMRel || !DMRel->carrega(modelo))
        return false;
    DMRel->registraPipeline(&RelTransfusoes);
    // Before band 0 prints, the hook reads the current row's filtering flag, urgency type, product
    // abbreviation and donation reason, and shows or hides the three marks that marcasEtiqueta
    // derives from them.
    DMRel->Relatorio.setBeforeBand(0, [](ReportContext &c) {
        const MarcasEtiqueta m = marcasEtiqueta(c.value(QStringLiteral("PROC_FILTRADA")).toInt(),
                                                c.value(QStringLiteral("TIPO_TRANSFUSAO")).toInt(),
                                                c.value(QStringLiteral("SIGLA")).toString(),
                                                c.value(QStringLiteral("CODMOTIVODOACAO")).toInt());
        c.setVisible(QStringLiteral("ppFiltrada"), m.filtrada);
        c.setVisible(QStringLiteral("ppExtramaUrgencia"), m.extremaUrgencia);
        c.setVisible(QStringLiteral("ppAferese"), m.aferese);
    });
    return true;
}

int TEtiqTransfusoes::imprime(int codTransfusao)
{
    // n counts the label sets printed. A record that has only single lines gives 1, both kinds
    // give 2, and none gives 0.
    int n = 0;
    if (abre(codTransfusao, 0) && prepara(QStringLiteral("EtiqTransfusoes")) && DMRel->imprime())
        ++n;
    // The pooled lines go to their own template.
    if (abre(codTransfusao, 1) && prepara(QStringLiteral("EtiqTransfusoes2")) && DMRel->imprime())
        ++n;
    return n;
}
