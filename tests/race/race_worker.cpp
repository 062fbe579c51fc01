// One workstation of the race: opens the database as the program does and, line by line on
// standard input, reads a claim's target as its window would ("L claim argument"), then
// makes the claim through the window's own write ("G"), answering on standard output:
//   P                 read done
//   R 1               the write was committed
//   R 0 <message>     the window told the user <message> (percent-encoded)
//   E <text>          a failure outside the window's handling (a fault of the test)
// With "--crash SAVE" it instead saves without end (see Estragos.h) until it is killed.
#include "Corrida.h"
#include "Estragos.h"

#include "core/DataModule.h"

#include <QApplication>
#include <QDateTime>
#include <QThread>
#include <QUrl>
#include <iostream>
#include <string>

namespace {

QString opcao(const QStringList &args, const QString &nome)
{
    const int i = args.indexOf(nome);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

void responde(const QString &linha)
{
    std::cout << linha.toStdString() << std::endl;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int k = opcao(args, QStringLiteral("--worker")).toInt();
    TDM dm;
    DM = &dm;
    try {
        dm.abre({opcao(args, QStringLiteral("--database")), opcao(args, QStringLiteral("--user")),
                 opcao(args, QStringLiteral("--password"))});
    } catch (const std::exception &e) {
        responde(QStringLiteral("E ") + QString::fromUtf8(e.what()).simplified());
        return 1;
    }
    DM->CodUsuarioLogado = corrida::kOperadorBase + k;
    DM->CodUsuarioColeta = corrida::kOperadorBase + k;
    corrida::instalaMensagens();

    responde(QStringLiteral("PRONTO"));
    const QString estrago = opcao(args, QStringLiteral("--crash"));
    if (!estrago.isEmpty())
        return corrida::estraga(estrago, k, opcao(args, QStringLiteral("--folder")));

    const corrida::Reivindicacao *r = nullptr;
    QString arg;
    std::any lido;
    std::string linha;
    while (std::getline(std::cin, linha)) {
        const QString l = QString::fromStdString(linha);
        try {
            if (l.startsWith(QLatin1String("L "))) {
                const QString nome = l.section(QLatin1Char(' '), 1, 1);
                arg = l.section(QLatin1Char(' '), 2, 2);
                r = nullptr;
                for (const corrida::Reivindicacao &c : corrida::reivindicacoes())
                    if (c.nome == nome)
                        r = &c;
                if (!r) {
                    responde(QStringLiteral("E unknown claim ") + nome);
                    continue;
                }
                lido = r->le(k, arg);
                responde(QStringLiteral("P"));
            } else if (l.startsWith(QLatin1String("G ")) && r) {
                // every workstation clicks at the moment given
                const qint64 falta = l.mid(2).toLongLong() - QDateTime::currentMSecsSinceEpoch();
                if (falta > 0)
                    QThread::usleep(quint64(falta) * 1000);
                const corrida::Tentativa t = r->grava(k, arg, lido);
                responde(t.venceu ? QStringLiteral("R 1")
                                  : QStringLiteral("R 0 ") + QString::fromLatin1(QUrl::toPercentEncoding(t.mensagem)));
            } else if (l == QLatin1String("Q")) {
                break;
            } else {
                responde(QStringLiteral("E unexpected line ") + l);
            }
        } catch (const std::exception &e) {
            responde(QStringLiteral("E ") + QString::fromUtf8(e.what()).simplified());
        }
    }
    return 0;
}
