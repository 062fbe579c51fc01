/*
 * Wraps two datasets on Transacao1 as named report pipelines. abre fills them for one donation,
 * imprime loads the "Questionario" layout and prints it against them, and the destructor unbinds
 * them from the shared report. A caller opens before printing.
 */
#include "RelQuestionario.h"

#include "core/DataModule.h"

// The pipelines take the datasets' addresses. The datasets are declared before the pipelines, so
// they are constructed first.
RelQuestionario::RelQuestionario()
    : qrQuestionario(DM->Transacao1), qrHistorico(DM->Transacao1),
      m_questionario(QStringLiteral("Questionario"), &qrQuestionario),
      m_historico(QStringLiteral("HistoricoTriagem"), &qrHistorico)
{
    // Returns one row per answer in question order, with the donor, measures and result repeated
    // on each. The left joins keep the answers when the reason, donation motive or screening user
    // is missing.
    qrQuestionario.setSelectSql(QStringLiteral(
        "select r.CODDOACAO, r.NPERGUNTA, q.DESCRICAO, q.TIPOPERGUNTA, r.RESPOSTA, d.CODDOADOR, p.NOME, "
        "p.DATANASC, p.RG, d.DATADOACAO, md.DESCRICAO as MOTIVODOACAO, d.PESO, d.ALTURA, d.PRESSAO, d.PULSO, "
        "d.TEMPERATURA, d.HT, d.STRIAGEM, d.VOLUMEINDICADO, d.DATALIBERADO, d.OBSERVACOES, d.REJEICAOTRIAGEM, "
        "t.CODIGO, t.DESCRICAO as MOTIVO, d.TRIHRENT, d.TRIHRSAI, u.USUARIO as USUARIOTRIAGEM "
        "from QUESTIONARIORESPOSTA r join DOACOES d on d.CONTROLE = r.CODDOACAO "
        "join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
        "join DOACAOQUESTIONARIO q on q.CODQUESTIONARIO = r.CODQUESTIONARIO and q.NPERGUNTA = r.NPERGUNTA "
        "left join TABELAREJEICAO t on t.CONTROLE = d.REJEICAOTRIAGEM "
        "left join MOTIVODOACAO md on md.CONTROLE = d.CODMOTIVODOACAO "
        "left join USUARIOS u on u.CODUSUARIO = d.OP_TRIAGEM "
        "where r.CODDOACAO = :xControle order by r.NPERGUNTA"));
    // Only donations numbered below this one are read, so the history shows what came before it.
    qrHistorico.setSelectSql(QStringLiteral(
        "select * from P_HISTORICO(:xCodDoador) where NDOACAO < :xCodDoacao order by NDOACAO"));
    DMRel->registraPipeline(&m_questionario);
    DMRel->registraPipeline(&m_historico);
}

RelQuestionario::~RelQuestionario()
{
    // The pipelines are unbound by name from the shared report, when it still exists, before the
    // datasets close.
    if (DMRel) {
        DMRel->Relatorio.unbindPipeline(m_questionario.name());
        DMRel->Relatorio.unbindPipeline(m_historico.name());
    }
    qrQuestionario.close();
    qrHistorico.close();
}

bool RelQuestionario::abre(int codDoacao)
{
    qrQuestionario.close();
    qrQuestionario.setParam(QStringLiteral("xControle"), codDoacao);
    qrQuestionario.open();
    // A donation without answers returns before the history is touched, which leaves the history
    // as the previous call left it.
    if (qrQuestionario.isEmpty())
        return false;
    qrHistorico.close();
    // The donor comes from the first answer row, and the join gives every row the same donor.
    qrHistorico.setParam(QStringLiteral("xCodDoador"), qrQuestionario.value(QStringLiteral("CODDOADOR")));
    qrHistorico.setParam(QStringLiteral("xCodDoacao"), codDoacao);
    qrHistorico.open();
    // Leaves the history on its highest donation number below this donation.
    qrHistorico.last();
    return true;
}

QString RelQuestionario::doador() const
{
    return qrQuestionario.isOpen() ? qrQuestionario.value(QStringLiteral("NOME")).toString() : QString();
}

bool RelQuestionario::imprime(ReportRunner::Device device, QWidget *parent)
{
    DMRel->Relatorio.setParentWidget(parent);
    if (!DMRel->carrega(QStringLiteral("Questionario")))
        return false;
    return DMRel->imprime(device, true);
}
