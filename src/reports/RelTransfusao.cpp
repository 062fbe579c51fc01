#include "RelTransfusao.h"

RelTransferencia::RelTransferencia() : m_qr(novaConsulta(QStringLiteral("Transf"), true))
{
    // an agency left empty matches every movement, those to a unit of the network too
    m_qr.setSelectSql(QStringLiteral(
        "select a.AGENCIA, t.DATA, d.DATADOACAO, d.NBOLSA, p.NOME, pr.DESCRICAO as PRODUTO, t.TIPOMOV, "
        "u.USUARIO, g.DESCRICAO || coalesce(rh.SIGLA, '') as GS, e.VALIDADE "
        "from TRANSFERENCIAS t join ESTOQUE e on e.CODESTOQUE = t.CODESTOQUE "
        "join DOACOES d on d.CONTROLE = e.CODDOACAO join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
        "join PRODUTOS pr on pr.CODPRODUTO = e.CODPRODUTO left join AGENCIAS a on a.CODAGENCIA = t.CODAGENCIA "
        "left join USUARIOS u on u.CODUSUARIO = t.OP_TRANSFERENCIA "
        "left join GRUPOSANGUINEO g on g.CONTROLE = d.GRUPOSANGUINEO left join FATORRH rh on rh.CONTROLE = d.FATORRH "
        "where t.DATA between :xData1 and :xData2 and cast(coalesce(t.CODAGENCIA, 0) as varchar(11)) like :xAgencia "
        "and t.TIPOMOV like :xTipo order by a.AGENCIA, t.DATA, d.NBOLSA"));
}

QString RelTransferencia::textoFiltro(const Filtro &f)
{
    QString s = f.agencia > 0 ? QStringLiteral("Agência: ") + f.nomeAgencia : QString();
    if (!f.operacao.isEmpty() && f.operacao != QLatin1String("Todos"))
        s += QStringLiteral("- Tipo Mov.: ") + f.operacao;
    return s;
}

PedidoRelatorio RelTransferencia::abre(const Filtro &f)
{
    m_qr.close();
    m_qr.setParam(QStringLiteral("xData1"), f.d1);
    m_qr.setParam(QStringLiteral("xData2"), f.d2);
    m_qr.setParam(QStringLiteral("xAgencia"), padraoCodigo(f.agencia));
    m_qr.setParam(QStringLiteral("xTipo"), f.operacao.isEmpty() || f.operacao == QLatin1String("Todos")
                                               ? QStringLiteral("%") : f.operacao);
    m_qr.open();
    PedidoRelatorio p;
    p.modelo = QStringLiteral("RelTransferencia");
    p.msgVazio = QStringLiteral("Não há dados para apresentar!");
    p.vazio = m_qr.isEmpty();
    p.pipelines << pipeline(QStringLiteral("Transf"));
    p.defineElemento(QStringLiteral("ppPeriodo"), QStringLiteral("Período Transf.: ") + textoPeriodo(f.d1, f.d2));
    p.defineElemento(QStringLiteral("ppFiltro"), textoFiltro(f));
    return p;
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

const char *const kFiltrosLinhas =
    "and cast(t.CODPACIENTE as varchar(11)) like :xPaciente and cast(t.HOSPITAL as varchar(11)) like :xHospital "
    "and cast(e.CODPRODUTO as varchar(11)) like :xProduto and t.SITUACAO = :xSituacao ";

QString situacao(bool concluida)
{
    return concluida ? QStringLiteral("Concluida") : QStringLiteral("Pendente");
}

} // namespace

RelSolicTransf::RelSolicTransf()
    : m_solic(novaConsulta(QStringLiteral("Solicitacoes"), false)),
      m_transf(novaConsulta(QStringLiteral("RelTransfusoes"), true)),
      m_gs(novaConsulta(QStringLiteral("RelTransGS"), false)),
      m_reacoes(novaConsulta(QStringLiteral("RelTransfReacoes"), true)),
      m_conf(novaConsulta(QStringLiteral("TransfConf"), false))
{
    m_solic.setSelectSql(QStringLiteral(
        "select s.DATASOLICITADA, s.TIPO, p.NOME as PACIENTE, s.CODPACIENTE, h.HOSPITAL, s.PRODUTOS, m.MEDICO, "
        "g.DESCRICAO || coalesce(rh.SIGLA, '') as GS "
        "from SOLICITACAO_TRANSF s join PACIENTEDOADOR p on p.CONTROLE = s.CODPACIENTE "
        "left join HOSPITAL h on h.CONTROLE = s.CODHOSPITAL left join MEDICOS m on m.CONTROLE = s.CODMEDICO "
        "left join GRUPOSANGUINEO g on g.CONTROLE = p.GRUPOSANGUINEO left join FATORRH rh on rh.CONTROLE = p.FATORRH "
        "where s.DATASOLICITADA between :xData1 and :xData2 and s.TIPO like :xTipo "
        "and cast(s.CODPACIENTE as varchar(11)) like :xPaciente "
        "and cast(coalesce(s.CODHOSPITAL, 0) as varchar(11)) like :xHospital "
        "order by p.NOME, s.DATASOLICITADA"));
    m_gs.setSelectSql(QStringLiteral(
        "select PRODUTO, AP, AN, BP, BN, ABP, ABN, OP, ONG, AP + AN + BP + BN + ABP + ABN + OP + ONG as TOTAL "
        "from TRANSFUSOES_GS(:XDATAINICIAL, :XDATAFINAL, :XCODPACIENTE, :XCONVENIO, :XHOSPITAL, :XCODPRODUTO, :XSITUACAO) "
        "order by PRODUTO"));
    m_reacoes.setSelectSql(QString::fromLatin1(kLinhas) + QString::fromLatin1(kFiltrosLinhas)
                           + QStringLiteral("and t.REACOESTRANSF = 1 and cast(t.CONVENIO as varchar(11)) like :xConvenio "
                                            "order by t.DATATRANSFUSAO, pa.NOME, t.CONTROLE"));
    m_conf.setSelectSql(QStringLiteral(
        "select t.DATATRANSFUSAO, t.CONTROLE as CODTRANSFUSAO, d.NBOLSA, pr.DESCRICAO as PRODUTO, pr.SIGLA, "
        "tp.SITUACAO, e.VOLUME, pa.NOME as PACIENTE "
        "from TRANSFUSOES t join TRANS_PRODUTO tp on tp.CODTRANSFUSAO = t.CONTROLE "
        "join ESTOQUE e on e.CODESTOQUE = tp.CODESTOQUE join PRODUTOS pr on pr.CODPRODUTO = e.CODPRODUTO "
        "join DOACOES d on d.CONTROLE = e.CODDOACAO join PACIENTEDOADOR pa on pa.CONTROLE = t.CODPACIENTE "
        "where tp.SITUACAO = 'Utilizado' and t.CODPACIENTE = :xPaciente "
        "and t.DATATRANSFUSAO between :xData1 and :xData2 order by pr.DESCRICAO, t.DATATRANSFUSAO"));
}

QString RelSolicTransf::textoFiltro(const Filtro &f)
{
    const bool solic = f.relatorio == Relatorio::Solicitacoes && f.modelo != Modelo::Conferencia;
    QString s;
    if (solic && !f.tipo.isEmpty() && f.tipo != QLatin1String("Todos"))
        s += QStringLiteral(" - Tipo Solic.: ") + f.tipo;
    if (f.paciente > 0)
        s += QStringLiteral(" - Receptor: ") + f.nomePaciente;
    if (!solic && f.convenio > 0)
        s += QStringLiteral(" - Conv.: ") + f.nomeConvenio;
    if (f.hospital > 0)
        s += QStringLiteral(" - Hosp.: ") + f.nomeHospital;
    return s.mid(3);
}

PedidoRelatorio RelSolicTransf::abre(const Filtro &f)
{
    PedidoRelatorio p;
    p.msgVazio = QStringLiteral("Não há dados para apresentar!");
    p.defineElemento(QStringLiteral("ppPeriodo"), QStringLiteral("Período: ") + textoPeriodo(f.d1, f.d2));
    p.defineElemento(QStringLiteral("ppFiltro"), textoFiltro(f));
    db::Dataset *ds = nullptr;
    const bool solic = f.relatorio == Relatorio::Solicitacoes && f.modelo != Modelo::Conferencia;
    if (!solic)
        p.defineElemento(QStringLiteral("ppFiltro2"), situacao(f.concluida || f.modelo == Modelo::Conferencia));

    if (f.modelo == Modelo::Conferencia) {
        p.modelo = QStringLiteral("RelTransfConf");
        if (f.paciente <= 0) {
            p.msgVazio = QStringLiteral("Selecione um Paciente!");
            return p;
        }
        ds = &m_conf;
        ds->close();
        ds->setParam(QStringLiteral("xPaciente"), f.paciente);
        p.pipelines << pipeline(QStringLiteral("TransfConf"));
    } else if (solic) {
        p.modelo = QStringLiteral("RelSolicitacoes");
        ds = &m_solic;
        ds->close();
        ds->setParam(QStringLiteral("xTipo"), f.tipo.isEmpty() || f.tipo == QLatin1String("Todos") ? QStringLiteral("%") : f.tipo);
        ds->setParam(QStringLiteral("xPaciente"), padraoCodigo(f.paciente));
        ds->setParam(QStringLiteral("xHospital"), padraoCodigo(f.hospital));
        p.pipelines << pipeline(QStringLiteral("Solicitacoes"));
    } else if (f.modelo == Modelo::Resumo) {
        // "Dif. SUS" does not narrow the summary: an empty insurance matches them all
        p.modelo = QStringLiteral("TransfusoesGS");
        ds = &m_gs;
        ds->close();
        ds->setParam(QStringLiteral("XDATAINICIAL"), f.d1);
        ds->setParam(QStringLiteral("XDATAFINAL"), f.d2);
        ds->setParam(QStringLiteral("XCODPACIENTE"), padraoCodigo(f.paciente));
        ds->setParam(QStringLiteral("XCONVENIO"), padraoCodigo(f.convenio));
        ds->setParam(QStringLiteral("XHOSPITAL"), padraoCodigo(f.hospital));
        ds->setParam(QStringLiteral("XCODPRODUTO"), padraoCodigo(f.produto));
        ds->setParam(QStringLiteral("XSITUACAO"), situacao(f.concluida));
        p.pipelines << pipeline(QStringLiteral("RelTransGS"));
    } else {
        if (f.modelo == Modelo::Reacoes) {
            p.modelo = QStringLiteral("RelTransfReacoes");
            ds = &m_reacoes;
            ds->close();
            ds->setParam(QStringLiteral("xConvenio"), padraoCodigo(f.convenio));
            p.pipelines << pipeline(QStringLiteral("RelTransfReacoes"));
        } else {
            p.modelo = f.modelo == Modelo::Interno ? QStringLiteral("RelTransfusoes2") : QStringLiteral("RelTransfusoes");
            ds = &m_transf;
            ds->close();
            QString convenio;
            if (f.convenio > 0)
                convenio = QStringLiteral("and cast(t.CONVENIO as varchar(11)) like :xConvenio ");
            else if (f.difSus)
                convenio = QStringLiteral("and t.CONVENIO <> %1 and tp.SITUACAO = 'Utilizado' ").arg(kConvenioSus);
            ds->setSelectSql(QString::fromLatin1(kLinhas) + QString::fromLatin1(kFiltrosLinhas) + convenio
                             + QStringLiteral("order by t.DATATRANSFUSAO, pa.NOME"));
            if (f.convenio > 0)
                ds->setParam(QStringLiteral("xConvenio"), padraoCodigo(f.convenio));
            p.pipelines << pipeline(QStringLiteral("RelTransfusoes"));
        }
        ds->setParam(QStringLiteral("xPaciente"), padraoCodigo(f.paciente));
        ds->setParam(QStringLiteral("xHospital"), padraoCodigo(f.hospital));
        ds->setParam(QStringLiteral("xProduto"), padraoCodigo(f.produto));
        ds->setParam(QStringLiteral("xSituacao"), situacao(f.concluida));
    }
    if (ds != &m_gs) {
        ds->setParam(QStringLiteral("xData1"), f.d1);
        ds->setParam(QStringLiteral("xData2"), f.d2);
    }
    ds->open();
    p.vazio = ds->isEmpty();
    return p;
}
