// scripts/demo.sh, which scripts/run.sh runs before it starts the program: a demo whose
// collection user can log in (so a donor can be seated), whose INI lets the collection
// labels and the transfusion export work, and which keeps every password out of the INI.
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "collection/EtiqColeta.h"
#include "core/LeituraBolsa.h"
#include "core/Senha.h"
#include "db/Query.h"
#include "transfusion/ExportaTransfusao.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <utility>

#include <sys/stat.h>

namespace {

struct Saida {
    int status = -1;
    QString out, err;
};

// Runs the script as run.sh does, on this environment's folder and INI, without any password
// in the environment: both are generated.
Saida rodaDemo(const TestEnv &env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"CRUORIX_ADMIN_PASSWORD", "CRUORIX_COLETA_PASSWORD", "ISC_USER", "ISC_PASSWORD"})
        e.remove(QLatin1String(v));
    e.insert(QStringLiteral("CRUORIX_INI"), env.iniPath); // what init-db reads: not there yet, the defaults
    e.insert(QStringLiteral("CRUORIX_DEMO_PERSONS"), QStringLiteral("40"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(QStringLiteral("bash"), {TestEnv::sourceDir() + QStringLiteral("/scripts/demo.sh"),
                                     TestEnv::binDir() + QStringLiteral("/cruorix-admin"),
                                     env.dir + QStringLiteral("/demo"), env.iniPath});
    Saida s;
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

QString leTexto(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int modo(const QString &caminho)
{
    struct stat st {};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TestDemoScript : public QObject {
    Q_OBJECT

private slots:
    void demoPreparada()
    {
        TestEnv env(TestEnv::Options {false, false});
        const Saida s = rodaDemo(env);
        QVERIFY2(s.status == 0, qPrintable(s.out + s.err));
        const QString banco = env.dir + QStringLiteral("/demo/cruorix.fdb");
        QVERIFY(QFileInfo(banco).isFile());

        // each password shown once, on the output, and kept nowhere in the clear
        static const QRegularExpression admin(QStringLiteral(
            "^Banco de demonstração: usuário ADMIN, senha ([A-Za-z0-9]+) \\(mostrada só desta vez; guarde-a\\)$"),
            QRegularExpression::MultilineOption);
        static const QRegularExpression coleta(QStringLiteral(
            "^Usuário de coleta COLETA\\.DEMO, senha ([A-Za-z0-9]{10}) \\(mostrada só desta vez; guarde-a\\)$"),
            QRegularExpression::MultilineOption);
        const QString senhaAdmin = admin.match(s.out).captured(1), senhaColeta = coleta.match(s.out).captured(1);
        QVERIFY2(!senhaAdmin.isEmpty() && !senhaColeta.isEmpty(), qPrintable(s.out));
        QCOMPARE(s.out.count(senhaColeta), 1);
        const QString ini = leTexto(env.iniPath);
        QVERIFY(!ini.contains(senhaAdmin) && !ini.contains(senhaColeta));
        QCOMPARE(modo(env.iniPath), 0600); // it holds the database login

        // the program starts on that INI; the collection user logs in with the password shown
        MessageRecorder rec;
        env.startDM();
        CHECK_MESSAGES(rec);
        QCOMPARE(DM->config.caminhoBanco, banco);
        QVERIFY(!configIsbt128().ligado); // bag numbers are read as they are
        for (const auto &[usuario, senha] : {std::pair{QStringLiteral("COLETA.DEMO"), senhaColeta},
                                              std::pair{QStringLiteral("ADMIN"), senhaAdmin}}) {
            db::Query q(DM->Transacao1, QStringLiteral("select SENHA, COLETA from USUARIOS where USUARIO = :xUsuario"));
            q.bind(QStringLiteral("xUsuario"), usuario).open();
            QVERIFY2(!q.eof(), qPrintable(usuario));
            QCOMPARE(verificaSenha(q.value(0).toString(), senha, DM->config.chaveEmbaralhamento), ResultadoSenha::Valida);
            QCOMPARE(q.value(1).toString(), usuario == QLatin1String("ADMIN") ? QStringLiteral("N") : QStringLiteral("S"));
        }

        // collection labels are not refused for the installation's codes
        QVERIFY(TEtiqColeta::codigosConfigurados());

        // "Exportar p/ Smart" writes the file of a finished transfusion of the demo
        QStringList recusas;
        bool gravado = false;
        db::Query t(DM->Transacao1, QStringLiteral("select first 20 CONTROLE from TRANSFUSOES where SITUACAO = 'Concluida' "
                                                   "order by CONTROLE"));
        for (t.open(); !t.eof() && !gravado; t.next()) {
            const QString arquivo = env.dir + QStringLiteral("/exp_%1.xml").arg(t.value(0).toInt());
            const ResultadoExportacao r =
                exportaTransfusao(DM->Transacao1, t.value(0).toInt(), DM->config.codigoEntidade, DM->DataSistema, arquivo);
            gravado = r.ok() && QFileInfo(arquivo).size() > 0;
            if (!r.ok())
                recusas << r.mensagem;
        }
        QVERIFY2(gravado, qPrintable(recusas.join(QLatin1Char('\n'))));
    }

    // The INI an older demo wrote (no [Instalacao]) gets the codes, keeps what it had and
    // stays private; the existing database is left alone (no new password).
    void iniDeDemoAntiga()
    {
        TestEnv env(TestEnv::Options {false, false});
        QVERIFY(rodaDemo(env).status == 0);
        const QString antigo = QStringLiteral("[BancodeDados]\nCaminho=%1/demo/cruorix.fdb\nUsuario=SYSDBA\nSenha=\n\n"
                                              "[UNIDADE_TRANSFUSIONAL]\nID_UND_TRANSF=7\n")
                                   .arg(env.dir);
        env.writeIni(antigo);
        QFile::setPermissions(env.iniPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        const Saida s = rodaDemo(env);
        QVERIFY2(s.status == 0, qPrintable(s.out + s.err));
        QVERIFY2(!s.out.contains(QStringLiteral("senha")), qPrintable(s.out));
        QVERIFY(leTexto(env.iniPath).startsWith(antigo));
        QCOMPARE(modo(env.iniPath), 0600);
        const Configuracao c = Configuracao::read(env.iniPath);
        QCOMPARE(c.idUnidadeTransfusional, 7);
        QCOMPARE(c.codigoLaboratorio, QStringLiteral("LAB"));
        QCOMPARE(c.codigoEstabelecimento, QStringLiteral("12345"));
        QCOMPARE(c.codigoEntidade, QStringLiteral("1234"));
        // a third run changes nothing more
        QVERIFY(rodaDemo(env).status == 0);
        QCOMPARE(leTexto(env.iniPath).count(QStringLiteral("[Instalacao]")), 1);
    }
};

QTEST_MAIN(TestDemoScript)
#include "tst_demo_script.moc"
