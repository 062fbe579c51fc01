#include "RelTransfusao.h"

PlanoCatalogo RelTransferencia::plano(const Filtro &f)
{
    PlanoCatalogo p;
    p.modelo = QStringLiteral("RelTransferencia");
    p.msgVazio = QStringLiteral("Não há dados para apresentar!");
    p.pipeline = QStringLiteral("Transf");
    p.iniciais = true;
    // an agency left empty matches every movement, those to a unit of the network too
    p.sql = QStringLiteral(
        "select a.AGENCIA, t.DATA, d.DATADOACAO, d.NBOLSA, p.NOME, pr.DESCRICAO as PRODUTO, t.TIPOMOV, "
        "u.USUARIO, g.DESCRICAO || coalesce(rh.SIGLA, '') as GS, e.VALIDADE "
        "from TRANSFERENCIAS t join ESTOQUE e on e.CODESTOQUE = t.CODESTOQUE "
        "join DOACOES d on d.CONTROLE = e.CODDOACAO join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
        "join PRODUTOS pr on pr.CODPRODUTO = e.CODPRODUTO left join AGENCIAS a on a.CODAGENCIA = t.CODAGENCIA "
        "left join USUARIOS u on u.CODUSUARIO = t.OP_TRANSFERENCIA "
        "left join GRUPOSANGUINEO g on g.CONTROLE = d.GRUPOSANGUINEO left join FATORRH rh on rh.CONTROLE = d.FATORRH "
        "where t.DATA between :xData1 and :xData2 and cast(coalesce(t.CODAGENCIA, 0) as varchar(11)) like :xAgencia "
        "and t.TIPOMOV like :xTipo order by a.AGENCIA, t.DATA, d.NBOLSA");
    // The agency key is compared as text through LIKE, and a movement with no agency is read as 0,
    // so the pattern from padraoCodigo alone decides which agencies pass.
    p.params = {{QStringLiteral("xData1"), f.d1},
                {QStringLiteral("xData2"), f.d2},
                {QStringLiteral("xAgencia"), padraoCodigo(f.agencia)},
                {QStringLiteral("xTipo"), f.operacao.isEmpty() || f.operacao == QLatin1String("Todos") ? QStringLiteral("%")
                                                                                                         : f.operacao}};
    // Both header elements are always set, even when textoFiltro returns an empty text.
    p.elementos = {{QStringLiteral("ppPeriodo"), QStringLiteral("Período Transf.: ") + textoPeriodo(f.d1, f.d2)},
                   {QStringLiteral("ppFiltro"), textoFiltro(f)}};
    return p;
}

QString RelTransferencia::textoFiltro(const Filtro &f)
{
    // The agency part appears only for a key above 0. The operation part brings its own "- " and
    // no leading space, so agencia 0 with operacao "Reserva" gives "- Tipo Mov.: Reserva".
    QString s = f.agencia > 0 ? QStringLiteral("Agência: ") + f.nomeAgencia : QString();
    if (!f.operacao.isEmpty() && f.operacao != QLatin1String("Todos"))
        s += QStringLiteral("- Tipo Mov.: ") + f.operacao;
    return s;
}

namespace {

// the transfused unit lines with everything the lists print; hospital and insurance are required
const char *const kLinhas =
    "select t.DATATRANSFUSAO, pr.SIGLA, pr.DESCRICAO as PRODUTO, e.SEQFRACIONA, e.VOLUME, d.NBOLSA, "
    "tp.SITUACAO as SITUACAOITEM, pd.NOME as DOADOR, pa.NOME as PACIENTE, t.CONTROLE as CODTRANSFUSAO, t.OBS, "
    "u1.USUARIO as RESPONSAVEL1, u2.USUARIO as RESPONSAVEL2, h.HOSPITAL, c.DESCRICAO as CONVENIO, "
    "gb.DESCRICAO || coalesce(rhb.SIGLA, '') as GSBOLSA, gp.DESCRICAO || coalesce(rhp.SIGLA, '') as GSPACIENTE, "
    "tp.TESTEHEMOLISE, tp.PROVACRUZADA, t.ANTICORPO1 as PAI1, t.ANTICORPO2 as PAI2, e.VALIDADE, "
    "case t.PROCEDIMENTO when 1 then 'FRAC. RN' when 2 then 'LAVAGEM' when 3 then 'FILTRADA' else '' end as PROCEDIMENTO "
    "from TRANSFUSOES t join TRANS_PRODUTO tp on tp.CODTRANSFUSAO = t.CONTROLE "
    "join ESTOQUE e on e.CODESTOQUE = tp.CODESTOQUE join PRODUTOS pr on pr.CODPRODUTO = e.CODPRODUTO "
    "join DOACOES d on d.CONTROLE = e.CODDOACAO join PACIENTEDOADOR pd on pd.CONTROLE = d.CODDOADOR "
    "join PACIENTEDOADOR pa on pa.CONTROLE = t.CODPACIENTE "
    "join HOSPITAL h on h.CONTROLE = t.HOSPITAL join CONVENIO c on c.CONTROLE = t.CONVENIO "
    "left join USUARIOS u1 on u1.CODUSUARIO = tp.CODRESPONSAVEL1 left join USUARIOS u2 on u2.CODUSUARIO = tp.CODRESPONSAVEL2 "
    "left join GRUPOSANGUINEO gb on gb.CONTROLE = d.GRUPOSANGUINEO left join FATORRH rhb on rhb.CONTROLE = d.FATORRH "
    "left join GRUPOSANGUINEO gp on gp.CONTROLE = pa.GRUPOSANGUINEO left join FATORRH rhp on rhp.CONTROLE = pa.FATORRH "
    "where t.DATATRANSFUSAO between :xData1 and :xData2 ";

// This text must follow kLinhas, which ends in the period clause and a space, so it can start with
// "and". Patient, hospital and product are matched as text through LIKE, while the situation must
// be equal.
const char *const kFiltrosLinhas =
    "and cast(t.CODPACIENTE as varchar(11)) like :xPaciente and cast(t.HOSPITAL as varchar(11)) like :xHospital "
    "and cast(e.CODPRODUTO as varchar(11)) like :xProduto and t.SITUACAO = :xSituacao ";

// This is the value compared with TRANSFUSOES.SITUACAO and printed in ppFiltro2; false gives
// "Pendente".
QString situacao(bool concluida)
{
    return concluida ? QStringLiteral("Concluida") : QStringLiteral("Pendente");
}

} // namespace

QString RelSolicTransf::textoFiltro(const Filtro &f)
{
    // This is the same test plano uses: Conferência overrides the report type, so a Conferência
    // over requests is not treated as the requests list.
    const bool solic = f.relatorio == Relatorio::Solicitacoes && f.modelo != Modelo::Conferencia;
    QString s;
    if (solic && !f.tipo.isEmpty() && f.tipo != QLatin1String("Todos"))
        s += QStringLiteral(" - Tipo Solic.: ") + f.tipo;
    if (f.paciente > 0)
        s += QStringLiteral(" - Receptor: ") + f.nomePaciente;
    // The insurance is printed only for the transfusion lists, the only ones that take it as a
    // filter.
    if (!solic && f.convenio > 0)
        s += QStringLiteral(" - Conv.: ") + f.nomeConvenio;
    if (f.hospital > 0)
        s += QStringLiteral(" - Hosp.: ") + f.nomeHospital;
    // Each part opens with " - ", and mid(3) drops the first one. For example, a patient and a
    // hospital give " - Receptor: X - Hosp.: Y", printed as "Receptor: X - Hosp.: Y"; with no part
    // the result stays empty.
    return s.mid(3);
}

PlanoCatalogo RelSolicTransf::plano(const Filtro &f)
{
    PlanoCatalogo p;
    p.msgVazio = QStringLiteral("Não há dados para apresentar!");
    p.elementos = {{QStringLiteral("ppPeriodo"), QStringLiteral("Período: ") + textoPeriodo(f.d1, f.d2)},
                   {QStringLiteral("ppFiltro"), textoFiltro(f)}};
    const bool solic = f.relatorio == Relatorio::Solicitacoes && f.modelo != Modelo::Conferencia;
    // Every transfusion list prints its situation. Conferência always prints "Concluida", whatever
    // f.concluida holds.
    if (!solic)
        p.elementos.append({QStringLiteral("ppFiltro2"), situacao(f.concluida || f.modelo == Modelo::Conferencia)});
    const QVariant d1 = f.d1, d2 = f.d2;

    if (f.modelo == Modelo::Conferencia) {
        p.modelo = QStringLiteral("RelTransfConf");
        // Without a patient the plan returns with erro, the template name and the header elements,
        // but with no SQL, pipeline or parameters.
        if (f.paciente <= 0) {
            p.erro = QStringLiteral("Selecione um Paciente!");
            return p;
        }
        p.pipeline = QStringLiteral("TransfConf");
        // Only units marked "Utilizado" for this one patient are listed, ordered by product and
        // then by date.
        p.sql = QStringLiteral(
        "select t.DATATRANSFUSAO, t.CONTROLE as CODTRANSFUSAO, d.NBOLSA, pr.DESCRICAO as PRODUTO, pr.SIGLA, "
        "tp.SITUACAO, e.VOLUME, pa.NOME as PACIENTE "
        "from TRANSFUSOES t join TRANS_PRODUTO tp on tp.CODTRANSFUSAO = t.CONTROLE "
        "join ESTOQUE e on e.CODESTOQUE = tp.CODESTOQUE join PRODUTOS pr on pr.CODPRODUTO = e.CODPRODUTO "
        "join DOACOES d on d.CONTROLE = e.CODDOACAO join PACIENTEDOADOR pa on pa.CONTROLE = t.CODPACIENTE "
        "where tp.SITUACAO = 'Utilizado' and t.CODPACIENTE = :xPaciente "
        "and t.DATATRANSFUSAO between :xData1 and :xData2 order by pr.DESCRICAO, t.DATATRANSFUSAO");
        p.params = {{QStringLiteral("xPaciente"), f.paciente}, {QStringLiteral("xData1"), d1}, {QStringLiteral("xData2"), d2}};
    } else if (solic) {
        p.modelo = QStringLiteral("RelSolicitacoes");
        p.pipeline = QStringLiteral("Solicitacoes");
        // A request with no hospital is compared as "0" rather than dropped by the null, so the
        // pattern for every hospital still keeps it.
        p.sql = QStringLiteral(
        "select s.DATASOLICITADA, s.TIPO, p.NOME as PACIENTE, s.CODPACIENTE, h.HOSPITAL, s.PRODUTOS, m.MEDICO, "
        "g.DESCRICAO || coalesce(rh.SIGLA, '') as GS "
        "from SOLICITACAO_TRANSF s join PACIENTEDOADOR p on p.CONTROLE = s.CODPACIENTE "
        "left join HOSPITAL h on h.CONTROLE = s.CODHOSPITAL left join MEDICOS m on m.CONTROLE = s.CODMEDICO "
        "left join GRUPOSANGUINEO g on g.CONTROLE = p.GRUPOSANGUINEO left join FATORRH rh on rh.CONTROLE = p.FATORRH "
        "where s.DATASOLICITADA between :xData1 and :xData2 and s.TIPO like :xTipo "
        "and cast(s.CODPACIENTE as varchar(11)) like :xPaciente "
        "and cast(coalesce(s.CODHOSPITAL, 0) as varchar(11)) like :xHospital "
        "order by p.NOME, s.DATASOLICITADA");
        p.params = {{QStringLiteral("xData1"), d1}, {QStringLiteral("xData2"), d2},
                    {QStringLiteral("xTipo"), f.tipo.isEmpty() || f.tipo == QLatin1String("Todos") ? QStringLiteral("%") : f.tipo},
                    {QStringLiteral("xPaciente"), padraoCodigo(f.paciente)},
                    {QStringLiteral("xHospital"), padraoCodigo(f.hospital)}};
    } else if (f.modelo == Modelo::Resumo) {
        // "Dif. SUS" does not narrow the summary: an empty insurance matches them all
        p.modelo = QStringLiteral("TransfusoesGS");
        p.pipeline = QStringLiteral("RelTransGS");
        // TOTAL adds the eight count columns that TRANSFUSOES_GS returns, one row per product; the
        // procedure receives the filters as the same patterns the other queries use.
        p.sql = QStringLiteral(
        "select PRODUTO, AP, AN, BP, BN, ABP, ABN, OP, ONG, AP + AN + BP + BN + ABP + ABN + OP + ONG as TOTAL "
        "from TRANSFUSOES_GS(:XDATAINICIAL, :XDATAFINAL, :XCODPACIENTE, :XCONVENIO, :XHOSPITAL, :XCODPRODUTO, :XSITUACAO) "
        "order by PRODUTO");
        p.params = {{QStringLiteral("XDATAINICIAL"), d1}, {QStringLiteral("XDATAFINAL"), d2},
                    {QStringLiteral("XCODPACIENTE"), padraoCodigo(f.paciente)},
                    {QStringLiteral("XCONVENIO"), padraoCodigo(f.convenio)},
                    {QStringLiteral("XHOSPITAL"), padraoCodigo(f.hospital)},
                    {QStringLiteral("XCODPRODUTO"), padraoCodigo(f.produto)},
                    {QStringLiteral("XSITUACAO"), situacao(f.concluida)}};
    } else {
        // The three line-list models share these parameters because kFiltrosLinhas uses each of
        // them.
        p.iniciais = true;
        p.params = {{QStringLiteral("xData1"), d1}, {QStringLiteral("xData2"), d2},
                    {QStringLiteral("xPaciente"), padraoCodigo(f.paciente)},
                    {QStringLiteral("xHospital"), padraoCodigo(f.hospital)},
                    {QStringLiteral("xProduto"), padraoCodigo(f.produto)},
                    {QStringLiteral("xSituacao"), situacao(f.concluida)}};
        if (f.modelo == Modelo::Reacoes) {
            // the insurance chosen, or all of them ("Dif. SUS" does not apply)
            p.modelo = QStringLiteral("RelTransfReacoes");
            p.pipeline = QStringLiteral("RelTransfReacoes");
            // Only transfusions flagged with reactions are listed. The insurance clause is always
            // added here, so f.convenio 0 relies on its pattern and f.difSus has no effect.
            p.sql = QString::fromLatin1(kLinhas) + QString::fromLatin1(kFiltrosLinhas)
                           + QStringLiteral("and t.REACOESTRANSF = 1 and cast(t.CONVENIO as varchar(11)) like :xConvenio "
                                            "order by t.DATATRANSFUSAO, pa.NOME, t.CONTROLE");
            p.params.insert(QStringLiteral("xConvenio"), padraoCodigo(f.convenio));
        } else {
            // Interno changes only the template; both templates print from the RelTransfusoes
            // pipeline with the same query.
            p.modelo = f.modelo == Modelo::Interno ? QStringLiteral("RelTransfusoes2") : QStringLiteral("RelTransfusoes");
            p.pipeline = QStringLiteral("RelTransfusoes");
            QString convenio;
            // A chosen insurance wins over difSus, and with neither no insurance clause is added.
            // With difSus, key 26 is written into the text and units other than "Utilizado" are
            // dropped.
            if (f.convenio > 0) {
                convenio = QStringLiteral("and cast(t.CONVENIO as varchar(11)) like :xConvenio ");
                p.params.insert(QStringLiteral("xConvenio"), padraoCodigo(f.convenio));
            } else if (f.difSus) {
                convenio = QStringLiteral("and t.CONVENIO <> %1 and tp.SITUACAO = 'Utilizado' ").arg(kConvenioSus);
            }
            p.sql = QString::fromLatin1(kLinhas) + QString::fromLatin1(kFiltrosLinhas) + convenio
                + QStringLiteral("order by t.DATATRANSFUSAO, pa.NOME");
        }
    }
    return p;
}
