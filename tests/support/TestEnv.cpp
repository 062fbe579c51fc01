/*
 * Sets up a throwaway environment for a test. A temporary folder holds the database copy, the INI,
 * the report templates and a print folder, and CRUORIX_INI points at the INI. startDM builds the
 * data modules from that INI and publishes them in DM and DMRel. The destructor frees them and
 * unsets the variable, and the folder goes with m_tmp unless kept. Translations are installed once
 * at application start-up.
 */
#include "TestEnv.h"
#include "core/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <stdexcept>

namespace {
// Tests see the standard buttons and menus in the words users see.
void installTranslations() { installQtTranslations(*QCoreApplication::instance()); }
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installTranslations)

TestEnv::TestEnv() : TestEnv(Options {}) {}

// QTemporaryDir replaces XXXXXX with a unique suffix, so concurrent tests get separate folders.
TestEnv::TestEnv(const Options &options) : m_tmp(QDir::tempPath() + QStringLiteral("/cruorix-test-XXXXXX"))
{
    if (!m_tmp.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // CRUORIX_TEST_KEEP=1 keeps the folder (database, printouts, screenshots) for a look afterwards
    m_tmp.setAutoRemove(qEnvironmentVariableIsEmpty("CRUORIX_TEST_KEEP"));
    dir = m_tmp.path();
    dbPath = dir + QStringLiteral("/cruorix.fdb");
    iniPath = dir + QStringLiteral("/CRUORIX.INI");
    reportDir = dir + QStringLiteral("/relatorios");
    printDir = dir + QStringLiteral("/impressos");
    QDir().mkpath(reportDir);
    QDir().mkpath(printDir);
    const QDir templates(sourceDir() + QStringLiteral("/templates"));
    for (const QString &f : templates.entryList(QDir::Files))
        QFile::copy(templates.filePath(f), reportDir + QLatin1Char('/') + f);
    if (options.copyDatabase) {
        const QString tpl = qEnvironmentVariable("CRUORIX_TEMPLATE_DB");
        if (tpl.isEmpty() || !QFile::copy(tpl, dbPath))
            throw std::runtime_error("the template database is missing (CRUORIX_TEMPLATE_DB)");
        // Owner read and write are set, so the database can be written whatever permissions the
        // copy received.
        QFile(dbPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    if (options.writeIni)
        writeIni(defaultIni());
    // CRUORIX_INI is set even when no INI was written, so a test that skips writeIni must write
    // its own before startDM.
    qputenv("CRUORIX_INI", iniPath.toLocal8Bit());
}

TestEnv::~TestEnv()
{
    // The reports module is freed before DM, the reverse of the order startDM creates them in.
    m_rel.reset();
    m_dm.reset();
    qunsetenv("CRUORIX_INI");
}

QString TestEnv::defaultIni() const
{
    // The Matrix and ImunoLab import folders are named under dir but not created here.
    return QStringLiteral("[BancodeDados]\nCaminho=%1\nUsuario=SYSDBA\n\n[Relatorios]\nCaminho=%2\n\n"
                          "[ImportarMatrix]\nCaminho=%3/matrix\n\n[ImportarImunoLab]\nCaminho=%3/imunolab\n\n"
                          "[UNIDADE_TRANSFUSIONAL]\nID_UND_TRANSF=1\n\n[Instalacao]\nPastaImpressao=%4\n"
                          "CodigoLaboratorio=LAB\nCodigoServico=0001\nCodigoEntidade=0001\n")
        .arg(dbPath, reportDir, dir, printDir);
}

void TestEnv::writeIni(const QString &text) const
{
    QFile f(iniPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the test INI");
    f.write(text.toUtf8());
}

TDM *TestEnv::startDM()
{
    // On a repeated call the previous modules are freed first, and DM and DMRel are reassigned as
    // each new one is made.
    m_rel.reset();
    m_dm.reset();
    m_dm = std::make_unique<TDM>();
    DM = m_dm.get();
    // startUp reads iniPath, so any custom INI must be written before this call.
    m_dm->startUp(iniPath);
    m_rel = std::make_unique<TDMRel>();
    DMRel = m_rel.get();
    return m_dm.get();
}

QString TestEnv::sourceDir()
{
    const QString s = qEnvironmentVariable("CRUORIX_SOURCE_DIR");
    // An empty or unset variable falls back to the path fixed at compile time.
    return s.isEmpty() ? QStringLiteral(CRUORIX_SOURCE_DIR_DEFAULT) : s;
}

QString TestEnv::binDir()
{
    const QString s = qEnvironmentVariable("CRUORIX_BIN_DIR");
    return s.isEmpty() ? QStringLiteral(CRUORIX_BIN_DIR_DEFAULT) : s;
}
