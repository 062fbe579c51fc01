// cruorix: the blood bank program.
#include "core/DataModule.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Cruorix"));
    TDM dm;
    DM = &dm;
    if (!dm.startUp())
        return 0; // not configured: the message was shown, no window stays open
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Cruorix"));
    w.show();
    return app.exec();
}
