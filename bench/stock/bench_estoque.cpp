// The stock card on a large database: the window's load (built, "F2 - Filtrar" run, grid,
// totals and chart painted) beside the stock procedure alone (opened and read to the end),
// in the same run, for the situations staff use most.
//   bench_estoque DATABASE   (or CRUORIX_BENCH_DB; e.g. one made by cruorix-admin init-db PATH --demo 1000000)
#include "core/DataModule.h"
#include "core/Messages.h"
#include "db/Query.h"
#include "stock/Estoque.h"
#include "stock/EstoqueBanco.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {
class SemCaixas : public MessageService {
public:
    bool show(MsgKind, const QString &text) override
    {
        std::printf("  (message: %s)\n", qPrintable(text));
        return false;
    }
};

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// The procedure alone, as the window calls it (no unit, no equipment, every donation reason).
double motor(const QString &situacao, int *linhas)
{
    QElapsedTimer t;
    t.start();
    db::Query q(DM->Transacao2, QStringLiteral("select PRODUTO, AP, AN, BP, BN, ABP, ABN, SOP, SON, SITUACAO "
                                               "from RESUMO_ESTOQUE(:xSituacao, '%', '%', '%')"));
    q.bind(QStringLiteral("xSituacao"), situacao).open();
    int n = 0;
    for (; !q.eof(); q.next())
        ++n;
    *linhas = n;
    return t.nsecsElapsed() / 1e6;
}

// The program's own read of the card (the procedure through the stock rules, summed).
double regras(const QString &situacao)
{
    QElapsedTimer t;
    t.start();
    estoque::ResumoEstoque(DM->Transacao1, {situacao, false, 0, 0});
    return t.nsecsElapsed() / 1e6;
}

// The window: created, the situation chosen, F2, and painted. *abrir: the part before F2.
double janela(const QString &situacao, int *linhas, double *abrir)
{
    QElapsedTimer t;
    t.start();
    TfrmEstoque w;
    w.resize(980, 640);
    w.show();
    QApplication::processEvents();
    *abrir = t.nsecsElapsed() / 1e6;
    w.ListaSituacao->setCurrentText(situacao);
    QTest::keyClick(w.ListaSituacao, Qt::Key_F2);
    QApplication::processEvents();
    *linhas = w.resumo->rowCount();
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString banco = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("CRUORIX_BENCH_DB");
    if (banco.isEmpty()) {
        std::fprintf(stderr, "usage: bench_estoque DATABASE   (or CRUORIX_BENCH_DB)\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("CRUORIX.INI"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QStringLiteral("[BancodeDados]\nCaminho=%1\n[Relatorios]\nCaminho=%2\n")
                    .arg(banco, dir.path()).toUtf8());
    }
    SemCaixas caixas;
    setMessageService(&caixas);
    TDM dm;
    DM = &dm;
    if (!dm.startUp(ini) || !dm.connected())
        return 1;
    db::Query n(dm.Transacao2, QStringLiteral("select count(*), sum(iif(SITUACAO = 'Liberada', 1, 0)) from ESTOQUE"));
    n.open();
    std::printf("stock units: %lld (released %lld)\n", n.value(0).toLongLong(), n.value(1).toLongLong());

    constexpr int kVezes = 5;
    for (const QString &sit : {QStringLiteral("Liberada"), QStringLiteral("Pendente"), QStringLiteral("Descartado")}) {
        int lm = 0, lj = 0;
        motor(sit, &lm);   // warm the cache once
        QList<double> tm, tj, ta, tr;
        for (int i = 0; i < kVezes; ++i) {
            double a = 0;
            tm << motor(sit, &lm);
            tj << janela(sit, &lj, &a);
            ta << a;
            tr << regras(sit);
        }
        const double m = mediana(tm), j = mediana(tj);
        std::printf("%-12s window %8.1f ms (opening %.1f, program's read %.1f)   procedure %8.1f ms   ratio %.2f   "
                    "rows %d/%d\n",
                    qPrintable(sit), j, mediana(ta), mediana(tr), m, m > 0 ? j / m : 0.0, lj, lm);
    }
    return 0;
}
