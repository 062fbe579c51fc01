// Opening a grid over a table of a million rows: the program's first screen beside
// the engine's own fetch of that screen, and the memory each needs.
//   bench_grid [rows]   (default 1000000; the database is built in a temporary folder)
//   bench_grid DATABASE (a database made by cruorix-admin init-db: the grid of its persons)
#include "db/Database.h"
#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/Query.h"
#include "db/Script.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

// Reads the resident set size in KiB from the VmRSS line of /proc/self/status. For example,
// "VmRSS:   52340 kB" loses its six-character label, is trimmed and split on spaces, and the first
// piece gives 52340. It returns -1 when the file cannot be opened or has no such line.
static long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int main(int argc, char **argv)
{
    // A platform the caller already chose is kept; otherwise offscreen is used, so the grid can be
    // shown without a display. This has to happen before QApplication is built, because the
    // platform is picked there.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // An argument naming an existing file selects the database mode. Any other argument is read
    // with atoi, so a non-numeric text gives 0 rows.
    const bool demo = argc > 1 && QFileInfo(QString::fromLocal8Bit(argv[1])).isFile();
    int rows = argc > 1 && !demo ? atoi(argv[1]) : 1000000;
    // The temporary folder exists in both modes and is removed when main returns, taking the
    // generated database with it.
    QTemporaryDir tmp;
    const QString path = demo ? QString::fromLocal8Bit(argv[1]) : tmp.path() + QStringLiteral("/grid.fdb");
    db::Database d;
    QElapsedTimer t;
    t.start();
    QString sql;
    if (demo) {
        d.connect({path});
        sql = QStringLiteral("select CONTROLE, NOME, RG, DATANASC from PACIENTEDOADOR order by CONTROLE");
    } else {
        d.create({path});
        sql = QStringLiteral("select CONTROLE, NOME, RG, NASC from PESSOAS order by CONTROLE");
    }
    db::Transaction tr(d, QStringLiteral("t"));
    if (demo) {
        db::Query n(tr, QStringLiteral("select count(*) from PACIENTEDOADOR"));
        n.open();
        rows = n.value(0).toInt();
    } else {
        db::runScript(d, tr, QStringLiteral(
            "create table PESSOAS (CONTROLE integer not null primary key, NOME varchar(60), RG varchar(20), NASC date);"
            "create index PESSOAS_NOME on PESSOAS computed by (upper(NOME));"));
        // The whole fill runs on the server as one execute block, with %1 set to rows. Birth dates
        // cycle through 20000 days from 1950-01-01.
        d.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < %1) do begin "
            "insert into PESSOAS values (:i, 'Pessoa ' || lpad(:i, 7, '0') || ' da Silva', :i * 7, dateadd(mod(:i, 20000) day to date '1950-01-01'));"
            " i = i + 1; end end").arg(rows), tr);
        tr.commit();
        // This time covers creating the database, running the script and the fill.
        std::printf("filled %d rows in %lld ms\n", rows, t.elapsed());
    }
    const int screen = 40;

    // the engine alone: open and fetch one screen
    const long rss0 = rssKb();
    double engineMs = 0;
    for (int run = 0; run < 5; ++run) {
        t.restart();
        db::Query q(tr, sql);
        q.open();
        // The counter starts at 1, so next is called at most 39 times after open. It stops early
        // when next returns false.
        for (int i = 1; i < screen && q.next(); ++i) {
        }
        engineMs += t.nsecsElapsed() / 1e6;
    }
    engineMs /= 5;

    // the program: dataset + model + a shown grid
    double gridMs = 0;
    long rssGrid = 0;
    int fetched = 0;
    // Dataset, model and view are rebuilt on each of the five runs and destroyed at the end of
    // each iteration.
    for (int run = 0; run < 5; ++run) {
        t.restart();
        db::Dataset ds(tr);
        ds.setSelectSql(sql);
        db::DatasetModel model(&ds);
        QTableView view;
        view.resize(800, 900);
        view.setModel(&model);
        ds.open();
        view.show();
        // Lets the shown view lay out and paint, so the rows it asks the model for fall inside the
        // timed span.
        QApplication::processEvents();
        gridMs += t.nsecsElapsed() / 1e6;
        // The model's row count after the first screen, which can be far below the table's row
        // count.
        fetched = model.rowCount();
        // Sampled while this run's grid still exists; the value from the last run is the one
        // printed.
        rssGrid = rssKb();
    }
    gridMs /= 5;
    tr.commit();
    const qint64 fileKb = QFile(path).size() / 1024;
    std::printf("rows in table:              %d (%s, database file %lld KiB)\n", rows, demo ? "persons of the database" : "generated", fileKb);
    std::printf("engine, first %d rows:      %.2f ms\n", screen, engineMs);
    std::printf("grid shown (first screen):  %.2f ms, %d rows fetched\n", gridMs, fetched);
    // Growth is measured from rss0, taken before the engine-only runs.
    std::printf("memory: before %ld KiB, with the grid open %ld KiB (growth %ld KiB)\n", rss0, rssGrid, rssGrid - rss0);
    return 0;
}
