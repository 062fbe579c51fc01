/*
 * Loads the source component of a special fractionation and writes a planned fractionation into
 * Estoque, all inside the caller's transaction. LeFonteEsp fills a FonteEsp from one joined row of
 * stock, donation, donor and product. GravaFracionamentoEsp first claims that source with a
 * conditional update built from the same FonteEsp, then inserts the new rows of the PlanoEsp. The
 * claim compares against the values LeFonteEsp read, so the FonteEsp passed to the write should be
 * the one just read. A source changed in between throws DbError::staleRow before any insert is
 * made.
 */
#include "FracionamentoEspBanco.h"

#include "core/DataModule.h"
#include "db/Query.h"

bool LeFonteEsp(db::Transaction &tr, int codEstoque, FonteEsp &f)
{
    db::Query q(tr, QStringLiteral(
                        "select d.Controle as CodDoacao, d.codmotivodoacao, d.datadoacao, d.data_coleta, d.nbolsa, "
                        "p.Nome, p.RG, p.DataNasc, e.Op_Liberacao2, e.Op_Liberacao, e.codestoque, e.codproduto, "
                        "pr.descricao, pr.minvolume, e.situacao, e.volume, e.DataLib, e.Peso, d.tipobolsa, "
                        "e.Validade, e.Sistema, pr.Descricao as Produto "
                        "from Estoque e join Doacoes d on d.Controle = e.CodDoacao "
                        "join PacienteDoador p on p.Controle = d.CodDoador "
                        "left join Produtos pr on pr.CodProduto = e.CodProduto "
                        "where e.CodEstoque = :xCodEstoque"));
    q.bind(QStringLiteral("xCodEstoque"), codEstoque).open();
    if (q.eof())
        return false;
    // Columns are looked up by upper-case name, including aliases: the select's CodDoacao is read
    // as "CODDOACAO".
    auto v = [&q](const char *c) { return q.value(QLatin1String(c)); };
    // Resetting first leaves nothing from an earlier source in f, so a field not set below keeps
    // its default.
    f = FonteEsp();
    f.codEstoque = v("CODESTOQUE").toInt();
    f.codDoacao = v("CODDOACAO").toInt();
    f.nBolsa = v("NBOLSA").toInt();
    f.codProduto = v("CODPRODUTO").toInt();
    f.situacao = v("SITUACAO").toString().trimmed();
    f.peso = v("PESO").toDouble();
    // A null VOLUME converts to 0, which is what the claim's coalesce(VOLUME, 0) comparison
    // expects for such a row.
    f.volume = v("VOLUME").toDouble();
    f.validade = v("VALIDADE").toDateTime();
    f.sistema = v("SISTEMA").toString().trimmed();
    f.codMotivoDoacao = v("CODMOTIVODOACAO").toInt();
    f.dataDoacao = v("DATADOACAO").toDate();
    f.dataColeta = v("DATA_COLETA").toDateTime();
    f.minVolume = v("MINVOLUME").toDouble();
    f.dataLib = v("DATALIB").toDate();
    // The release operators stay QVariant, so a null read here is bound unchanged into the new
    // rows' OP_LIBERACAO columns.
    f.opLiberacao = v("OP_LIBERACAO");
    f.opLiberacao2 = v("OP_LIBERACAO2");
    f.nome = v("NOME").toString();
    f.produto = v("PRODUTO").toString();
    return true;
}

namespace {
void reivindicaFonte(db::Transaction &tr, const FonteEsp &f, const PlanoEsp &p, const QDate &dataSistema)
{
    QString sets;
    // A plan marking the source "Fracionada" closes it with discharge date, weight and volume; any
    // other plan keeps the source in stock and only rewrites its volume, validity and system.
    if (p.situacaoFonte == QLatin1String("Fracionada"))
        sets = QStringLiteral("SITUACAO = 'Fracionada', DTBAIXA = :xBaixa, PESO = :xPeso, VOLUME = :xVolume");
    else
        sets = QStringLiteral("VOLUME = :xVolume, VALIDADE = :xValidade, SISTEMA = :xSistema");
    // The WHERE repeats what was read: same product, still "Liberada", same volume, and not
    // expired at the server's clock. If another workstation already fractionated the bag, no row
    // matches.
    db::Query q(tr, QStringLiteral("update Estoque set ") + sets
                        + QStringLiteral(" where CODESTOQUE = :xCod and CODPRODUTO = :xProduto "
                                         "and SITUACAO = 'Liberada' and coalesce(VOLUME, 0) = :xVolumeLido "
                                         "and VALIDADE > current_timestamp"));
    // The SET text differs between the two shapes, so each optional parameter is bound only when
    // the text contains it; xVolume is in both and is bound unconditionally.
    if (q.hasParam(QStringLiteral("xBaixa")))
        q.bind(QStringLiteral("xBaixa"), dataSistema);
    if (q.hasParam(QStringLiteral("xPeso")))
        q.bind(QStringLiteral("xPeso"), p.pesoFonte);
    if (q.hasParam(QStringLiteral("xValidade")))
        q.bind(QStringLiteral("xValidade"), p.validadeFonte).bind(QStringLiteral("xSistema"), p.sistemaFonte);
    q.bind(QStringLiteral("xVolume"), p.volumeFonte)
        .bind(QStringLiteral("xCod"), f.codEstoque)
        .bind(QStringLiteral("xProduto"), f.codProduto)
        .bind(QStringLiteral("xVolumeLido"), f.volume)
        .exec();
    // Anything other than exactly one changed row throws here, before GravaFracionamentoEsp
    // inserts anything.
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow();
}
} // namespace

QList<int> GravaFracionamentoEsp(db::Transaction &tr, const FonteEsp &f, const PlanoEsp &p, int operador,
                                 const QDate &dataSistema)
{
    // The claim runs first so a stale source throws before any new row is written.
    reivindicaFonte(tr, f, p, dataSistema);
    // Rows planned with seqFraciona 0 share the next free sequence, counted once: with no earlier
    // fraction above 1 the count is 0 and the sequence is 2; with fractions 2 and 3 present the
    // count is 2 and it becomes 4.
    int seqSeguinte = 0;
    for (const NovaLinhaEsp &n : p.novas)
        if (n.seqFraciona == 0 && seqSeguinte == 0) {
            db::Query c(tr, QStringLiteral("select count(*) from Estoque where CodDoacao = :xDoacao "
                                           "and CodProduto = :xProduto and SeqFraciona > 1"));
            c.bind(QStringLiteral("xDoacao"), f.codDoacao).bind(QStringLiteral("xProduto"), f.codProduto).open();
            seqSeguinte = 2 + c.value(0).toInt();
        }
    QList<int> codigos;
    for (const NovaLinhaEsp &n : p.novas) {
        // Each new row takes its key from GetGenID for "CODESTOQUE" just before its insert; keys
        // are collected in insert order.
        const int cod = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
        // New rows go in already released (LIBERACAO and LIBERACAO2 fixed at 1), inherit the
        // source's release date and operators, and record the operator of this fractionation in
        // OP_FRACESP.
        db::Query q(tr, QStringLiteral(
                            "insert into Estoque (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, SEQFRACIONA, DATALANC, "
                            "VALIDADE, SISTEMA, PESO, VOLUME, LIBERACAO, LIBERACAO2, DATALIB, OP_LIBERACAO, "
                            "OP_LIBERACAO2, OP_FRACESP, DTBAIXA, MOTIVODESCARTE, OP_DESCARTE) values (:xCod, :xDoacao, "
                            ":xProduto, :xSituacao, :xSeq, :xData, :xValidade, :xSistema, :xPeso, :xVolume, 1, 1, "
                            ":xDataLib, :xOpLib, :xOpLib2, :xOperador, :xBaixa, :xMotivo, :xOpDescarte)"));
        q.bind(QStringLiteral("xCod"), cod)
            .bind(QStringLiteral("xDoacao"), f.codDoacao)
            .bind(QStringLiteral("xProduto"), n.codProduto)
            .bind(QStringLiteral("xSituacao"), n.situacao)
            .bind(QStringLiteral("xSeq"), n.seqFraciona > 0 ? n.seqFraciona : seqSeguinte)
            .bind(QStringLiteral("xData"), dataSistema)
            .bind(QStringLiteral("xValidade"), n.validade)
            .bind(QStringLiteral("xSistema"), n.sistema)
            .bind(QStringLiteral("xPeso"), n.peso)
            .bind(QStringLiteral("xVolume"), n.volume)
            .bind(QStringLiteral("xDataLib"), f.dataLib.isValid() ? QVariant(f.dataLib) : QVariant())
            .bind(QStringLiteral("xOpLib"), f.opLiberacao)
            .bind(QStringLiteral("xOpLib2"), f.opLiberacao2)
            .bind(QStringLiteral("xOperador"), operador)
            .bind(QStringLiteral("xBaixa"), n.descartada ? QVariant(dataSistema) : QVariant())
            .bind(QStringLiteral("xMotivo"), n.descartada ? QVariant(kMotivoDescartePlasmaCrio) : QVariant())
            .bind(QStringLiteral("xOpDescarte"), n.descartada ? QVariant(operador) : QVariant())
            .exec();
        codigos << cod;
    }
    // When the plan asks for it, the source's own code goes first, so its label prints before
    // those of the new rows.
    if (p.etiquetaFonteAntes)
        codigos.prepend(f.codEstoque);
    return codigos;
}
