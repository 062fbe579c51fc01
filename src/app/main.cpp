// cruorix: the blood bank program.
#include "Registro.h"
#include "core/DataModule.h"
#include "core/MenuPrincipal.h"
#include "core/Sinais.h"
#include "db/Database.h"
#include "core/Translations.h"
#include "reports/DataRel.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Cruorix"));
    // SIGTERM and SIGINT end the event loop; the data module then rolls back. The database
    // client puts its own handlers in place when it first attaches: ours go back after it.
    Sinais::instala();
    db::Database::setAfterAttach([] { Sinais::instala(); });
    Sinais::encerraLoopAoSinal(&app);
    installQtTranslations(app);
    TDM dm;
    DM = &dm;
    const bool configured = dm.startUp();
    TDMRel rel;
    DMRel = &rel;
    registraJanelas();
    TfrmMenuPrincipal principal;
    QObject::connect(&principal, &TfrmMenuPrincipal::encerrarPrograma, &app, [] { QCoreApplication::exit(0); });
    if (!configured)
        return 0; // not configured: the message was shown, no window stays open
    if (Sinais::recebido())
        return 0; // asked to end while starting up (a message box was open)
    principal.show();
    const int rc = app.exec();
    DMRel = nullptr;
    DM = nullptr;
    return rc; // the data module rolls back what is still open
}
