/*
 * Prints the registration card. The constructor sets the two detail queries and gives each detail
 * pipeline a callback that reopens it for the current card. It also binds all three pipelines to
 * the shared report. abre builds the master query from a Filtro; imprime runs abre, loads the
 * template and prints. The master and patient queries share Transacao1, while the history runs on
 * Transacao2.
 */
#include "FichaCadastral.h"
#include "DataRel.h"
#include "core/DataModule.h"
#include "core/Messages.h"

// Members are initialised in declaration order, so the datasets exist before the pipelines that
// keep pointers to them; m_rel must outlive this object.
FichaCadastral::FichaCadastral(TDMRel &rel)
    : qrRelFichaCad(DM->Transacao1), qrSubFichaCad(DM->Transacao1), qrHistoricoTriagem(DM->Transacao2),
      FichaCad(QStringLiteral("FichaCad"), &qrRelFichaCad),
      SubFichaCad(QStringLiteral("SubFichaCad"), &qrSubFichaCad),
      HistoricoFicha(QStringLiteral("HistoricoFicha"), &qrHistoricoTriagem), m_rel(rel)
{
    // the patient a directed donation is meant for, with the hospital of his open transfusion record
    qrSubFichaCad.setSelectSql(QStringLiteral(
        "select first 1 p.NOME, p.RG, p.DATANASC, h.HOSPITAL from PACIENTEDOADOR p "
        "left join TRANSFUSOES t on t.CODPACIENTE = p.CONTROLE and t.FINALIZADA = 'N' "
        "left join HOSPITAL h on h.CONTROLE = t.HOSPITAL where p.CONTROLE = :xCodPaciente order by t.CONTROLE desc"));
    // the donor's donations before the one on the card, every column of the history as it comes
    qrHistoricoTriagem.setSelectSql(
        QStringLiteral("select * from P_HISTORICO(:xCodDoador) where NDOACAO < :xCodDoacao order by NDOACAO"));
    // each card reads the patient and the history of its own donation
    SubFichaCad.onMasterChanged = [](db::Dataset &ds, const ReportRow &master) {
        // CODPACIENTE is read from the master card's row; a null value reads as 0, so a card
        // without a directed patient binds 0.
        ds.setParam(QStringLiteral("xCodPaciente"), master.value(QStringLiteral("CODPACIENTE")).toInt());
        ds.open();
    };
    HistoricoFicha.onMasterChanged = [](db::Dataset &ds, const ReportRow &master) {
        // The history depends on the master's aliases CODDOADOR and CODDOACAO. It keeps rows whose
        // NDOACAO is below the card's donation code, so renaming either alias in abre's select
        // leaves these parameters at 0.
        ds.setParam(QStringLiteral("xCodDoador"), master.value(QStringLiteral("CODDOADOR")).toInt());
        ds.setParam(QStringLiteral("xCodDoacao"), master.value(QStringLiteral("CODDOACAO")).toInt());
        ds.open();
    };
    // Binding happens once, here, and the report finds these pipelines by their names; each new
    // card later reopens the details through the callbacks.
    rel.Relatorio.bindPipeline(&FichaCad);
    rel.Relatorio.bindPipeline(&SubFichaCad);
    rel.Relatorio.bindPipeline(&HistoricoFicha);
}

// Example: aguardandoTriagemDoDoador(12) leaves codDoacao at 0, so abre adds only the donor
// condition and the 'AG' screening condition.
FichaCadastral::Filtro FichaCadastral::Filtro::aguardandoTriagemDoDoador(int codDoador)
{
    Filtro f;
    f.codDoador = codDoador;
    f.aguardandoTriagem = true;
    return f;
}

// Leaves codDoador at 0 and aguardandoTriagem false, so only the donation's code narrows the
// search.
FichaCadastral::Filtro FichaCadastral::Filtro::daDoacao(int codDoacao)
{
    Filtro f;
    f.codDoacao = codDoacao;
    return f;
}

bool FichaCadastral::abre(const Filtro &filtro)
{
    // the person with each donation, its kind, campaign and the users of reception and screening;
    // the conditions are fixed pieces, the values parameters
    QStringList onde;
    // A code of zero or below adds no condition, so a default Filtro selects every donation.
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
    // Example: donor 12 awaiting screening gives "where d.CODDOADOR = :xCodDoador and d.STRIAGEM =
    // 'AG' order by d.CONTROLE"; with no condition the text goes straight to the order clause.
    if (!onde.isEmpty())
        sql += QStringLiteral("where ") + onde.join(QStringLiteral(" and ")) + QLatin1Char(' ');
    sql += QStringLiteral("order by d.CONTROLE");
    qrRelFichaCad.setSelectSql(sql);
    // Parameters are set under the same tests as their conditions, so only the placeholders
    // present in the text are bound.
    if (filtro.codDoador > 0)
        qrRelFichaCad.setParam(QStringLiteral("xCodDoador"), filtro.codDoador);
    if (filtro.codDoacao > 0)
        qrRelFichaCad.setParam(QStringLiteral("xCodDoacao"), filtro.codDoacao);
    qrRelFichaCad.open();
    // The result of isEmpty after opening is what imprime turns into SemDoacoes.
    return !qrRelFichaCad.isEmpty();
}

FichaCadastral::Resultado FichaCadastral::imprime(const Filtro &filtro, ReportRunner::Device device)
{
    try {
        // The data is opened before the template is loaded, so an empty search never touches the
        // report object.
        if (!abre(filtro))
            return Resultado::SemDoacoes;
        if (!m_rel.carrega(QStringLiteral("FichaCadastral")))
            return Resultado::NaoImpresso;
        // The print dialog is always requested here, whatever device the caller passes.
        return m_rel.imprime(device, true) ? Resultado::Impresso : Resultado::NaoImpresso;
    } catch (const std::exception &e) {
        // Only Transacao1, which holds the master and patient queries, is rolled back while
        // keeping its context; the alert then shows the reason.
        DM->Transacao1.rollbackRetaining();
        msgAlerta(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
        return Resultado::NaoImpresso;
    }
}
