/*
 * Puts both Qt's default locale and the C library's LC_ALL under a named locale, and restores
 * both, along with LOCPATH, on destruction. When setlocale refuses the name, the locale is
 * compiled once with localedef into a testlocale folder next to the binaries, and LOCPATH is
 * pointed there before a second try. Failures are left in m_erro instead of thrown, so the object
 * is always built and its destructor always restores.
 */
#include "LocaleProcesso.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>

// m_qtAnterior is default-built and so holds Qt's default locale before the body changes it.
// setlocale with nullptr only queries the current C locale.
LocaleProcesso::LocaleProcesso(const QString &nome)
    : m_cAnterior(std::setlocale(LC_ALL, nullptr)),
      m_tinhaLocpath(qEnvironmentVariableIsSet("LOCPATH")),
      m_locpathAnterior(qgetenv("LOCPATH"))
{
    const bool c = nome == QLatin1String("C");
    QLocale::setDefault(c ? QLocale::c() : QLocale(nome));
    // For example, pt_BR becomes pt_BR.UTF-8, while C stays as it is.
    const QByteArray nomeC = c ? QByteArray("C") : (nome + QStringLiteral(".UTF-8")).toLatin1();
    if (std::setlocale(LC_ALL, nomeC.constData()))
        return;
    // not installed on this machine: compiled from the system's locale sources
    const QString pasta = QDir::cleanPath(TestEnv::binDir() + QStringLiteral("/../testlocale"));
    const QString destino = pasta + QLatin1Char('/') + QString::fromLatin1(nomeC);
    if (!QFileInfo::exists(destino + QStringLiteral("/LC_NUMERIC"))) {
        QDir().mkpath(pasta);
        // The locale is generated in a temporary folder inside pasta and then renamed to destino;
        // the temporary folder is removed when tmp goes out of scope.
        QTemporaryDir tmp(pasta + QStringLiteral("/gerando-XXXXXX"));
        const QString gerado = tmp.filePath(QString::fromLatin1(nomeC));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("localedef"), {QStringLiteral("-i"), nome, QStringLiteral("-f"), QStringLiteral("UTF-8"), gerado});
        // The wait is up to ten minutes. Success is judged by the presence of LC_NUMERIC, not by
        // the exit code.
        if (!p.waitForFinished(600000) || !QFileInfo::exists(gerado + QStringLiteral("/LC_NUMERIC"))) {
            m_erro = QStringLiteral("localedef could not make the locale %1 (the Debian package \"locales\" holds its "
                                    "sources; scripts/install-deps.sh test installs it): %2")
                         .arg(QString::fromLatin1(nomeC), QString::fromLocal8Bit(p.readAll()) + p.errorString());
            return;
        }
        // another test may have made it meanwhile: either copy serves
        QDir().rename(gerado, destino);
    }
    // This is reached both after a fresh generation and when an earlier run left the locale in
    // place.
    qputenv("LOCPATH", QFile::encodeName(pasta));
    if (!std::setlocale(LC_ALL, nomeC.constData()))
        m_erro = QStringLiteral("the C library refused the locale %1 made in %2").arg(QString::fromLatin1(nomeC), pasta);
}

LocaleProcesso::~LocaleProcesso()
{
    std::setlocale(LC_ALL, m_cAnterior.constData());
    QLocale::setDefault(m_qtAnterior);
    if (m_tinhaLocpath)
        qputenv("LOCPATH", m_locpathAnterior);
    else
        qunsetenv("LOCPATH");
}

QString LocaleProcesso::pontoDecimalC() const { return QString::fromLocal8Bit(std::localeconv()->decimal_point); }
