/*
 * Holds the screening's database steps that no window owns: a check and a lookup for the pending
 * self-exclusion vote on Doacoes, seeding a donation's questionnaire answers, and guarded writes
 * that change a row only while a condition still holds. Each function works in a transaction that
 * is passed in or taken from a dataset, and none of them commits it. A guarded write that touches
 * no row throws db::DbError::staleRow with one shared message, and the caller decides what to roll
 * back.
 */
#include "TriagemBanco.h"

#include "db/Query.h"

namespace {
// This is the one message carried by every staleRow thrown here. The windows show the same text
// whether the row was voted, screened, edited or deleted by another station.
const QString kRegistroAlterado =
    QStringLiteral("Registro não encontrado: foi alterado ou excluído em outra estação.");
}

bool AutoExclusaoPendente(db::Transaction &tr)
{
    // Only whether a first row exists matters, not its contents. The filter is the same as in
    // LocalizaVotoPendente, so this returns true exactly when that lookup would find a donation.
    db::Query q(tr, QStringLiteral(
        "Select Controle From Doacoes Where (datadoacao > '07/31/2007') and (striagem = 'L') and (AutoExclusao is null)"));
    q.open();
    return !q.eof();
}

void PreparaQuestionario(db::Dataset &qrRespQuest, int codDoacao, int codQuestionario)
{
    db::Transaction &tr = qrRespQuest.transaction();
    // The transaction is started before the answers are read, so the reads and the inserts below
    // share it. It is left open for the caller.
    tr.start();
    // The dataset is closed so that open runs the select again for this donation, not for the
    // previous one.
    qrRespQuest.close();
    qrRespQuest.setParam(QStringLiteral("xCodDoacao"), codDoacao);
    qrRespQuest.open();
    // A donation that already has answers keeps them: they are never reseeded or reset.
    if (!qrRespQuest.isEmpty())
        return;
    db::Query perguntas(tr, QStringLiteral("Select * From DOACAOQUESTIONARIO Where CodQuestionario = "
                                           ":xCodQuestionario Order By NPergunta"));
    // The questions come in NPergunta order, so the answers are inserted in the order the
    // questionnaire numbers them.
    perguntas.bind(QStringLiteral("xCodQuestionario"), codQuestionario).open();
    db::Query insere(tr, QStringLiteral(
        "Insert into QuestionarioResposta (CODDOACAO, CODQUESTIONARIO, NPERGUNTA, RESPOSTA) values (:xCODDOACAO, :xCODQUESTIONARIO, :xNPERGUNTA, :xRESPOSTA)"));
    // The same Query is rebound and run once per question. A questionnaire with no questions
    // inserts nothing, and the dataset then opens empty.
    for (; !perguntas.eof(); perguntas.next()) {
        insere.bind(QStringLiteral("xCODDOACAO"), codDoacao);
        insere.bind(QStringLiteral("xCODQUESTIONARIO"), codQuestionario);
        insere.bind(QStringLiteral("xNPERGUNTA"), perguntas.value(QStringLiteral("NPERGUNTA")));
        // Every answer starts as "Não", so a question the user never changes is stored as a no.
        insere.bind(QStringLiteral("xRESPOSTA"), QStringLiteral("Não"));
        insere.exec();
    }
    // The dataset is opened again so it lists the answers just inserted in this transaction.
    qrRespQuest.open();
}

std::optional<VotoPendente> LocalizaVotoPendente(db::Transaction &tr)
{
    // "first 1" with this ordering picks the oldest donation by date, then hour, then controle.
    // Two donations at the same instant resolve to the lower controle, so every station gets the
    // same one.
    db::Query qrLocalizar(tr, QStringLiteral(
        "select first 1 d.controle, p.nome from Doacoes d join pacientedoador p on p.controle = d.coddoador "
        "where d.datadoacao > '07/31/2007' and d.striagem = 'L' and d.AutoExclusao is null "
        "order by d.datadoacao, d.horadoacao, d.controle"));
    qrLocalizar.open();
    if (qrLocalizar.eof())
        return std::nullopt;
    // The columns are read by position: 0 is d.controle and 1 is p.nome.
    return VotoPendente{qrLocalizar.value(0).toInt(), qrLocalizar.value(1).toString()};
}

void RegistraVoto(db::Transaction &tr, int controle, const QString &voto)
{
    // a donation is voted once: the vote is written only while there is none
    db::Query q(tr, QStringLiteral("Update Doacoes Set AutoExclusao = :xAutoExclusao Where (Controle = :xControle)"
                                   " and (AutoExclusao is null) and (striagem = 'L')"));
    q.bind(QStringLiteral("xAutoExclusao"), voto).bind(QStringLiteral("xControle"), controle).exec();
    // Zero rows means the where clause failed: the donation is already voted, no longer 'L', or
    // gone.
    if (q.rowsAffected() == 0)
        throw db::DbError::staleRow(kRegistroAlterado);
}

void GravaAlteracoesSe(db::Dataset &ds, const QStringList &colunas, const QString &condicao)
{
    // Only an edit in progress can be written. A dataset that is browsing or inserting gets an
    // error rather than an update.
    if (!ds.isEditing() || ds.state() != db::Dataset::Edit)
        throw db::DbError(QStringLiteral("Nenhuma alteração em edição."));
    QStringList sets;
    QVariantList valores;
    for (const QString &c : colunas) {
        // Listed columns that are missing from the dataset or unchanged are skipped. For example,
        // with only PESO and HT edited, just those two reach the update.
        if (ds.fieldIndex(c) < 0 || !ds.isModified(c))
            continue;
        // The placeholders are numbered by position in valores. PESO then HT gives "PESO = :V0, HT
        // = :V1", and the binding loop below uses the same indexes.
        sets << QStringLiteral("%1 = :V%2").arg(c).arg(valores.size());
        valores << ds.value(c);
    }
    // the row as it was read, while the condition still holds
    const QVariant chave = ds.oldValue(QStringLiteral("CONTROLE"));
    // When nothing changed, nothing is written, but the row must still match the condition by its
    // old CONTROLE. Saving an untouched record therefore still fails if another station changed
    // it.
    if (sets.isEmpty()) {
        db::Query q(ds.transaction(), QStringLiteral("select 1 from %1 where CONTROLE = :K0 and (%2)").arg(ds.table(), condicao));
        q.bind(QStringLiteral("K0"), chave).open();
        if (q.eof())
            throw db::DbError::staleRow(kRegistroAlterado);
        return;
    }
    // Only the values and the key are bound. The table, the column names and condicao are spliced
    // into the statement text.
    db::Query q(ds.transaction(), QStringLiteral("update %1 set %2 where CONTROLE = :K0 and (%3)")
                                      .arg(ds.table(), sets.join(QStringLiteral(", ")), condicao));
    for (int i = 0; i < valores.size(); ++i)
        q.bind(QStringLiteral("V%1").arg(i), valores.at(i));
    q.bind(QStringLiteral("K0"), chave);
    q.exec();
    // Zero rows means the row is gone or no longer meets condicao. The dataset's edit is left as
    // it was.
    if (q.rowsAffected() == 0)
        throw db::DbError::staleRow(kRegistroAlterado);
}

void ExcluiDoacaoAguardandoTriagem(db::Transaction &tr, int controle)
{
    // The STriagem = 'AG' test sits inside the delete, so the check and the removal are one
    // statement. A donation screened after it was listed is kept.
    db::Query q(tr, QStringLiteral("delete from Doacoes where Controle = :xControle and STriagem = 'AG'"));
    q.bind(QStringLiteral("xControle"), controle).exec();
    if (q.rowsAffected() == 0)
        throw db::DbError::staleRow(kRegistroAlterado);
}

// The list is built once on the first call as a function-local static and returned by reference,
// so every caller shares it.
const QStringList &ColunasTriagemHematologica()
{
    // These are the measures the haematological window edits, plus its flag and operator columns.
    // GravaAlteracoesSe writes only those that actually changed.
    static const QStringList c = {QStringLiteral("PESO"), QStringLiteral("ALTURA"), QStringLiteral("TEMPERATURA"),
                                  QStringLiteral("PULSO"), QStringLiteral("HT"), QStringLiteral("PRESSAO"),
                                  QStringLiteral("OBSERVACOES"), QStringLiteral("TRIAGEM_HEMATOLOGICA"),
                                  QStringLiteral("ID_USUARIO_HEMA")};
    return c;
}

const QStringList &ColunasTriagem()
{
    // the vote (AUTOEXCLUSAO) is written only by the vote window
    static const QStringList c = {QStringLiteral("STRIAGEM"), QStringLiteral("REJEICAOTRIAGEM"),
                                  QStringLiteral("OBSERVACOES"), QStringLiteral("OP_TRIAGEM"), QStringLiteral("PESO"),
                                  QStringLiteral("ALTURA"), QStringLiteral("TEMPERATURA"), QStringLiteral("PULSO"),
                                  QStringLiteral("HT"), QStringLiteral("PRESSAO"), QStringLiteral("STATUS"),
                                  QStringLiteral("VOLUMEINDICADO"), QStringLiteral("DATALIBERADO"),
                                  QStringLiteral("TRIHRENT"), QStringLiteral("TRIHRSAI")};
    return c;
}
