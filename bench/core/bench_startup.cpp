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
    t.restart();
    TDM dm;
    DM = &dm;
    if (!dm.startUp())
        return 1;
    const qint64 dmMs = t.elapsed();
    TfrmMenuPrincipal w(false);
    w.show();
    QTimer::singleShot(0, [&] {
        TfrmAcesso login(&w);
        login.show();
        QApplication::processEvents();
        const qint64 loginMs = t.elapsed();
        std::printf("QApplication: %lld ms; empty window shown: %lld ms\n", appMs, emptyMs);
        std::printf("data module start-up (connection, date, 18 lists): %lld ms\n", dmMs);
        std::printf("main window and login window shown: %lld ms after the data module began\n", loginMs);
        QCoreApplication::exit(0);
    });
    const int rc = app.exec();
    DM = nullptr;
    return rc;
}
