// Start-up to the login window on a database, beside the start of an empty Qt window.
//   bench_startup   (uses CRUORIX.INI beside the program or CRUORIX_INI)
#include "core/Acesso.h"
#include "core/DataModule.h"
#include "core/MenuPrincipal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    // The timer starts before QApplication, so appMs includes building it.
    QElapsedTimer t;
    t.start();
    QApplication app(argc, argv);
    const qint64 appMs = t.elapsed();
    {
        QWidget empty;
        empty.show();
        QApplication::processEvents();
    }
    const qint64 emptyMs = t.elapsed();
    // After the restart, dmMs covers startUp alone.
    t.restart();
    TDM dm;
    DM = &dm;
    if (!dm.startUp())
        return 1;
    const qint64 dmMs = t.elapsed();
    TfrmMenuPrincipal w(false);
    w.show();
    // The zero-delay timer runs once the event loop has started, after the main window is shown.
    // Because t is not restarted, loginMs runs from the start of the data module.
    QTimer::singleShot(0, [&] {
        TfrmAcesso login(&w);
        login.show();
        QApplication::processEvents();
        const qint64 loginMs = t.elapsed();
        std::printf("QApplication: %lld ms; empty window shown: %lld ms\n", appMs, emptyMs);
        std::printf("data module start-up (connection, date, 18 lists): %lld ms\n", dmMs);
        std::printf("main window and login window shown: %lld ms after the data module began\n", loginMs);
        // the reference: the connection alone and the start-up lists alone, on the same database
        QElapsedTimer r;
        r.start();
        {
            // A separate connection with its own name, closed when this block ends, so the
            // connection is timed without the data module.
            db::Database d(QStringLiteral("bench"));
            d.connect({dm.config.caminhoBanco, dm.config.usuarioBanco, dm.config.senhaBanco});
        }
        const qint64 conexaoMs = r.elapsed();
        r.restart();
        // Each lookup list is closed and reopened, which times list loading with no window
        // involved.
        for (db::Dataset *l : dm.lookupLists()) {
            l->close();
            l->open();
        }
        const qint64 listasMs = r.elapsed();
        std::printf("reference: connection alone %lld ms, the 18 start-up lists alone %lld ms\n", conexaoMs, listasMs);
        std::printf("start-up to the login window %lld ms beside empty window + connection + lists %lld ms\n",
                    emptyMs + loginMs, emptyMs + conexaoMs + listasMs);
        // Ends app.exec with code 0, which main then returns.
        QCoreApplication::exit(0);
    });
    const int rc = app.exec();
    DM = nullptr;
    return rc;
}
