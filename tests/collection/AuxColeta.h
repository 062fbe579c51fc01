#pragma once
// Helpers of the collection tests: donors screened and voted, put straight into the
// database (screening has its own windows and tests), and the collection user.
#include "core/DataModule.h"
#include "core/Senha.h"
#include "db/Query.h"
#include "support/Helpers.h"
#include "support/Impressos.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <functional>

namespace auxcol {

using aux::impressos;
using aux::rodar;
using aux::textoPdf;
using aux::codigosPrimeiraPagina;

using aux::exec;
using aux::quandoAbrir;

inline QVariant valor(const QString &sql, const QVariant &x = QVariant())
{
    db::Query q(DM->Transacao1, sql);
    if (x.isValid())
        q.bind(QStringLiteral("x"), x);
    q.open();
    return q.eof() ? QVariant() : q.value(0);
}

inline int g_proximo = 80000;

inline int doador(const QString &nome, const QString &sexo = QStringLiteral("Masculino"))
{
    const int cod = ++g_proximo;
    exec(QStringLiteral("insert into PacienteDoador (Controle, RG, Nome, DataNasc, Sexo, Municipio, Paciente, Doador) "
                        "values (:c, :rg, :n, '1985-07-02', :s, 2, 'N', 'S')"),
         {{"c", cod}, {"rg", QStringLiteral("C%1").arg(cod)}, {"n", nome}, {"s", sexo}});
    return cod;
}

struct Doacao {
    int motivo = 1;             // 1 spontaneous, 2 autologous, 5 apheresis
    QString campanha = QStringLiteral("N");
    QDate data;                 // default: today
    QString voto = QStringLiteral("S");
    QString sTriagem = QStringLiteral("L");
    double volumeIndicado = 450;
};

// A donation approved at screening with its vote cast: in the collection's waiting list.
inline int doacao(int codDoador, const Doacao &d = Doacao())
{
    const int cod = ++g_proximo;
    exec(QStringLiteral(
             "insert into Doacoes (Controle, DataDoacao, HoraDoacao, CodDoador, CodMotivoDoacao, CodPaciente, "
             "DoacaoCampanha, STriagem, AutoExclusao, VolumeIndicado, Triagem_Hematologica) "
             "values (:c, :data, :hora, :doador, :motivo, 0, :camp, :tri, :voto, :vol, 'S')"),
         {{"c", cod}, {"data", d.data.isValid() ? d.data : DM->DataSistema}, {"hora", QTime(7, 0).addSecs(cod % 3600)},
          {"doador", codDoador}, {"motivo", d.motivo}, {"camp", d.campanha}, {"tri", d.sTriagem},
          {"voto", d.voto.isEmpty() ? QVariant() : QVariant(d.voto)}, {"vol", d.volumeIndicado}});
    return cod;
}

// A collection user with a password (Argon2 hash), allowed the collection window only.
inline int usuarioColeta(const QString &nome, const QString &senha)
{
    return aux::criaUsuario(nome, senha, QStringLiteral("16"), QStringLiteral("Coleta"), true);
}

inline QVariant coluna(int controle, const char *col)
{
    return valor(QStringLiteral("select %1 from Doacoes where Controle = :x").arg(QLatin1String(col)), controle);
}

inline qint64 ultimaBolsa() { return valor(QStringLiteral("select gen_id(NBolsa, 0) from rdb$database")).toLongLong(); }


// ---------------------------------------------------------------- printed files

// The default INI of the test environment with the installation's facility code.
inline QString iniComEstabelecimento(const QString &ini) { return ini + QStringLiteral("CodigoEstabelecimento=77001\n"); }

} // namespace auxcol
