/*
 * Builds the four screening datasets and switches the list query between two filters. The list
 * keeps one fixed select with a %1 slot. listaPorTipo and listaPorNumero each put their own
 * where-condition and parameter into that slot, and reabre runs the select again. abreDoador and
 * abreHistorico reopen the donor and history datasets with new parameters, while qrRespQuest is
 * only configured here. qrTriagem runs on Transacao1, and the other three share Transacao2.
 */
#include "DadosTriagem.h"

#include "RegrasTriagem.h"

#include "core/DataModule.h"

namespace {
// The %1 slot takes one extra condition. Whatever fills it, the list keeps only donations with
// STRIAGEM 'AG' and TRIAGEM_HEMATOLOGICA 'S', ordered by date, then hour, with CONTROLE breaking
// ties.
const QString kSelectTriagem = QStringLiteral(
    "select d.CONTROLE, d.CODDOADOR, d.DATADOACAO, d.HORADOACAO, d.STRIAGEM, d.REJEICAOTRIAGEM, d.OBSERVACOES, "
    "d.OP_TRIAGEM, d.PESO, d.ALTURA, d.TEMPERATURA, d.PULSO, d.HT, d.PRESSAO, d.STATUS, d.VOLUMEINDICADO, "
    "d.DATALIBERADO, p.NOME, p.DATANASC, m.DESCRICAO as MOTIVODOACAO, d.TRIHRENT, d.TRIHRSAI, d.AUTOEXCLUSAO "
    "from DOACOES d join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
    "left join MOTIVODOACAO m on m.CONTROLE = d.CODMOTIVODOACAO "
    "where d.STRIAGEM = 'AG' and d.TRIAGEM_HEMATOLOGICA = 'S' and %1 "
    "order by d.DATADOACAO, d.HORADOACAO, d.CONTROLE");
} // namespace

DadosTriagem::DadosTriagem(QObject *parent)
    : QObject(parent), qrTriagem(DM->Transacao1), qrTriagemDoador(DM->Transacao2), qrRespQuest(DM->Transacao2),
      qrHistoricoTriagem(DM->Transacao2)
{
    qrTriagem.setObjectName(QStringLiteral("qrTriagem"));
    qrTriagem.setTable(QStringLiteral("DOACOES"), {QStringLiteral("CONTROLE")});
    // These field settings live in afterOpen, so they are applied again every time reabre reopens
    // the list.
    connect(&qrTriagem, &db::Dataset::afterOpen, this, [this] {
        qrTriagem.field(QStringLiteral("AUTOEXCLUSAO")).readOnly = true; // written only by the vote window
        qrTriagem.field(QStringLiteral("HORADOACAO")).displayFormat = QStringLiteral("HH:mm");
    });
    // Only the select text and parameter are set here, on the non-campaign filter; the list is
    // opened later by reabre.
    listaPorTipo(false);

    qrTriagemDoador.setObjectName(QStringLiteral("qrTriagemDoador"));
    qrTriagemDoador.setSelectSql(QStringLiteral(
        "select CONTROLE, NOME, RG, DATANASC, SEXO from PACIENTEDOADOR where CONTROLE = :xCodDoador"));

    qrRespQuest.setObjectName(QStringLiteral("qrRespQuest"));
    qrRespQuest.setSelectSql(QStringLiteral(
        "select r.CODDOACAO, r.CODQUESTIONARIO, r.NPERGUNTA, r.RESPOSTA, q.NPERGUNTA as DNPERGUNTA, "
        "q.DESCRICAO as DDESCRICAO, q.TIPOPERGUNTA as DTIPOPERGUNTA "
        "from QUESTIONARIORESPOSTA r join DOACAOQUESTIONARIO q "
        "on q.CODQUESTIONARIO = r.CODQUESTIONARIO and q.NPERGUNTA = r.NPERGUNTA "
        "where r.CODDOACAO = :xCodDoacao order by r.NPERGUNTA"));
    // An answer row is identified by CODDOACAO plus NPERGUNTA. The D-prefixed columns come from
    // the joined DOACAOQUESTIONARIO.
    qrRespQuest.setTable(QStringLiteral("QUESTIONARIORESPOSTA"), {QStringLiteral("CODDOACAO"), QStringLiteral("NPERGUNTA")});
    // DNPERGUNTA belongs to the joined question table, not to QUESTIONARIORESPOSTA. It is marked
    // not required after each open.
    connect(&qrRespQuest, &db::Dataset::afterOpen, this,
            [this] { qrRespQuest.setRequired(QStringLiteral("DNPERGUNTA"), false); });

    qrHistoricoTriagem.setObjectName(QStringLiteral("qrHistoricoTriagem"));
    // The strict NDOACAO < :xCodDoacao keeps the donation being screened out of its own history.
    qrHistoricoTriagem.setSelectSql(QStringLiteral(
        "select * from P_HISTORICO(:xCodDoador) where NDOACAO < :xCodDoacao order by NDOACAO"));
}

DadosTriagem::~DadosTriagem()
{
    // cancel drops an unposted edit of the current screening row before the dataset closes.
    qrTriagem.cancel();
    qrTriagem.close();
    qrTriagemDoador.close();
    qrRespQuest.close();
    qrHistoricoTriagem.close();
}

void DadosTriagem::listaPorTipo(bool campanha)
{
    // Each filter replaces the other's select text and sets only its own parameter. Neither one
    // opens the dataset.
    qrTriagem.setSelectSql(kSelectTriagem.arg(QStringLiteral("d.DOACAOCAMPANHA = :xCampanha")));
    qrTriagem.setParam(QStringLiteral("xCampanha"), FiltroCampanha(campanha));
}

void DadosTriagem::listaPorNumero(int codDoacao)
{
    qrTriagem.setSelectSql(kSelectTriagem.arg(QStringLiteral("d.CONTROLE = :xCodDoacao")));
    qrTriagem.setParam(QStringLiteral("xCodDoacao"), codDoacao);
}

void DadosTriagem::reabre()
{
    // cancel first, so an unposted edit of the old current row is discarded instead of blocking
    // the reopen.
    qrTriagem.cancel();
    qrTriagem.open();
}

void DadosTriagem::abreDoador(int codDoador)
{
    // Closed first so that the new parameter is used by the next open.
    qrTriagemDoador.close();
    qrTriagemDoador.setParam(QStringLiteral("xCodDoador"), codDoador);
    qrTriagemDoador.open();
}

void DadosTriagem::abreHistorico(int codDoador, int codDoacao)
{
    qrHistoricoTriagem.close();
    qrHistoricoTriagem.setParam(QStringLiteral("xCodDoador"), codDoador);
    qrHistoricoTriagem.setParam(QStringLiteral("xCodDoacao"), codDoacao);
    qrHistoricoTriagem.open();
    // The select orders by NDOACAO, so last() makes the most recent earlier donation current. The
    // questionnaire's grid selects that row.
    qrHistoricoTriagem.last();
}
