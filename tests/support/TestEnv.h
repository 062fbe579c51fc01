#pragma once
#include "core/DataModule.h"
#include "reports/DataRel.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A test's own world: a temporary folder with a fresh copy of the template
// database, a report folder (a copy of templates/), a folder where printouts
// land as PDF files, and a CRUORIX.INI naming them all (CRUORIX_INI points at it).
class TestEnv {
public:
    struct Options {
        bool copyDatabase = true;
        bool writeIni = true;
    };
    TestEnv();
    explicit TestEnv(const Options &options);
    ~TestEnv();

    QString dir;         // the temporary folder
    QString dbPath;      // its database file
    QString iniPath;     // its CRUORIX.INI
    QString reportDir;   // its report folder
    QString printDir;    // where "printed" documents are written as PDF

    // Replaces the INI with the given text.
    void writeIni(const QString &text) const;
    // The default INI of this environment.
    QString defaultIni() const;

    // Creates the data module (DM), runs its start-up on this environment's INI, and
    // creates the report data module (DMRel) after it, as the program does.
    TDM *startDM();
    TDM *dm() const { return m_dm.get(); }

    static QString sourceDir();
    static QString binDir();

private:
    QTemporaryDir m_tmp;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TDMRel> m_rel;
};
