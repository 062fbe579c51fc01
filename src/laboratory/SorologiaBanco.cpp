/*
 * Reads and writes the serology tables inside a caller's transaction. Result lines are created per
 * sample: sample 1 from the active exams of an origin, and later samples from the previous
 * sample's lines that ask for repetition. Each new line gets a first interpretation from
 * InterpretaResultado. The decision and bag-conference writes are conditional updates that check
 * exactly one row changed and throw staleRow otherwise. Stock discard and the donation's line list
 * are plain update and select helpers used around those decisions.
 */
#include "SorologiaBanco.h"
#include "InterpretacaoSorologia.h"

#include "db/Query.h"

#include <QSet>

namespace sorologia {

namespace {

// An invalid date binds SQL NULL instead of a value. In CutOff, the equality on Data then matches
// no row, so the cut-off comes back 0.
QVariant data(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }

// Normalises a read sample flag the same way the iif in GravaDecisao normalises the column. For
// example, an empty or NULL-read value becomes "N", and so does a column holding NULL or any other
// text.
QString flag(const QString &v) { return v == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N"); }

// Inserts one line with a zero reading (VlrDO 0) and the given cut-off. Its Resultado is what
// InterpretaResultado gives for those values on this bag, stored as NULL when that text is empty.
void insereLinha(db::Transaction &tr, const DoacaoLida &d, int codExame, int amostra, double vlrCO,
                 const QVariant &percInconclusivo)
{
    ValoresLinha v;
    v.codExame = codExame;
    v.vlrDO = 0.0;
    v.vlrCO = vlrCO;
    v.percInconclusivo = percInconclusivo;
    const QString r = InterpretaResultado(v, d.nBolsa);
    db::Query q(tr, QStringLiteral(
        "insert into SorologiaResposta (CodSorologiaResposta, CodDoacao, CodSorologia, Amostra, VlrDO, VlrCO, Resultado) "
        "values (:xCodigo, :xCodDoacao, :xCodExame, :xAmostra, 0, :xVlrCO, :xResultado)"));
    q.bind(QStringLiteral("xCodigo"), tr.database().genId(QStringLiteral("CODSOROLOGIARESPOSTA"), tr));
    q.bind(QStringLiteral("xCodDoacao"), d.controle).bind(QStringLiteral("xCodExame"), codExame);
    q.bind(QStringLiteral("xAmostra"), amostra).bind(QStringLiteral("xVlrCO"), vlrCO);
    q.bind(QStringLiteral("xResultado"), r.isEmpty() ? QVariant() : QVariant(r));
    q.exec();
}

} // namespace

double CutOff(db::Transaction &tr, const QDate &dia, int codExame)
{
    db::Query q(tr, QStringLiteral("select VlrCO from CutOff where Data = :xData and CodSorologia = :xCodExame"));
    q.bind(QStringLiteral("xData"), data(dia)).bind(QStringLiteral("xCodExame"), codExame).open();
    return q.eof() ? 0.0 : q.value(0).toDouble();
}

// The sample decides the source. Sample 1 reads the exam catalogue; any other sample reads the
// lines of sample amostra - 1 (sample 3 reads sample 2).
int CriaLinhas(db::Transaction &tr, const DoacaoLida &d, int amostra, const QString &origem)
{
    int criadas = 0;
    // For sample 1, the existing exams are collected across every sample of the donation, not only
    // sample 1. An exam already tested in any sample gets no new sample-1 line.
    if (amostra == 1) {
        // exams the donation has in any sample
        QSet<int> existentes;
        db::Query e(tr, QStringLiteral("select CodSorologia from SorologiaResposta where CodDoacao = :xNDoacao"));
        for (e.bind(QStringLiteral("xNDoacao"), d.controle).open(); !e.eof(); e.next())
            existentes.insert(e.value(0).toInt());
        db::Query qrExSorologia(tr, QStringLiteral(
            "select CodSorologia, PercInconclusivo from Sorologia where Situacao = 'A' "
            "and Origem in ('NAT', :pOrigem) order by Origem, Exame"));
        qrExSorologia.bind(QStringLiteral("pOrigem"), origem).open();
        for (; !qrExSorologia.eof(); qrExSorologia.next()) {
            const int cod = qrExSorologia.value(0).toInt();
            if (existentes.contains(cod))
                continue;
            // A sample-1 line uses the cut-off of the donation date. It is 0 when that date has no
            // CutOff row.
            insereLinha(tr, d, cod, 1, CutOff(tr, d.dataDoacao, cod), qrExSorologia.value(1));
            // Adding the code to the set keeps a code that appears twice in the result from being
            // inserted twice.
            existentes.insert(cod);
            ++criadas;
        }
        return criadas;
    }
    QSet<int> naAmostra;
    db::Query e(tr, QStringLiteral("select CodSorologia from SorologiaResposta where CodDoacao = :xNDoacao "
                                   "and Amostra = :xAmostra"));
    e.bind(QStringLiteral("xNDoacao"), d.controle).bind(QStringLiteral("xAmostra"), amostra).open();
    for (; !e.eof(); e.next())
        naAmostra.insert(e.value(0).toInt());
    db::Query qrResultado_Consulta(tr, QStringLiteral(
        "select r.CodSorologia as id_exame, r.VlrCO, r.VlrDO, r.Resultado, s.PercInconclusivo "
        "from SorologiaResposta r join Sorologia s on s.CodSorologia = r.CodSorologia "
        "where r.CodDoacao = :xCodDoacao and r.Amostra = :xAmostra order by r.CodSorologia"));
    // Reads the previous sample. The exclusion set above holds this sample, so calling again for
    // the same sample adds nothing already there.
    qrResultado_Consulta.bind(QStringLiteral("xCodDoacao"), d.controle).bind(QStringLiteral("xAmostra"), amostra - 1);
    for (qrResultado_Consulta.open(); !qrResultado_Consulta.eof(); qrResultado_Consulta.next()) {
        const int cod = qrResultado_Consulta.value(0).toInt();
        if (!RepeteNaProximaAmostra(qrResultado_Consulta.value(3).toString()) || naAmostra.contains(cod))
            continue;
        // A repeated line keeps the previous sample's cut-off rather than looking up a new one.
        insereLinha(tr, d, cod, amostra, qrResultado_Consulta.value(1).toDouble(), qrResultado_Consulta.value(4));
        naAmostra.insert(cod);
        ++criadas;
    }
    return criadas;
}

int DescartaProdutos(db::Transaction &tr, int codDoacao, int motivo, const QDate &dataBaixa, int usuario)
{
    // a unit already transfused keeps its situation: its use is part of the donation's history
    db::Query q(tr, QStringLiteral(
        "update Estoque set Situacao = 'Descartado', DTBaixa = :xData, MotivoDescarte = :xMotivo, "
        "op_Descarte = :xUsuario where CodDoacao = :xCodDoacao and Situacao <> 'Descartado' "
        "and Situacao <> 'Utilizado'"));
    q.bind(QStringLiteral("xData"), data(dataBaixa)).bind(QStringLiteral("xMotivo"), motivo);
    q.bind(QStringLiteral("xUsuario"), usuario).bind(QStringLiteral("xCodDoacao"), codDoacao);
    q.exec();
    // Counts only units moved to discarded. Calling again for the same donation returns 0, because
    // discarded and used units are excluded by the where clause.
    return int(q.rowsAffected());
}

void GravaDecisao(db::Transaction &tr, const DoacaoLida &d, const AlteracaoSorologia &a, const QDate &dataSistema,
                  int usuario)
{
    // the columns come from fixed pieces; every value is a parameter
    QStringList sets {QStringLiteral("OP_SOROLOGIA = :xUsuario")};
    if (!a.sSorologia.isEmpty())
        sets << QStringLiteral("SSOROLOGIA = :xSSorologia");
    if (a.segundaAmostra)
        sets << QStringLiteral("SEGUNDAAMOSTRA = 'S'");
    if (a.terceiraAmostra)
        sets << QStringLiteral("TERCEIRAAMOSTRA = 'S'");
    if (a.dataSorologia)
        sets << QStringLiteral("DATASOROLOGIA = :xData");
    if (a.dataSorologia2)
        sets << QStringLiteral("DATASOROLOGIA2 = :xData");
    // The where clause is the concurrency check. The serology must still be 'AG', and both sample
    // flags must equal what was read. For example, the bag is read with segundaAmostra "S", then
    // another session sets TERCEIRAAMOSTRA. The row no longer matches "N" for xTerceira, so zero
    // rows change and staleRow is thrown.
    db::Query q(tr, QStringLiteral("update DOACOES set %1 where CONTROLE = :xControle and SSOROLOGIA = 'AG' "
                                   "and iif(SEGUNDAAMOSTRA = 'S', 'S', 'N') = :xSegunda "
                                   "and iif(TERCEIRAAMOSTRA = 'S', 'S', 'N') = :xTerceira")
                        .arg(sets.join(QStringLiteral(", "))));
    q.bind(QStringLiteral("xUsuario"), usuario).bind(QStringLiteral("xControle"), d.controle);
    q.bind(QStringLiteral("xSegunda"), flag(d.segundaAmostra)).bind(QStringLiteral("xTerceira"), flag(d.terceiraAmostra));
    if (!a.sSorologia.isEmpty())
        q.bind(QStringLiteral("xSSorologia"), a.sSorologia);
    // One :xData parameter serves both date columns, so each gets the same system date.
    if (a.dataSorologia || a.dataSorologia2)
        q.bind(QStringLiteral("xData"), data(dataSistema));
    q.exec();
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow();
    // This runs after the main update, so an SSOROLOGIA just set to 'L' counts here. STATUS
    // becomes 'L' only when all four stage columns are 'L'.
    if (a.statusLiberadoSeCompleto) {
        db::Query s(tr, QStringLiteral("update DOACOES set STATUS = 'L' where CONTROLE = :xControle "
                                       "and SCOLETA = 'L' and STIPAGEM = 'L' and SFRACIONAMENTO = 'L' "
                                       "and SSOROLOGIA = 'L'"));
        s.bind(QStringLiteral("xControle"), d.controle).exec();
    }
    if (a.statusInaptoSeAguardando) {
        // Only a donation whose STATUS is still 'AG' becomes 'ID'; any other status is left as it
        // is.
        db::Query s(tr, QStringLiteral("update DOACOES set STATUS = 'ID' where CONTROLE = :xControle and STATUS = 'AG'"));
        s.bind(QStringLiteral("xControle"), d.controle).exec();
    }
}

QList<LinhaResultado> LinhasDaDoacao(db::Transaction &tr, int codDoacao)
{
    QList<LinhaResultado> out;
    db::Query q(tr, QStringLiteral(
        "select r.CodSorologia, r.Resultado, s.Permite_Transf_Autologa from SorologiaResposta r "
        "join Sorologia s on s.CodSorologia = r.CodSorologia where r.CodDoacao = :xCodDoacao "
        "order by r.Amostra, r.CodSorologia"));
    for (q.bind(QStringLiteral("xCodDoacao"), codDoacao).open(); !q.eof(); q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString() == QLatin1String("N")});
    return out;
}

void ConfereBolsas(db::Transaction &tr, const QList<BolsaConferencia> &bolsas, const QDate &dataSistema)
{
    // One query is re-bound for each bag. The coalesce calls make a NULL SOROLIB count as not yet
    // conferred, and let a NULL SSOROLOGIA be compared.
    db::Query q(tr, QStringLiteral("update DOACOES set SOROLIB = 1, DATASOROLIB = :xData where CONTROLE = :xControle "
                                   "and coalesce(SOROLIB, 0) <> 1 and coalesce(SSOROLOGIA, '') = :xSSorologia"));
    for (const BolsaConferencia &b : bolsas) {
        q.bind(QStringLiteral("xData"), data(dataSistema)).bind(QStringLiteral("xControle"), b.controle);
        q.bind(QStringLiteral("xSSorologia"), b.sSorologia);
        q.exec();
        // Bags already updated earlier in the loop stay written in the transaction. After a throw,
        // only the caller's rollback undoes them.
        if (q.rowsAffected() != 1)
            throw db::DbError::staleRow();
    }
}

} // namespace sorologia
