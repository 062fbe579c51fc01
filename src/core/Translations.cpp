/*
 * Sets pt_BR as the default locale and installs Qt's qtbase translation, loaded from the given
 * folder or from Qt's own translations folder.
 */
#include "Translations.h"
#include "db/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtTranslations(QCoreApplication &app, const QString &folder)
{
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    // The locale is set on every call, even when the translator is already installed.
    QLocale::setDefault(ptBR);
    static const char *const kName = "cruorixQtTranslator";
    // An earlier translator is found by object name among the application's direct children, so a
    // second call installs nothing new.
    if (app.findChild<QTranslator *>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
        return true;
    auto *translator = new QTranslator(&app);
    translator->setObjectName(QLatin1String(kName));
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(ptBR, QStringLiteral("qtbase"), QStringLiteral("_"), from)) {
        qCWarning(lcUi).noquote() << "Qt's pt_BR translations not found in" << from
                                  << "- standard buttons and menus stay in English";
        // A translator that failed to load is deleted and not installed, so a later call can try
        // again.
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}
