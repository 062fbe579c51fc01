#pragma once
// Helpers of the laboratory tests: donors and collected bags put straight into the
// database (collection is another sector's window), users with only a sector's
// rights, and the main menu the windows are opened from.
#include "core/Acesso.h"
#include "core/DataModule.h"
#include "core/Funcoes.h"
#include "core/Janelas.h"
#include "core/MenuPrincipal.h"
#include "core/Senha.h"
#include "db/Query.h"
#include "support/Helpers.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

namespace lab {

inline void exec(const QString &sql, const QVariantHash &params = {}, db::Transaction *tr = nullptr)
{
    aux::exec(sql, params, tr ? *tr : DM->Transacao1);
}

using aux::quandoAbrir;

inline QVariant valor(const QString &sql, const QVariant &x = QVariant())
{
    db::Query q(DM->Transacao1, sql);
    if (q.hasParam(QStringLiteral("x")))
        q.bind(QStringLiteral("x"), x);
    q.open();
    return q.eof() ? QVariant() : q.value(0);
}

// A donor (or not) with an address, inserted directly; returns his code.
inline int pessoa(const QString &nome, bool doador = true)
{
    const int cod = int(DM->GetGenID(QStringLiteral("PACIENTEDOADOR")));
    exec(QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME, RG, DATANASC, SEXO, ENDERECO, BAIRRO, CEP, "
                        "MUNICIPIO, DDD, TELEFONE1, CELULAR, PACIENTE, DOADOR, RECONVOCAVEL, STATUS) values (:c, :n, :rg, "
                        "'1980-05-02', 'Feminino', 'RUA DAS FLORES, 12', 'CENTRO', '44.000-000', 2, '75', "
                        "'3333-4444', '99999-0000', 'N', :d, 'Sim', 'AG')"),
         {{"c", cod}, {"n", nome}, {"rg", QStringLiteral("R%1").arg(cod)}, {"d", doador ? "S" : "N"}});
    return cod;
}

// A donation whose collection ended (as the collection window leaves it), unless a field says otherwise.
struct Bolsa {
    int nBolsa = 0;                      // 0: the next of the generator
    QString sColeta = QStringLiteral("L");
    QString sTipagem = QStringLiteral("AG");
    QString sFracionamento = QStringLiteral("AG");
    QString sSorologia = QStringLiteral("AG");
    QString status = QStringLiteral("AG");
    bool recebidaImuno = true;
    QDate data;                          // invalid: DataSistema
    QVariant grupo, fatorRh;
    QString testeSolubilidade, tipoSolubilidade, dFraco, anticorpo1;
    QDate dataImuno;
};

inline int bolsa(int doador, const Bolsa &b = {})
{
    const int cod = int(DM->GetGenID(QStringLiteral("CAMPANHA")));
    const int nb = b.nBolsa > 0 ? b.nBolsa : int(DM->GetGenID(QStringLiteral("NBOLSA")));
    auto opt = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    exec(QStringLiteral(
             "insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO, CODMOTIVODOACAO, NBOLSA, STRIAGEM, SCOLETA, "
             "COLINICIO, COLTERMINO, COLVOLUME, STIPAGEM, SFRACIONAMENTO, SSOROLOGIA, STATUS, RECEPCAO_IMUNO, "
             "OP_RECEPCAO_IMUNO, GRUPOSANGUINEO, FATORRH, TESTESOLUBILIDADE, TIPOSOLUBILIDADE, DFRACO, ANTICORPO1, "
             "DATAIMUNO) values (:c, :doador, :data, 1, :nb, 'L', :col, '08:10:00', '08:21:00', 450, :tip, :frac, "
             ":sor, :st, :rec, :oprec, :gs, :rh, :ts, :tt, :df, :ac1, :di)"),
         {{"c", cod}, {"doador", doador}, {"data", b.data.isValid() ? b.data : DM->DataSistema}, {"nb", nb},
          {"col", b.sColeta}, {"tip", b.sTipagem}, {"frac", b.sFracionamento}, {"sor", b.sSorologia},
          {"st", b.status},
          {"rec", b.recebidaImuno ? QVariant(QDateTime(DM->DataSistema, QTime(9, 0, 0))) : QVariant()},
          {"oprec", b.recebidaImuno ? QVariant(99) : QVariant()}, {"gs", b.grupo}, {"rh", b.fatorRh},
          {"ts", opt(b.testeSolubilidade)}, {"tt", opt(b.tipoSolubilidade)}, {"df", opt(b.dFraco)},
          {"ac1", opt(b.anticorpo1)}, {"di", b.dataImuno.isValid() ? QVariant(b.dataImuno) : QVariant()}});
    return cod;
}

inline int nBolsa(int controle)
{
    return valor(QStringLiteral("select NBOLSA from DOACOES where CONTROLE = :x"), controle).toInt();
}

// The donation's row as the database holds it now.
inline QVariantHash linha(int controle)
{
    db::Query q(DM->Transacao1, QStringLiteral("select * from DOACOES where CONTROLE = :x"));
    q.bind(QStringLiteral("x"), controle).open();
    QVariantHash h;
    if (!q.eof())
        for (int i = 0; i < q.fieldCount(); ++i)
            h.insert(q.field(i).name, q.value(i));
    return h;
}

// A user holding only the given menu tags ("44", "17 |50"), logged in with a real login;
// returns his code. The main window, when given, gets his permissions as after the login.
inline int entra(const QString &nome, const QString &tags, TfrmMenuPrincipal *menu = nullptr)
{
    const int cod = aux::criaUsuario(nome, QStringLiteral("senha"), tags, QStringLiteral("Laboratório"));
    const ResultadoLogin r = autenticaUsuario(*DM, nome, QStringLiteral("senha"));
    if (!r.ok)
        qFatal("login failed");
    if (menu) {
        menu->aplicaPermissoes(r.permissoes);
        menu->lblUsuario->setText(nome);
    }
    return cod;
}

// The titles of the enabled menu commands.
inline QStringList habilitados(const TfrmMenuPrincipal &menu)
{
    QStringList out;
    for (QAction *a : menu.comandos())
        if (a->isEnabled())
            out << a->text();
    return out;
}


// Opens a window from its menu command (the command must be enabled, as for the user)
// and runs the body on it; inside the window's own loop when the command opens it
// modally. Closes it afterwards.
template <typename W, typename F>
void pelaMenu(TfrmMenuPrincipal &menu, const QString &comando, const QString &classe, F corpo)
{
    QAction *a = menu.comando(comando);
    QVERIFY2(a, qPrintable(comando));
    QVERIFY2(a->isEnabled(), qPrintable(comando + QStringLiteral(": command disabled for this user")));
    bool rodou = false;
    QTimer::singleShot(0, &menu, [&] {
        rodou = true;
        auto *w = qobject_cast<W *>(windowSlot(classe));
        if (w) {
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w))
                qWarning("window not active");
            corpo(w);
        }
        if (QWidget *x = windowSlot(classe))
            x->close();
    });
    a->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(rodou, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!windowSlot(classe), 10000);
}

using aux::digita;

} // namespace lab
