// Login, the main menu's permissions, the users window and the collection user.
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "core/Acesso.h"
#include "core/Funcoes.h"
#include "core/Janelas.h"
#include "core/Menu.h"
#include "core/MenuPrincipal.h"
#include "core/Senha.h"
#include "core/Usuarios.h"
#include "db/Query.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

namespace {

// Inserts a user straight into the table; senha is stored as given.
int criaUsuario(TDM &dm, const QString &nome, const QString &senhaGuardada, const QString &permissaoGuardada,
                const QString &setor = QStringLiteral("Recepção"), const QString &coleta = QStringLiteral("N"))
{
    const int cod = int(dm.GetGenID(QStringLiteral("CODUSUARIO")));
    db::Query q(dm.Transacao1, QStringLiteral("insert into USUARIOS (CODUSUARIO, USUARIO, SENHA, SETOR, PERMISSAO, "
                                              "ADMINISTRADOR, COLETA) values (:c, :u, :s, :st, :p, 0, :col)"));
    q.bind("c", cod).bind("u", nome).bind("s", senhaGuardada).bind("st", setor).bind("p", permissaoGuardada);
    q.bind("col", coleta).exec();
    dm.Transacao1.commitRetaining();
    return cod;
}

QStringList habilitados(const TfrmMenuPrincipal &w)
{
    QStringList out;
    for (QAction *a : w.comandos())
        if (a->isEnabled())
            out << a->text();
    return out;
}

void digita(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, c, Qt::NoModifier);
}

// Answers the next modal login window with these credentials.
void responderLogin(const QString &usuario, const QString &senha)
{
    QTimer::singleShot(0, [usuario, senha] {
        auto *login = qobject_cast<TfrmAcesso *>(QApplication::activeModalWidget());
        QVERIFY(login);
        login->edtUsuario->setText(usuario);
        login->edtSenha->setText(senha);
        login->btnAcessar->click();
    });
}

} // namespace

class TestAcesso : public QObject {
    Q_OBJECT
private slots:
    void menuHasEveryCommandWithItsTag()
    {
        const QList<MenuGroup> &menu = menuPrincipal();
        QCOMPARE(menu.size(), 6);
        QSet<int> tags;
        int comandos = 0;
        for (const MenuGroup &g : menu)
            for (const MenuCommand &c : g.commands)
                if (c.mode != OpenMode::Separator) {
                    ++comandos;
                    tags << c.tag;
                }
        QCOMPARE(comandos, 64);
        for (int t = 0; t <= 58; ++t)
            if (t != 49 && t != 57)
                QVERIFY2(tags.contains(t), qPrintable(QString::number(t)));
        const QList<LinhaPermissao> linhas = linhasPermissao();
        QCOMPARE(linhas.first().texto, QStringLiteral(" 0 - 1. Cadastros"));
        QVERIFY(linhas.first().cabecalho);
        QCOMPARE(linhas.at(1).texto, QStringLiteral(" 1 - Exame"));
        QCOMPARE(montaListaPermissao({" 1 - Exame", " 2 - Hospital", "14 - Recepção Paciente/Doador"}),
                 QStringLiteral("1 |2 |14"));
        QCOMPARE(montaListaPermissao({}), QString());
    }

    void mainWindowLooksAsItShould()
    {
        TestEnv env;
        env.startDM();
        TfrmMenuPrincipal w(false);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Cruorix  Ver. 1.0  Atualizada em 15/06/2021"));
        QCOMPARE(w.centralWidget()->size(), QSize(784, 496));
        QVERIFY(habilitados(w).isEmpty()); // nothing before a login
        QVERIFY(w.hora->text().contains(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
        w.grab().save(env.dir + QStringLiteral("/principal.png"));
    }

    void altDigitOpensItsMenuGroup()
    {
        TestEnv env;
        env.startDM();
        TfrmMenuPrincipal w(false);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QList<QAction *> grupos = w.menuBar()->actions();
        QCOMPARE(grupos.size(), 6);
        for (int i = 0; i < grupos.size(); ++i) {
            // "1. Cadastros" as shown, its digit underlined
            QCOMPARE(grupos.at(i)->text(), QStringLiteral("&%1").arg(i + 1) + grupos.at(i)->text().mid(2));
            QCOMPARE(semAcelerador(grupos.at(i)->text()), semAcelerador(menuPrincipal().at(i).title));
        }
        QCOMPARE(semAcelerador(grupos.first()->text()), QStringLiteral("1. Cadastros"));
        for (int i : {0, 3}) {
            QTest::keyClick(&w, Qt::Key(Qt::Key_1 + i), Qt::AltModifier);
            QMenu *menu = grupos.at(i)->menu();
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(w.menuBar()->activeAction(), grupos.at(i));
            menu->close();
            QTRY_VERIFY(!menu->isVisible());
        }
    }

    void closingOrQuittingEndsTheProgramOnce()
    {
        TestEnv env;
        env.startDM();
        TfrmMenuPrincipal w(false);
        QSignalSpy fim(&w, &TfrmMenuPrincipal::encerrarPrograma);
        w.show();
        w.aplicaPermissoes(QStringLiteral("0"));
        w.comando(QStringLiteral("Sair do Sistema"))->trigger();
        QCOMPARE(fim.count(), 1);
        QVERIFY(!w.isVisible());
        TfrmMenuPrincipal outra(false);
        QSignalSpy fim2(&outra, &TfrmMenuPrincipal::encerrarPrograma);
        outra.show();
        outra.close();
        QCOMPARE(fim2.count(), 1);
    }

    void loginEnablesExactlyTheUsersCommands()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        criaUsuario(*dm, QStringLiteral("RECEPCAO"), hashSenha(QStringLiteral("abc")),
                    dm->EmbaralhaTexto(QStringLiteral("14 |42 |0")), QStringLiteral("Transfusional"));
        TfrmMenuPrincipal w(false);
        w.show();
        MessageRecorder rec;
        responderLogin(QStringLiteral("recepcao"), QStringLiteral("abc")); // typed in lower case
        QVERIFY(w.mostraLogin());
        CHECK_MESSAGES(rec);
        const QStringList esperado = {"Recepção Paciente/Doador", "Lancamento Transfusional", "Liberação (Etiqueta)",
                                      "Liberação - Rotina 2", "Bolsas Sorol. Liberada", "Mapa Sorológico",
                                      "Etiquetas de Sangria", "Sobre o Sistema", "Mudar de Usuário",
                                      "Sair do Sistema"};
        QCOMPARE(habilitados(w), esperado);
        QCOMPARE(w.lblUsuario->text(), QStringLiteral("RECEPCAO"));
        QCOMPARE(dm->usuarioLogado(), QStringLiteral("RECEPCAO"));
        QVERIFY(dm->CodUsuarioLogado > 0);

        // "Mudar de Usuário": the new user's rights replace the old ones
        responderLogin(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        QVERIFY(w.mostraLogin());
        QCOMPARE(habilitados(w).size(), w.comandos().size());
        QCOMPARE(w.lblUsuario->text(), QStringLiteral("ADMIN"));
        QVERIFY(dm->usuarioAdministrador());
    }

    void threeFailuresEndTheProgram()
    {
        TestEnv env;
        env.startDM();
        MessageRecorder rec;
        TfrmAcesso login;
        QSignalSpy fim(&login, &TfrmAcesso::encerrarPrograma);
        login.show();
        for (int i = 0; i < 3; ++i) {
            rec.expect(MsgKind::Aviso, kMsgLoginInvalido);
            login.edtUsuario->setText(QStringLiteral("ADMIN"));
            login.edtSenha->setText(QStringLiteral("errada"));
            QTest::keyClick(login.edtSenha, Qt::Key_Return); // Enter in the password runs "Acessar"
            QCOMPARE(fim.count(), i == 2 ? 1 : 0);
            QCOMPARE(login.isVisible(), i < 2);
        }
        QVERIFY(!login.logado());
        CHECK_MESSAGES(rec);
    }

    void unknownUserAndEmptyNameFail()
    {
        TestEnv env;
        env.startDM();
        MessageRecorder rec;
        TfrmAcesso login;
        login.show();
        rec.expect(MsgKind::Aviso, kMsgLoginInvalido);
        login.btnAcessar->click();
        rec.expect(MsgKind::Aviso, kMsgLoginInvalido);
        login.edtUsuario->setText(QStringLiteral("NINGUEM"));
        login.edtSenha->setText(QStringLiteral("x"));
        login.btnAcessar->click();
        CHECK_MESSAGES(rec);
        QCOMPARE(login.falhas(), 2);
        QVERIFY(login.isVisible());
    }

    void cancellingTheLoginEndsTheProgram()
    {
        TestEnv env;
        env.startDM();
        TfrmAcesso login;
        QSignalSpy fim(&login, &TfrmAcesso::encerrarPrograma);
        login.show();
        login.btnDesistir->click();
        QCOMPARE(fim.count(), 1);
        TfrmAcesso outro;
        QSignalSpy fim2(&outro, &TfrmAcesso::encerrarPrograma);
        outro.show();
        outro.close();
        QCOMPARE(fim2.count(), 1);
    }

    void oldScrambledPasswordBecomesAHash()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        const int cod = criaUsuario(*dm, QStringLiteral("ANTIGO"), dm->EmbaralhaTexto(QStringLiteral("Velha1")),
                                    dm->EmbaralhaTexto(QStringLiteral("1")));
        auto senhaGuardada = [&] {
            db::Query q(dm->Transacao2, QStringLiteral("select SENHA from USUARIOS where CODUSUARIO = :c"));
            q.bind("c", cod).open();
            return q.value(0).toString();
        };
        QVERIFY(autenticaUsuario(*dm, QStringLiteral("ANTIGO"), QStringLiteral("Velha1")).ok);
        QVERIFY(isHashSenha(senhaGuardada()));
        QVERIFY(autenticaUsuario(*dm, QStringLiteral("ANTIGO"), QStringLiteral("Velha1")).ok);
        QVERIFY(!autenticaUsuario(*dm, QStringLiteral("ANTIGO"), QStringLiteral("velha1")).ok);
        // the scrambled text itself is no longer a key to the account
        QVERIFY(!autenticaUsuario(*dm, QStringLiteral("ANTIGO"), dm->EmbaralhaTexto(QStringLiteral("Velha1"))).ok);
    }

    void unreadablePermissionsEnableNothing()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        criaUsuario(*dm, QStringLiteral("ESTRAGADO"), hashSenha(QStringLiteral("s")), QStringLiteral("1 |2 |3"));
        TfrmMenuPrincipal w(false);
        w.show();
        MessageRecorder rec;
        rec.expect(MsgKind::Alerta, kMsgPermissaoIlegivel);
        responderLogin(QStringLiteral("ESTRAGADO"), QStringLiteral("s"));
        QVERIFY(w.mostraLogin());
        CHECK_MESSAGES(rec);
        QVERIFY(habilitados(w).isEmpty());
    }

    void usersWindowByKeys()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        MessageRecorder rec;
        TfrmUsuarios w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.pages->currentWidget(), w.panLoc);
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(w.pages->currentWidget(), w.panDados);
        QVERIFY(w.btnSalvar->isEnabled() && w.btnDesistir->isEnabled());
        QVERIFY(!w.btnNovo->isEnabled() && !w.btnExcluir->isEnabled() && !w.btnLocalizar->isEnabled());
        QTest::keyClick(&w, Qt::Key_F6); // disabled while inserting: nothing happens
        QCOMPARE(w.pages->currentWidget(), w.panDados);

        // validations in order
        rec.expect(MsgKind::Aviso, QStringLiteral("Digite o nome do Usuario!"));
        QTest::keyClick(&w, Qt::Key_F11);
        QTest::keyClicks(w.edtUsuario, QStringLiteral("maria"));
        QCOMPARE(w.edtUsuario->text(), QStringLiteral("MARIA"));
        rec.expect(MsgKind::Aviso, QStringLiteral("Selecione um Setor!"));
        QTest::keyClick(&w, Qt::Key_F11);
        w.cboSetor->setCurrentIndex(1);
        emit w.cboSetor->activated(1);
        rec.expect(MsgKind::Aviso, QStringLiteral("Digite uma Senha!"));
        QTest::keyClick(&w, Qt::Key_F11);
        QTest::keyClicks(w.edtSenha, QStringLiteral("Segredo9"));
        QTest::keyClicks(w.edtConfirmar, QStringLiteral("Segredo8"));
        rec.expect(MsgKind::Aviso, QStringLiteral("Senha e Confirmação de Senha Diferentes!"));
        QTest::keyClick(&w, Qt::Key_F11);
        w.edtConfirmar->clear();
        QTest::keyClicks(w.edtConfirmar, QStringLiteral("Segredo9"));
        rec.expect(MsgKind::Aviso, QStringLiteral("Não há opcçoes de menu selecionadas!"));
        QTest::keyClick(&w, Qt::Key_F11);
        CHECK_MESSAGES(rec);

        // check "Recepção Paciente/Doador" (14) and "Sair do Sistema" (0)
        for (int i = 0; i < w.lstOpcoes->count(); ++i) {
            QListWidgetItem *it = w.lstOpcoes->item(i);
            QVERIFY((it->flags() & Qt::ItemIsUserCheckable) || it->text().startsWith(QLatin1String(" 0 - ")));
            if (it->text() == QStringLiteral("14 - Recepção Paciente/Doador") || it->text() == QStringLiteral(" 0 - Sair do Sistema"))
                it->setCheckState(Qt::Checked);
        }
        QTest::keyClick(&w, Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QVERIFY(!w.btnSalvar->isEnabled());
        QVERIFY(w.btnNovo->isEnabled());

        db::Query q(dm->Transacao2, QStringLiteral("select SENHA, PERMISSAO, SETOR, COLETA, ADMINISTRADOR from USUARIOS where USUARIO = 'MARIA'"));
        q.open();
        QVERIFY(!q.eof());
        QVERIFY(isHashSenha(q.value("SENHA").toString()));
        QCOMPARE(dm->EmbaralhaTexto(q.value("PERMISSAO").toString()), QStringLiteral("14 |0"));
        QCOMPARE(q.value("SETOR").toString(), QStringLiteral("Recepção"));
        QCOMPARE(q.value("COLETA").toString(), QStringLiteral("N"));
        QCOMPARE(q.value("ADMINISTRADOR").toInt(), 0);
        QVERIFY(autenticaUsuario(*dm, QStringLiteral("MARIA"), QStringLiteral("Segredo9")).ok);

        // open again from the search view: password fields stay empty and saving keeps the hash
        const QString hash = q.value("SENHA").toString();
        QTest::keyClick(&w, Qt::Key_F7);
        QCOMPARE(w.pages->currentWidget(), w.panLoc);
        QTest::keyClicks(w.edtLocalizar, QStringLiteral("MAR"));
        QTest::keyClick(w.grdUsuarios, Qt::Key_Return);
        QCOMPARE(w.pages->currentWidget(), w.panDados);
        QCOMPARE(w.edtUsuario->text(), QStringLiteral("MARIA"));
        QVERIFY(w.edtSenha->text().isEmpty() && w.edtConfirmar->text().isEmpty());
        w.chkColeta->click();
        QTest::keyClick(&w, Qt::Key_F11);
        CHECK_MESSAGES(rec);
        q.open();
        QCOMPARE(q.value("SENHA").toString(), hash);
        QCOMPARE(q.value("COLETA").toString(), QStringLiteral("S"));

        // F12 drops a pending change
        QTest::keyClick(&w, Qt::Key_F7);
        QTest::keyClick(w.grdUsuarios, Qt::Key_Return);
        QVERIFY(!w.btnExcluir->isEnabled()); // the opened row is in edit
        w.chkAdministrador->click();
        QTest::keyClick(&w, Qt::Key_F12);
        QCOMPARE(w.pages->currentWidget(), w.panLoc);
        q.open();
        QCOMPARE(q.value("ADMINISTRADOR").toInt(), 0);

        // delete with confirmation, once the row is saved and browsed
        w.edtLocalizar->clear();
        QTest::keyClicks(w.edtLocalizar, QStringLiteral("MARIA"));
        QTest::keyClick(w.grdUsuarios, Qt::Key_Return);
        QCOMPARE(w.edtUsuario->text(), QStringLiteral("MARIA"));
        QTest::keyClick(&w, Qt::Key_F11);
        QVERIFY(w.btnExcluir->isEnabled());
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), false);
        QTest::keyClick(&w, Qt::Key_F6);
        q.open();
        QVERIFY(!q.eof()); // "No" deletes nothing
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), true);
        QTest::keyClick(&w, Qt::Key_F6);
        CHECK_MESSAGES(rec);
        QCOMPARE(w.pages->currentWidget(), w.panLoc);
        q.open();
        QVERIFY(q.eof());
        QCOMPARE(w.grdUsuarios->model()->rowCount(), 1); // the grid no longer shows her
        QCOMPARE(w.grdUsuarios->model()->index(0, 0).data().toString(), QStringLiteral("ADMIN"));
        w.grab().save(env.dir + QStringLiteral("/usuarios.png"));
    }

    void collectionUserMustConfirm()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        const int cod = criaUsuario(*dm, QStringLiteral("COLETOR"), hashSenha(QStringLiteral("coleta1")),
                                    dm->EmbaralhaTexto(QStringLiteral("16")), QStringLiteral("Coleta"),
                                    QStringLiteral("S"));
        MessageRecorder rec;
        TfrmUsuario_Coleta w;
        w.show();
        QCOMPARE(w.grdUsuarios->model()->rowCount(), 1); // only collection users
        rec.expect(MsgKind::Aviso, QStringLiteral("Atenção! Não é possível fechar formulário sem ter usuário Logado."));
        w.close();
        QVERIFY(w.isVisible());
        rec.expect(MsgKind::Alerta, QStringLiteral("Senha invalida para usuário"));
        w.edtSenha->setText(QStringLiteral("errada"));
        w.btnLoginClick();
        QCOMPARE(dm->CodUsuarioColeta, 0);
        QVERIFY(w.isVisible());
        w.edtSenha->setText(QStringLiteral("coleta1"));
        w.chkIntercorrencia->setChecked(true);
        w.btnLoginClick();
        QCOMPARE(dm->CodUsuarioColeta, cod);
        QVERIFY(dm->IntercorrenciaSemDoacao);
        QVERIFY(!w.isVisible());
        CHECK_MESSAGES(rec);
    }

    void registryKeepsOneWindowPerClass()
    {
        TestEnv env;
        env.startDM();
        registerWindow<TfrmUsuarios>(QStringLiteral("TfrmUsuarios"));
        QWidget owner;
        QWidget *a = openWindow(QStringLiteral("TfrmUsuarios"), &owner, OpenMode::Show);
        QVERIFY(a);
        QCOMPARE(openWindow(QStringLiteral("TfrmUsuarios"), &owner, OpenMode::Show), a); // brought forward
        QCOMPARE(windowSlot(QStringLiteral("TfrmUsuarios")), a);
        a->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!windowSlot(QStringLiteral("TfrmUsuarios")));
        QVERIFY(!openWindow(QStringLiteral("TfrmNaoExiste"), &owner)); // not built yet: nothing happens
    }
};

QTEST_MAIN(TestAcesso)
#include "tst_acesso.moc"
