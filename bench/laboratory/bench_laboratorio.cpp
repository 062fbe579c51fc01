// The laboratory on a large database: the bag lookup the windows make beside the engine's own
// query, and a reader file (.ENV) imported by "Importar Matrix" beside the same result lines
// written by plain inserts, in the same run. The donations the import needs are made here and
// removed at the end, so the database is left as it was found.
//   bench_laboratorio DATABASE [RESULTS]   (a database made by cruorix-admin init-db PATH --demo N;
//                                          RESULTS result lines in the file, default 10,000: six
//                                          exams a bag, each with its own CUTOFF and DO before its RES)
#include "collection/ColetaBanco.h"
#include "core/DataModule.h"
#include "db/Query.h"
#include "laboratory/ImportaMatrix.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

const char *const kExames[] = {"O_HTLV", "O_CH1", "B_HB4", "O_HCV", "O_HBC", "B_HI3"};
const int kCodigos[] = {1, 6, 8, 9, 10, 11};

// BAGS new donations awaiting serology, in one transaction; their numbers.
QList<QPair<int, int>> criaDoacoes(db::Transaction &tr, int doador, int n)
{
    QList<QPair<int, int>> out;
    db::Query q(tr, QStringLiteral("insert into Doacoes (Controle, CodDoador, DataDoacao, CodMotivoDoacao, CodPaciente, "
                                   "Status, STriagem, SColeta, SSorologia, NBolsa) values (:c, :d, current_date, 1, 0, "
                                   "'AG', 'L', 'L', 'AG', :b)"));
    for (int i = 0; i < n; ++i) {
        const int c = int(tr.database().genId(QStringLiteral("CAMPANHA"), tr));
        const int b = int(tr.database().genId(QStringLiteral("NBOLSA"), tr));
        q.bind(QStringLiteral("c"), c).bind(QStringLiteral("d"), doador).bind(QStringLiteral("b"), b).exec();
        out.append({c, b});
    }
    tr.commit();
    return out;
}

void removeDoacoes(db::Transaction &tr, const QList<QPair<int, int>> &doacoes)
{
    db::Query r(tr, QStringLiteral("delete from SorologiaResposta where CodDoacao = :c"));
    db::Query d(tr, QStringLiteral("delete from Doacoes where Controle = :c"));
    for (const auto &p : doacoes) {
        r.bind(QStringLiteral("c"), p.first).exec();
        d.bind(QStringLiteral("c"), p.first).exec();
    }
    tr.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_laboratorio DATABASE [RESULTS]\n");
        return 2;
    }
    constexpr int kPorBolsa = int(std::size(kCodigos));
    const int linhas = argc > 2 && atoi(argv[2]) > 0 ? atoi(argv[2]) : 10000;
    const int bolsas = (linhas + kPorBolsa - 1) / kPorBolsa;
    // exams of the i-th bag: all six, fewer on the last bag when the lines do not fill it
    auto examesDaBolsa = [&](int i) { return std::min(kPorBolsa, linhas - i * kPorBolsa); };
    TDM dm;
    DM = &dm;
    dm.abre({QString::fromLocal8Bit(argv[1])});
    db::Transaction &tr = dm.Transacao1;
    QElapsedTimer t;

    // ---- the bag lookup: the collection's second-sample lookup beside the engine's query
    db::Query pick(tr, QStringLiteral("select max(NBolsa), count(*) from Doacoes"));
    pick.open();
    const int maior = pick.value(0).toInt();
    std::printf("donations: %d\n", pick.value(1).toInt());
    pick.close();
    double programa = 0, engine = 0;
    constexpr int kVezes = 50;
    for (int i = 0; i < kVezes; ++i) {
        const int bolsa = maior - 1 - (i * 7919) % std::max(1, maior / 2);
        t.start();
        LeSegundaAmostra(tr, bolsa);
        programa += t.nsecsElapsed() / 1e6;
        t.start();
        db::Query q(tr, QStringLiteral("select Controle, SegundaAmostra, TerceiraAmostra from Doacoes where NBolsa = :x"));
        q.bind(QStringLiteral("x"), bolsa).open();
        engine += t.nsecsElapsed() / 1e6;
    }
    std::printf("%-44s program %8.3f ms   engine %8.3f ms   (mean of %d bags)\n", "bag number lookup", programa / kVezes,
                engine / kVezes, kVezes);

    // ---- the reader import beside plain inserts of the same lines
    db::Query d(tr, QStringLiteral("select first 1 Controle from PacienteDoador where Doador = 'S'"));
    d.open();
    const int doador = d.value(0).toInt();
    d.close();
    const QList<QPair<int, int>> lidas = criaDoacoes(tr, doador, bolsas);
    const QList<QPair<int, int>> brutas = criaDoacoes(tr, doador, bolsas);
    QTemporaryDir tmp;
    const QString arquivo = QDir(tmp.path()).filePath(QStringLiteral("BENCH.ENV"));
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < bolsas; ++i) {
            f.write(QStringLiteral("20%1\r\n").arg(lidas[i].second, 8).toLatin1());
            for (int e = 0; e < examesDaBolsa(i); ++e)
                f.write(QStringLiteral("21%1CUTOFF  0.300\r\n21%1DO      0.120\r\n21%1RES     NEG\r\n")
                            .arg(QString::fromLatin1(kExames[e]).leftJustified(8)).toLatin1());
        }
    }
    t.start();
    const QString erro = ImportaArquivoMatrix(tr, arquivo, QDate::currentDate());
    const double importa = t.nsecsElapsed() / 1e6;
    if (!erro.isEmpty())
        std::printf("import refused: %s\n", qPrintable(erro));
    // the file's donations were made one after another, before those of the plain inserts
    db::Query escritas(tr, QStringLiteral("select count(*) from SorologiaResposta where CodDoacao between :a and :b"));
    escritas.bind(QStringLiteral("a"), lidas.first().first).bind(QStringLiteral("b"), lidas.last().first).open();
    const int importadas = escritas.value(0).toInt();
    escritas.close();
    if (importadas != linhas)
        std::printf("import wrote %d result lines, not %d\n", importadas, linhas);

    t.start();
    {
        db::Query data(tr, QStringLiteral("update Doacoes set DataSorologia = current_date where Controle = :c"));
        db::Query ins(tr, QStringLiteral("insert into SorologiaResposta (CodSorologiaResposta, CodDoacao, CodSorologia, "
                                         "Amostra, VlrDO, VlrCO, Resultado) values (:k, :c, :e, 1, :vdo, :vco, :r)"));
        for (int i = 0; i < bolsas; ++i) {
            data.bind(QStringLiteral("c"), brutas[i].first).exec();
            for (int e = 0; e < examesDaBolsa(i); ++e)
                ins.bind(QStringLiteral("k"), tr.database().genId(QStringLiteral("CODSOROLOGIARESPOSTA"), tr))
                    .bind(QStringLiteral("c"), brutas[i].first).bind(QStringLiteral("e"), kCodigos[e])
                    .bind(QStringLiteral("vdo"), 0.12).bind(QStringLiteral("vco"), 0.3)
                    .bind(QStringLiteral("r"), QStringLiteral("Não Reagente")).exec();
        }
        tr.commit();
    }
    const double brutoMs = t.nsecsElapsed() / 1e6;
    std::printf("%-44s program %8.1f ms   raw inserts %8.1f ms   (%d bags, %d result lines; ratio %.2f)\n",
                "reader file import (.ENV)", importa, brutoMs, bolsas, linhas, brutoMs > 0 ? importa / brutoMs : 0.0);

    removeDoacoes(tr, lidas);
    removeDoacoes(tr, brutas);
    return erro.isEmpty() && importadas == linhas ? 0 : 1;
}
