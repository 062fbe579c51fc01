#include "DataRel.h"
#include "core/DataModule.h"
#include "core/Funcoes.h"
#include "core/Messages.h"
#include "reportengine/ReportPreview.h"

#include <QWidget>

TDMRel *DMRel = nullptr;

// ---------------------------------------------------------------- DatasetPipeline

DatasetPipeline::DatasetPipeline(const QString &name, db::Dataset *dataset, bool iniciais)
    : m_name(name), m_ds(dataset), m_iniciais(iniciais)
{
}

QStringList DatasetPipeline::fieldNames() const
{
    QStringList out;
    for (const db::DataField &f : m_ds->fields())
        out << f.name();
    if (m_iniciais)
        out << QStringLiteral("Iniciais");
    return out;
}

bool DatasetPipeline::first()
{
    if (!m_ds->isOpen())
        return false;
    m_ds->first();
    m_past = m_ds->rowCount() == 0;
    return !m_past;
}

bool DatasetPipeline::next()
{
    if (m_past || !m_ds->isOpen())
        return false;
    m_ds->next();
    m_past = m_ds->eof();
    return !m_past;
}

QVariant DatasetPipeline::value(const QString &field) const
{
    if (!m_ds->isOpen() || m_ds->rowCount() == 0)
        return QVariant();
    if (m_iniciais && field.compare(QLatin1String("Iniciais"), Qt::CaseInsensitive) == 0) {
        for (const char *nome : {"NOME", "DOADOR"})
            if (m_ds->fieldIndex(QLatin1String(nome)) >= 0)
                return IniciaisdoNome(m_ds->value(QLatin1String(nome)).toString());
        return QVariant();
    }
    const int i = m_ds->fieldIndex(field);
    return i < 0 ? QVariant() : m_ds->value(i);
}

void DatasetPipeline::masterChanged(const ReportRow &master)
{
    if (onMasterChanged)
        onMasterChanged(*m_ds, master);
}

// ---------------------------------------------------------------- TDMRel

TDMRel::TDMRel(QObject *parent)
    : QObject(parent),
      qrRelFichaCad(DM->Transacao1), qrSubFichaCad(DM->Transacao1), qrHistoricoFicha(DM->Transacao1),
      FichaCad(QStringLiteral("FichaCad"), &qrRelFichaCad),
      SubFichaCad(QStringLiteral("SubFichaCad"), &qrSubFichaCad),
      HistoricoFicha(QStringLiteral("HistoricoFicha"), &qrHistoricoFicha),
      qrCartaCart(DM->Transacao1), CartaCart(QStringLiteral("CartaCart"), &qrCartaCart)
{
    // the patient a directed donation is meant for, with the hospital of his open transfusion record
    qrSubFichaCad.setSelectSql(QStringLiteral(
        "select first 1 p.NOME, p.RG, p.DATANASC, h.HOSPITAL from PACIENTEDOADOR p "
        "left join TRANSFUSOES t on t.CODPACIENTE = p.CONTROLE and t.FINALIZADA = 'N' "
        "left join HOSPITAL h on h.CONTROLE = t.HOSPITAL where p.CONTROLE = :xCodPaciente order by t.CONTROLE desc"));
    // the donor's donations before the one on the card
    qrHistoricoFicha.setSelectSql(QStringLiteral(
        "select NDOACAO as CODDOACAO, DATADOACAO, NBOLSA, MOTIVODOACAO, TRIAGEM, CODREJ_TRIAGEM, COLETA, "
        "CODREJ_COLETA, IMUNOHEMATOLOGIA, GRUPOSANGUINEO, FRACIONAMENTO, SOROLOGIA, STATUS, DATALIBERADO "
        "from P_HISTORICO(:xCodDoador) where NDOACAO < :xCodDoacao order by NDOACAO"));
    // a donor's address with one of his donations, for the letters
    qrCartaCart.setSelectSql(QStringLiteral(
        "select p.NOME, p.ENDERECO, p.CEP, p.BAIRRO, "
        "trim(coalesce(m.DESCRICAO, '') || coalesce(' - ' || e.SIGLA, '')) as CIDADE, "
        "p.DDD, p.TELEFONE1, d.DATADOACAO, d.NBOLSA "
        "from PACIENTEDOADOR p join DOACOES d on d.CODDOADOR = p.CONTROLE "
        "left join MUNICIPIOS m on m.CONTROLE = p.MUNICIPIO left join ESTADO e on e.CONTROLE = m.CODESTADO "
        "where p.CONTROLE = :xCodDoador and d.CONTROLE = :xCodDoacao"));
    // each card reads the patient and the history of its own donation
    SubFichaCad.onMasterChanged = [](db::Dataset &ds, const ReportRow &master) {
        ds.setParam(QStringLiteral("xCodPaciente"), master.value(QStringLiteral("CODPACIENTE")).toInt());
        ds.open();
    };
    HistoricoFicha.onMasterChanged = [](db::Dataset &ds, const ReportRow &master) {
        ds.setParam(QStringLiteral("xCodDoador"), master.value(QStringLiteral("CODDOADOR")).toInt());
        ds.setParam(QStringLiteral("xCodDoacao"), master.value(QStringLiteral("CODDOACAO")).toInt());
        ds.open();
    };
    Relatorio.bindPipeline(&FichaCad);
    Relatorio.bindPipeline(&SubFichaCad);
    Relatorio.bindPipeline(&HistoricoFicha);
    Relatorio.bindPipeline(&CartaCart);
    // the shared preview hook: maximised, zoom 95 percent
    Relatorio.setPreviewHook([](ReportPreview *preview) {
        preview->setZoom(95);
        preview->setWindowState(preview->windowState() | Qt::WindowMaximized);
    });
}

TDMRel::~TDMRel()
{
    if (DMRel == this)
        DMRel = nullptr;
}

bool TDMRel::carrega(const QString &nome)
{
    Relatorio.setTemplateFolder(DM->CaminhoRelatorios);
    Relatorio.setPdfFolder(DM->config.pastaImpressao);
    return Relatorio.load(nome);
}

bool TDMRel::imprime(ReportRunner::Device device, bool dialogo)
{
    Relatorio.setDevice(device);
    Relatorio.setShowPrintDialog(dialogo);
    return Relatorio.print();
}

bool TDMRel::abreCartaCart(int codDoador, int codDoacao)
{
    qrCartaCart.setParam(QStringLiteral("xCodDoador"), codDoador);
    qrCartaCart.setParam(QStringLiteral("xCodDoacao"), codDoacao);
    qrCartaCart.open();
    return !qrCartaCart.isEmpty();
}

TDMRel::FiltroFicha TDMRel::FiltroFicha::aguardandoTriagemDoDoador(int codDoador)
{
    FiltroFicha f;
    f.codDoador = codDoador;
    f.aguardandoTriagem = true;
    return f;
}

TDMRel::FiltroFicha TDMRel::FiltroFicha::daDoacao(int codDoacao)
{
    FiltroFicha f;
    f.codDoacao = codDoacao;
    return f;
}

bool TDMRel::abreFichaCadastral(const FiltroFicha &filtro)
{
    // the person with each donation, its kind, campaign and the users of reception and screening;
    // the conditions are fixed pieces, the values parameters
    QStringList onde;
    if (filtro.codDoador > 0)
        onde << QStringLiteral("d.CODDOADOR = :xCodDoador");
    if (filtro.codDoacao > 0)
        onde << QStringLiteral("d.CONTROLE = :xCodDoacao");
    if (filtro.aguardandoTriagem)
        onde << QStringLiteral("d.STRIAGEM = 'AG'");
    QString sql = QStringLiteral(
        "select d.CONTROLE as CODDOACAO, p.CONTROLE as CODDOADOR, p.NOME, p.RG, p.ORGAOEXP, p.CPF, p.DATANASC, "
        "p.SEXO, p.NOMEPAI, p.NOMEMAI, nat.DESCRICAO as NATURALIDADE, nac.DESCRICAO as NACIONALIDADE, "
        "cor.DESCRICAO as CORDAPELE, ec.DESCRICAO as ESTADOCIVIL, prof.DESCRICAO as PROFISSAO, p.ESCOLARIDADE, "
        "p.ENDERECO, p.BAIRRO, mun.DESCRICAO as CIDADE, uf.SIGLA as UF, p.CEP, p.DDD, p.TELEFONE1, p.TELEFONE2, "
        "p.CELULAR, p.EMAIL, p.PONTOREF, p.RECONVOCAVEL, g.DESCRICAO as GRUPOSANGUINEO, rh.SIGLA as FATORRH, "
        "d.DATADOACAO, d.HORADOACAO, d.NBOLSA, md.DESCRICAO as MOTIVODOACAO, camp.DESCRICAO as CAMPANHA, "
        "d.PRIMEIRAVEZ, d.STRIAGEM, d.CODPACIENTE, utri.USUARIO as USUARIOTRIAGEM, urec.USUARIO as USUARIORECEPCAO "
        "from DOACOES d join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
        "left join MUNICIPIOS nat on nat.CONTROLE = p.NATURALIDADE "
        "left join MUNICIPIOS mun on mun.CONTROLE = p.MUNICIPIO left join ESTADO uf on uf.CONTROLE = mun.CODESTADO "
        "left join NACIONALIDADE nac on nac.CONTROLE = p.NACIONALIDADE left join CORDAPELE cor on cor.CONTROLE = p.CORDAPELE "
        "left join ESTADOCIVIL ec on ec.CONTROLE = p.ESTADOCIVIL left join PROFISSAO prof on prof.CONTROLE = p.PROFISSAO "
        "left join GRUPOSANGUINEO g on g.CONTROLE = coalesce(nullif(d.GRUPOSANGUINEO, 0), p.GRUPOSANGUINEO) "
        "left join FATORRH rh on rh.CONTROLE = coalesce(nullif(d.FATORRH, 0), p.FATORRH) "
        "left join MOTIVODOACAO md on md.CONTROLE = d.CODMOTIVODOACAO left join CAMPANHA camp on camp.CONTROLE = d.CODCAMPANHA "
        "left join USUARIOS utri on utri.CODUSUARIO = d.OP_TRIAGEM left join USUARIOS urec on urec.CODUSUARIO = d.OP_INCLUSAO ");
    if (!onde.isEmpty())
        sql += QStringLiteral("where ") + onde.join(QStringLiteral(" and ")) + QLatin1Char(' ');
    sql += QStringLiteral("order by d.CONTROLE");
    qrRelFichaCad.setSelectSql(sql);
    if (filtro.codDoador > 0)
        qrRelFichaCad.setParam(QStringLiteral("xCodDoador"), filtro.codDoador);
    if (filtro.codDoacao > 0)
        qrRelFichaCad.setParam(QStringLiteral("xCodDoacao"), filtro.codDoacao);
    qrRelFichaCad.open();
    return !qrRelFichaCad.isEmpty();
}

TDMRel::ResultadoFicha TDMRel::imprimeFichaCadastral(const FiltroFicha &filtro, ReportRunner::Device device)
{
    try {
        if (!abreFichaCadastral(filtro))
            return ResultadoFicha::SemDoacoes;
        if (!carrega(QStringLiteral("FichaCadastral")))
            return ResultadoFicha::NaoImpresso;
        return imprime(device, true) ? ResultadoFicha::Impresso : ResultadoFicha::NaoImpresso;
    } catch (const std::exception &e) {
        DM->Transacao1.rollbackRetaining();
        msgAlerta(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
        return ResultadoFicha::NaoImpresso;
    }
}
