#pragma once
// The test process put under a locale, as a workstation set to it would be: Qt's default
// locale and the C library's (LC_ALL). A locale the system has not got is generated once
// with localedef into the build's "testlocale" folder. Put back as found when destroyed.
#include <QByteArray>
#include <QLocale>
#include <QString>

class LocaleProcesso {
public:
    explicit LocaleProcesso(const QString &nome); // "C", "pt_BR", "de_DE"...
    ~LocaleProcesso();
    LocaleProcesso(const LocaleProcesso &) = delete;
    LocaleProcesso &operator=(const LocaleProcesso &) = delete;

    // Empty when the locale is in force; otherwise why it is not.
    QString erro() const { return m_erro; }
    // The C library's decimal mark now in force.
    QString pontoDecimalC() const;

private:
    QLocale m_qtAnterior;
    QByteArray m_cAnterior;
    bool m_tinhaLocpath = false;
    QByteArray m_locpathAnterior;
    QString m_erro;
};
