/*
 * Feeds the transfusion form report from two datasets, both on DM->Transacao1. qrFicha holds the
 * record's header and qrItens holds the product lines, each exposed through a named
 * DatasetPipeline. abre must run before prepara, because the items query is rebuilt from the
 * header's record number. prepara loads the report template and binds the pipelines by name, and
 * imprime chains the two and then prints. The destructor unbinds the pipelines only when the
 * shared report still points at this object's pipelines.
 */
#include "FichaTransfusional.h"

#include "core/DataModule.h"
#include "reports/DataRel.h"

// Both datasets share one transaction, and each pipeline wraps its dataset by address. The members
// are declared datasets first, so the datasets exist before the pipelines take their addresses.
TFichaTransfusional::TFichaTransfusional()
    : qrFicha(DM->Transacao1), qrItens(DM->Transacao1),
      Ficha_Transfusional(QStringLiteral("Ficha_Transfusional"), &qrFicha),
      Ficha_Transfusional_Itens(QStringLiteral("Ficha_Transfusional_Itens"), &qrItens)
{
    qrFicha.setObjectName(QStringLiteral("qrFicha_Transfusional"));
    qrItens.setObjectName(QStringLiteral("qrFicha_Transfusional_Itens"));
    // The inner joins to insurance, physician, hospital and the hospital's town make the query
    // empty when any of them is missing. The patient's town and the blood types are left joins, so
    // they may be null. GSRH uses coalesce so that a missing group or Rh gives partial text
    // instead of null.
    qrFicha.setSelectSql(QStringLiteral(
        "Select t.Controle, t.DataSolicitacao, p.Controle as Matricula_Paciente, p.Nome, p.DataNasc, p.Sexo, p.Endereco, "
        "p.Bairro, mp.Descricao as Cidade, p.DDD, p.Telefone1, g.Descricao as GrupoSanguineo, f.Descricao as FatorRh, "
        "coalesce(g.Descricao, '') || coalesce(f.Sigla, '') as GSRH, "
        "c.Descricao as Convenio, t.Matricula, h.Hospital, mh.Descricao as Cidade_Hospital, t.EnfermariaLeito, t.Prontuario, "
        "t.CID, t.Produto_CH, t.Produto_CP, t.Produto_PF, t.Produto_Crio, t.Produto_CP_Aferese, t.Procedimento, "
        "case t.Procedimento when 1 then 'FRAC. RN' when 2 then 'LAVAGEM' when 3 then 'FILTRADA' end as Desc_Procedimento, "
        "t.Tipo_Transfusao, "
        "case t.Tipo_Transfusao when 1 then 'PROGRAMADA' when 2 then 'NAO URGENTE' when 3 then 'URGENTE' "
        "  when 4 then 'EXTREMA URGENCIA' end as Desc_Tipo_Transfusao, "
        "t.DataTransfusao, m.Medico, m.CRM, t.AntiCorpo1, t.AntiCorpo2, t.ReacoesTransf, "
        "gm.Descricao as Mae_Grupo, fm.Descricao as Mae_Rh, t.Mae_DFraco, t.Mae_AntiCorpo1, t.Mae_AntiCorpo2, "
        "t.FT_K, t.FT_E1, t.FT_C1, t.FT_E2, t.FT_C2, t.IAI, t.Proc_Frac_RN, t.Proc_Lavagem, t.Proc_Filtrada, t.OBS "
        "From Transfusoes t Join PacienteDoador p On p.Controle = t.CodPaciente "
        "Join Convenio c On c.Controle = t.Convenio Join Medicos m On m.Controle = t.Medico "
        "Join Hospital h On h.Controle = t.Hospital Join Municipios mh On mh.Controle = h.Cidade "
        "Left Join Municipios mp On mp.Controle = p.Municipio "
        "Left Join GrupoSanguineo g On g.Controle = p.GrupoSanguineo Left Join FatorRh f On f.Controle = p.FatorRh "
        "Left Join GrupoSanguineo gm On gm.Controle = t.Mae_GrupoSanguineo Left Join FatorRh fm On fm.Controle = t.Mae_FatorRh "
        "Where t.Controle = :xControle"));
    // DMRel may be absent, in which case the pipelines stay unregistered until prepara. prepara
    // refuses to run without DMRel.
    if (DMRel) {
        DMRel->registraPipeline(&Ficha_Transfusional);
        DMRel->registraPipeline(&Ficha_Transfusional_Itens);
    }
}

TFichaTransfusional::~TFichaTransfusional()
{
    // Unbinds only when the report's pipeline under that name is this object's. A later instance
    // that registered the same names therefore keeps its binding.
    for (DatasetPipeline *p : {&Ficha_Transfusional, &Ficha_Transfusional_Itens})
        if (DMRel && DMRel->Relatorio.pipeline(p->name()) == p)
            DMRel->Relatorio.unbindPipeline(p->name());
    // The items are closed before the header, the reverse of the order in which abre opens them.
    qrItens.close();
    qrFicha.close();
}

bool TFichaTransfusional::abre(int codTransfusao, bool todas)
{
    // The dataset is closed before the parameter changes, so open() runs the query again for the
    // new record.
    qrFicha.close();
    qrFicha.setParam(QStringLiteral("xControle"), codTransfusao);
    qrFicha.open();
    // An empty header returns false before the items are touched, so qrItens keeps its previous
    // state.
    if (qrFicha.isEmpty())
        return false;
    // the lines of this record, or of every record of its patient
    const QString onde = todas
        ? QStringLiteral("t.CodPaciente = (Select CodPaciente From Transfusoes Where Controle = :xControle)")
        : QStringLiteral("t.Controle = :xControle");
    // The select text is rebuilt on every call because the WHERE clause depends on todas. Both
    // forms use :xControle, so one parameter serves either.
    qrItens.close();
    // Returned bags ("Devolvido", "Dev Aberto") are left out. Lines are ordered by transfusion
    // date and then by line, which groups them by record when todas is set.
    qrItens.setSelectSql(QStringLiteral(
        "Select t.Controle as CodTransfusao, t.DataTransfusao, d.NBolsa, tp.CodEstoque, pr.Descricao as Compomente, "
        "coalesce(g.Descricao, '') || coalesce(f.Sigla, '') as Tipagem, tp.ProvaCruzada, tp.TesteHemolise, "
        "u1.Usuario as Tec_PC, tp.DataPC, u2.Usuario as Tec_Transf, tp.Situacao, u3.Usuario as Tec_Liberacao "
        "From Trans_Produto tp Join Transfusoes t On t.Controle = tp.CodTransfusao "
        "Join Estoque e On e.CodEstoque = tp.CodEstoque Join Doacoes d On d.Controle = e.CodDoacao "
        "Left Join Produtos pr On pr.CodProduto = e.CodProduto "
        "Left Join GrupoSanguineo g On g.Controle = d.GrupoSanguineo Left Join FatorRh f On f.Controle = d.FatorRh "
        "Left Join Usuarios u1 On u1.CodUsuario = tp.CodResponsavel1 "
        "Left Join Usuarios u2 On u2.CodUsuario = tp.CodResponsavel2 "
        "Left Join Usuarios u3 On u3.CodUsuario = tp.Responsavel_Liberacao "
        "Where %1 and tp.Situacao not in ('Devolvido', 'Dev Aberto') "
        "Order By t.DataTransfusao, tp.CodTransProd").arg(onde));
    qrItens.setParam(QStringLiteral("xControle"), codTransfusao);
    qrItens.open();
    return true;
}

bool TFichaTransfusional::prepara(bool todas)
{
    // carrega must succeed before the pipelines are registered again, so that the freshly loaded
    // template is bound to this object's datasets.
    if (!DMRel || !DMRel->carrega(QStringLiteral("Ficha_Transfusional")))
        return false;
    DMRel->registraPipeline(&Ficha_Transfusional);
    DMRel->registraPipeline(&Ficha_Transfusional_Itens);
    // Both regions are hidden when todas is set and shown otherwise, so a previous call's choice
    // does not carry over.
    DMRel->Relatorio.setElementVisible(QStringLiteral("ppRegiaoTwo"), !todas);
    DMRel->Relatorio.setElementVisible(QStringLiteral("ppRegiaoThree"), !todas);
    return true;
}

bool TFichaTransfusional::imprime(int codTransfusao, bool todas)
{
    // Short-circuits in order. DMRel->imprime is reached only after prepara returned true, which
    // requires DMRel to be set.
    return abre(codTransfusao, todas) && prepara(todas) && DMRel->imprime();
}
