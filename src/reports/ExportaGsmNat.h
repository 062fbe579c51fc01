#pragma once
// The text file of the day's serology results for the outside NAT testing system:
// every line is its fields joined by ";", then ";" and the line's check value.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Transaction;
}

namespace gsmnat {

inline constexpr const char *kMsgSemDados = "Não há dados para gerar arquivo de exp. gsm nat";
inline constexpr const char *kMsgGerado = "Arquivo gerado com sucesso!";

// The text in Windows-1252 bytes; a character that code page lacks becomes "?".
QByteArray paraWin1252(const QString &texto);
// Sum of the bytes modulo 256 as two uppercase hexadecimal digits ("abc" gives "26").
QString modulo256(const QByteArray &bytes);
// One line of the file: the fields joined by ";", then ";" and the check value of the
// joined fields (the ";" before the check value is not counted), then CR LF.
QByteArray linha(const QStringList &campos);

struct Amostra {
    qint64 idAmostra = 0;
    QString antiHiv, antiHcv, hbsag, antiHbc;
};

// The whole file: header with the server's date and time and the user, column line,
// one line per sample (results trimmed), trailer.
QByteArray monta(const QDateTime &servidor, const QString &usuario, const QList<Amostra> &amostras);

// The samples of each serology date from d1 to d2, day by day, each day by sample id.
QList<Amostra> le(db::Transaction &tr, const QDate &d1, const QDate &d2);

// Writes the file under a temporary name and renames it over the target, so a failure
// leaves no half-written file (and an existing file unchanged). False with the reason.
bool grava(const QString &arquivo, const QByteArray &conteudo, QString *erro);

// The proposed file name: "Exp_GSM_NAT_" + DDMMYYYY + HHMMSS + ".TXT" of the given moment.
QString nomeProposto(const QDateTime &agora);

// The whole export with the window's messages: no sample → information and false;
// escolheArquivo gets the proposed name and returns the path, or empty to stop (false,
// nothing shown); any error → "Erro: " and the reason, false; done → success message.
bool exporta(db::Transaction &tr, const QDate &d1, const QDate &d2, const QString &usuario,
             const std::function<QDateTime()> &dataHoraServidor,
             const std::function<QString(const QString &proposto)> &escolheArquivo);

} // namespace gsmnat
