/*
 * Runs a fixed series of consistency queries over one transaction and turns each offending row
 * into a Portuguese sentence. achados is the single pattern every check goes through: it takes a
 * query and a lambda that formats the current row. When a reader folder is given, arquivosMatrix
 * re-reads each result file and flags files that are neither absent from the database nor
 * complete. runCheckCommand parses the options, opens the database through the shared console
 * helpers, collects the findings and maps them to an exit code. The transaction is only read and
 * is rolled back at the end.
 */
#include "Check.h"
#include "Console.h"

#include "db/Query.h"
#include "laboratory/ArquivoMatrix.h"
#include "laboratory/ImportaMatrix.h"

#include <QDir>
#include <QSet>
#include <QTextStream>

namespace {

// A finding per row of a query whose first column is the key the sentence names.
void achados(db::Transaction &tr, const char *sql, const std::function<QString(const db::Query &)> &frase,
             QStringList &out)
{
    // Each row becomes one sentence, in the order the statement's ORDER BY gives. A query that
    // returns no rows adds nothing to out.
    db::Query q(tr, QString::fromLatin1(sql));
    for (q.open(); !q.eof(); q.next())
        out << frase(q);
}

// Null reads as an empty string. Trimming drops the padding of fixed-width columns, so values
// print without trailing blanks.
QString s(const db::Query &q, int i) { return q.value(i).toString().trimmed(); }

void arquivosMatrix(db::Transaction &tr, const QString &pasta, QStringList &out)
{
    // Files are gathered from both the folder and its imported subfolder, so a file counts whether
    // or not it has already been moved. Both extension cases are listed for file systems that
    // match names by case.
    QStringList arquivos;
    for (const QString &dir : {pasta, QDir(pasta).filePath(kSubpastaImportados)}) {
        const QDir d(dir);
        for (const QFileInfo &f : d.entryInfoList({QStringLiteral("*.ENV"), QStringLiteral("*.env")}, QDir::Files))
            arquivos << f.absoluteFilePath();
    }
    // Any path listed more than once is dropped, so no file is counted twice.
    arquivos.removeDuplicates();
    // The statement is prepared once and reopened for each result with new bindings. It counts the
    // first-sample rows of that exam on the donation that carries the bag number.
    db::Query q(tr, QStringLiteral("select count(*) from SorologiaResposta r join Doacoes d on d.Controle = r.CodDoacao "
                                   "where d.NBolsa = :xNBolsa and r.CodSorologia = :xExame and r.Amostra = 1"));
    for (const QString &a : arquivos) {
        const LeituraMatrix l = leArquivoMatrix(a);
        if (!l.ok)
            continue; // a refused file is never entered
        // This is the number of this file's results that already have a row in the database.
        int presentes = 0;
        for (const ResultadoMatrix &r : l.resultados) {
            q.bind(QStringLiteral("xNBolsa"), r.nBolsa).bind(QStringLiteral("xExame"), r.codExame).open();
            // A result counts once as soon as any row matches, even when the database holds
            // several rows for it.
            presentes += q.value(0).toInt() > 0 ? 1 : 0;
            // The query is closed before the next binding so that it can be opened again.
            q.close();
        }
        // Only a partial import is reported. With 10 results and 4 present, the message reads "4
        // de 10". With 0 present the file was never entered, and with 10 it was entered in full;
        // both cases stay silent.
        if (presentes > 0 && presentes < l.resultados.size())
            out << QStringLiteral("Arquivo %1 importado pela metade: %2 de %3 resultados estão no banco.")
                       .arg(QFileInfo(a).fileName())
                       .arg(presentes)
                       .arg(l.resultados.size());
    }
}

} // namespace

QStringList VerificaConsistencia(db::Transaction &tr, const QString &pastaMatrix)
{
    QStringList out;
    // Uses "is distinct from" so that a null step also counts as not released. A plain "<>" yields
    // unknown for a null and would skip the row.
    achados(tr,
            "select Controle, NBolsa, Status, SColeta, STipagem, SFracionamento, SSorologia from Doacoes "
            "where Status = 'L' and (SColeta is distinct from 'L' or STipagem is distinct from 'L' "
            "or SFracionamento is distinct from 'L' or SSorologia is distinct from 'L') order by Controle",
            [](const db::Query &q) {
                // Each step's value is printed so the reader sees which step holds the donation
                // back. A null value prints as empty.
                return QStringLiteral("Doação %1 (bolsa %2) liberada (STATUS L) com etapa não liberada: coleta %3, "
                                      "tipagem %4, fracionamento %5, sorologia %6.")
                    .arg(s(q, 0), s(q, 1), s(q, 3), s(q, 4), s(q, 5), s(q, 6));
            },
            out);
    // Uses "=" on purpose: a null step keeps the row out, since in that case not every step is
    // known to be released.
    achados(tr,
            "select Controle, NBolsa from Doacoes where Status = 'AG' and SColeta = 'L' and STipagem = 'L' "
            "and SFracionamento = 'L' and SSorologia = 'L' order by Controle",
            [](const db::Query &q) {
                return QStringLiteral("Doação %1 (bolsa %2) com todas as etapas liberadas e STATUS ainda AG.")
                    .arg(s(q, 0), s(q, 1));
            },
            out);
    // An orphan stock row: its CodDoacao matches no donation.
    achados(tr,
            "select e.CodEstoque, e.CodDoacao from Estoque e where not exists "
            "(select 1 from Doacoes d where d.Controle = e.CodDoacao) order by e.CodEstoque",
            [](const db::Query &q) {
                return QStringLiteral("Unidade de estoque %1 sem a sua doação (%2).").arg(s(q, 0), s(q, 1));
            },
            out);
    // A null fractionation counts as well, for the same reason as in the first check.
    achados(tr,
            "select e.CodEstoque, d.Controle, d.NBolsa, d.SFracionamento from Estoque e "
            "join Doacoes d on d.Controle = e.CodDoacao where d.SFracionamento is distinct from 'L' "
            "order by e.CodEstoque",
            [](const db::Query &q) {
                return QStringLiteral("Unidade de estoque %1 da doação %2 (bolsa %3), que não foi fracionada "
                                      "(fracionamento %4).")
                    .arg(s(q, 0), s(q, 1), s(q, 2), s(q, 3));
            },
            out);
    // the fractionation claim and its components are written in one transaction, and every
    // fractionation makes at least one component (a discarded one too): a fractionated
    // donation without any unit lost them, or was marked without splitting
    achados(tr,
            "select d.Controle, d.NBolsa from Doacoes d where d.SFracionamento = 'L' "
            "and not exists (select 1 from Estoque e where e.CodDoacao = d.Controle) order by d.Controle",
            [](const db::Query &q) {
                return QStringLiteral("Doação %1 (bolsa %2) fracionada (fracionamento L) sem nenhuma unidade de estoque.")
                    .arg(s(q, 0), s(q, 1));
            },
            out);
    // Only lines that still hold the unit count (reserved, internal or external reservation,
    // used). Returned lines are left out. Counting distinct records means two lines of one record
    // count only once.
    achados(tr,
            "select t.CodEstoque, count(distinct t.CodTransfusao) from Trans_Produto t "
            "where t.Situacao in ('Reservado', 'RInterna', 'RExterna', 'Utilizado') "
            "group by t.CodEstoque having count(distinct t.CodTransfusao) > 1 order by t.CodEstoque",
            [](const db::Query &q) {
                return QStringLiteral("Unidade %1 emitida para %2 transfusões.").arg(s(q, 0), s(q, 1));
            },
            out);
    // A record with no stock owner reads "nenhuma" instead of an empty value.
    achados(tr,
            "select t.CodEstoque, t.CodTransfusao, e.CodTransfusao from Trans_Produto t "
            "join Estoque e on e.CodEstoque = t.CodEstoque "
            "where t.Situacao in ('Reservado', 'RInterna', 'RExterna', 'Utilizado') "
            "and e.CodTransfusao is distinct from t.CodTransfusao order by t.CodEstoque",
            [](const db::Query &q) {
                return QStringLiteral("Unidade %1 emitida na transfusão %2, mas o estoque a atribui à transfusão %3.")
                    .arg(s(q, 0), s(q, 1), q.value(2).isNull() ? QStringLiteral("nenhuma") : s(q, 2));
            },
            out);
    // Rows whose Imunolab_Rotina is not null are analyser imports. Sample 1 needs DataSorologia
    // and sample 2 needs DataSorologia2. "distinct" gives one sentence per donation and sample,
    // however many exams it has.
    achados(tr,
            "select distinct d.Controle, d.NBolsa, r.Amostra from SorologiaResposta r "
            "join Doacoes d on d.Controle = r.CodDoacao where r.Imunolab_Rotina is not null "
            "and ((r.Amostra = 1 and d.DataSorologia is null) or (r.Amostra = 2 and d.DataSorologia2 is null)) "
            "order by d.Controle",
            [](const db::Query &q) {
                return QStringLiteral("Doação %1 (bolsa %2): resultados importados da %3ª amostra sem a data da "
                                      "sorologia dessa amostra.")
                    .arg(s(q, 0), s(q, 1), s(q, 2));
            },
            out);
    // The file check runs only when a folder is given. The default empty path skips it.
    if (!pastaMatrix.isEmpty())
        arquivosMatrix(tr, pastaMatrix, out);
    return out;
}

// Parses the options, runs VerificaConsistencia on a freshly opened data module, and reports the
// result with an exit code.
int runCheckCommand(const QStringList &args)
{
    QTextStream err(stderr);
    QString database, pasta, posicional;
    // --database is required and --matrix-folder is optional. Each handler just stores its value,
    // so an empty value is caught by the test below.
    const bool ok = leOpcoes(args,
                             {{QStringLiteral("--database"), [&](const QString &v) { database = v; return true; }},
                              {QStringLiteral("--matrix-folder"), [&](const QString &v) { pasta = v; return true; }}},
                             posicional);
    // A stray positional argument is refused as a wrong call, like a missing database.
    if (!ok || database.isEmpty() || !posicional.isEmpty()) {
        err << "uso: cruorix-admin check --database CAMINHO [--matrix-folder PASTA]\n";
        return 2;
    }
    QStringList achado;
    try {
        // The data module lives only in this block. abreBancoDoComando points the global DM at it,
        // so nothing may use DM after the block ends.
        TDM dm;
        abreBancoDoComando(dm, database);
        achado = VerificaConsistencia(dm.Transacao1, pasta);
        // The checks only read, so there is nothing to commit.
        dm.Transacao1.rollback();
    } catch (const std::exception &e) {
        // Only the first line of the error text is printed, which keeps a multi-line engine
        // message to one line.
        err << "Não foi possível verificar o banco: " << QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0) << "\n";
        return 2;
    }
    // A clean database reports on standard output; findings go to standard error with exit code 1.
    if (achado.isEmpty()) {
        QTextStream(stdout) << "Banco consistente: nenhuma etapa pela metade.\n";
        return 0;
    }
    err << "Inconsistências encontradas (" << achado.size() << "):\n";
    for (const QString &a : achado)
        err << "- " << a << "\n";
    return 1;
}
