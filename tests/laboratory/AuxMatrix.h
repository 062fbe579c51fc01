#pragma once
// Reader (".ENV") files written by the tests: fixed columns, counted from 1.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace matrix {

inline QByteArray amostra(const QByteArray &bolsa) { return "20" + bolsa.leftJustified(8, ' ') + "\r\n"; }
inline QByteArray amostra(int bolsa) { return amostra(QByteArray::number(bolsa)); }

inline QByteArray valor(const QByteArray &exame, const QByteArray &tipo, const QByteArray &v)
{
    return "21" + exame.leftJustified(8, ' ') + tipo.leftJustified(8, ' ') + v + "\r\n";
}

// One exam of a bag as the reader writes it: cut-off, optical density and its result text.
inline QByteArray exame(const QByteArray &nome, const QByteArray &co, const QByteArray &dO, const QByteArray &res = "NEG")
{
    return valor(nome, "CUTOFF", co) + valor(nome, "DO", dO) + valor(nome, "RES", res);
}

inline QString grava(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(caminho));
    f.write(conteudo);
    return caminho;
}

} // namespace matrix
