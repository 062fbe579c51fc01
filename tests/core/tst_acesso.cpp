// Login, the main menu's permissions, the users window and the collection user.
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "core/Acesso.h"
#include "core/Funcoes.h"
#include "core/Janelas.h"
#include "core/Menu.h"
#include "core/MenuPrincipal.h"
#include "core/Senha.h"
#include "core/TextoErro.h"
#include "core/Usuarios.h"
#include "core/WindowBase.h"
#include "db/Query.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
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
    // Takes the next value of the CODUSUARIO generator as the key and inserts the row with
    // ADMINISTRADOR fixed at 0. commitRetaining makes the row visible to the queries that tests
    // later run on Transacao2 and Transacao3.
    const int cod = int(dm.GetGenID(QStringLiteral("CODUSUARIO")));
    db::Query q(dm.Transacao1, QStringLiteral("insert into USUARIOS (CODUSUARIO, USUARIO, SENHA, SETOR, PERMISSAO, "
                                              "ADMINISTRADOR, COLETA) values (:c, :u, :s, :st, :p, 0, :col)"));
    // bind returns the query, so the calls chain. PERMISSAO is stored exactly as passed: callers
    // run plain text through EmbaralhaTexto to get a readable value, and
    // unreadablePermissionsEnableNothing passes raw text to get an unreadable one.
    q.bind("c", cod).bind("u", nome).bind("s", senhaGuardada).bind("st", setor).bind("p", permissaoGuardada);
    q.bind("col", coleta).exec();
    dm.Transacao1.commitRetaining();
    return cod;
}

// Keeps the order that comandos() returns. loginEnablesExactlyTheUsersCommands compares this list
// to an ordered one, so a change in menu order fails that test as well.
QStringList habilitados(const TfrmMenuPrincipal &w)
{
    QStringList out;
    for (QAction *a : w.comandos())
        if (a->isEnabled())
            out << a->text();
    return out;
}

// Answers the next modal login window with these credentials.
void responderLogin(const QString &usuario, const QString &senha)
{
    // A zero-delay single shot runs only once the event loop turns, which happens inside the modal
    // loop that mostraLogin or a triggered command starts. Call this just before the call that
    // opens the login window. If no modal window is active when it fires, QVERIFY records a
    // failure and returns from the lambda only.
    QTimer::singleShot(0, [usuario, senha] {
        auto *login = qobject_cast<TfrmAcesso *>(QApplication::activeModalWidget());
        QVERIFY(login);
        login->edtUsuario->setText(usuario);
        login->edtSenha->setText(senha);
        login->btnAcessar->click();
    });
}

} // namespace

// Each private slot is a separate Qt Test case. Most build their own TestEnv and call startDM,
// which yields the TDM with a default ADMIN/admin user, the only row the users grid shows in
// usersWindowByKeys.
class TestAcesso : public QObject {
    Q_OBJECT
private slots:
    // Checks the static menu description without building any window: six groups, 65 commands once
    // separators are left out, and the line format used by the permission list.
    void menuHasEveryCommandWithItsTag()
    {
        const QList<MenuGroup> &menu = menuPrincipal();
        QCOMPARE(menu.size(), 6);
        QSet<int> tags;
        int comandos = 0;
        // Separators carry no tag, so they are neither counted nor collected.
        for (const MenuGroup &g : menu)
            for (const MenuCommand &c : g.commands)
                if (c.mode != OpenMode::Separator) {
                    ++comandos;
                    tags << c.tag;
                }
        QCOMPARE(comandos, 65);
        // Every tag from 0 to 59 must belong to some command, except 49 and 57. The tag number
        // goes into the failure message so a missing tag is named.
        for (int t = 0; t <= 59; ++t)
            if (t != 49 && t != 57)
                QVERIFY2(tags.contains(t), qPrintable(QString::number(t)));
        // The first permission line is a group heading numbered 0. Command lines follow as a
        // two-character right-aligned number, " - " and the name, for example " 1 - Exame".
        const QList<LinhaPermissao> linhas = linhasPermissao();
        QCOMPARE(linhas.first().texto, QStringLiteral(" 0 - 1. Cadastros"));
        QVERIFY(linhas.first().cabecalho);
        QCOMPARE(linhas.at(1).texto, QStringLiteral(" 1 - Exame"));
        // Only the leading number of each line is kept, and the numbers are joined with " |": " 1
        // - Exame", " 2 - Hospital", "14 - ..." become "1 |2 |14". An empty selection gives an
        // empty string.
        QCOMPARE(montaListaPermissao({" 1 - Exame", " 2 - Hospital", "14 - Recepção Paciente/Doador"}),
                 QStringLiteral("1 |2 |14"));
        QCOMPARE(montaListaPermissao({}), QString());
    }

    // Checks the fixed title, the central area size of 784x496, that no command is enabled before
    // a login and that the clock label holds today's date as dd/MM/yyyy. A screenshot is saved in
    // env.dir.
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

    // Each menu bar title must start with "&" and its group's digit. Pressing Alt with that digit
    // must open that group's menu.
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
            // semAcelerador drops the ampersand, so the shown title is compared with the title in
            // menuPrincipal.
            QCOMPARE(semAcelerador(grupos.at(i)->text()), semAcelerador(menuPrincipal().at(i).title));
        }
        QCOMPARE(semAcelerador(grupos.first()->text()), QStringLiteral("1. Cadastros"));
        // Only groups 1 and 4 are pressed. Qt's digit key codes are consecutive, so Key_1 + 3 is
        // Key_4.
        for (int i : {0, 3}) {
            QTest::keyClick(&w, Qt::Key(Qt::Key_1 + i), Qt::AltModifier);
            QMenu *menu = grupos.at(i)->menu();
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(w.menuBar()->activeAction(), grupos.at(i));
            // The menu is closed and the test waits until it is hidden, so the next Alt+digit
            // starts from a closed menu bar.
            menu->close();
            QTRY_VERIFY(!menu->isVisible());
        }
    }

    // Both ways out must emit encerrarPrograma exactly once: the exit command, which also hides
    // the window, and a plain close. The exit command's path must therefore not emit a second time
    // through the close handling.
    void closingOrQuittingEndsTheProgramOnce()
    {
        TestEnv env;
        env.startDM();
        TfrmMenuPrincipal w(false);
        QSignalSpy fim(&w, &TfrmMenuPrincipal::encerrarPrograma);
        w.show();
        // Permission "0" enables the exit command, the tag that " 0 - Sair do Sistema" carries in
        // the users window.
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

    // The user's permission is stored scrambled with three tags, yet ten commands are expected
    // enabled. The comparison therefore fixes exactly which commands those tags and the login
    // enable, and in what order.
    void loginEnablesExactlyTheUsersCommands()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        criaUsuario(*dm, QStringLiteral("RECEPCAO"), hashSenha(QStringLiteral("abc")),
                    dm->EmbaralhaTexto(QStringLiteral("14 |42 |0")), QStringLiteral("Transfusional"));
        TfrmMenuPrincipal w(false);
        w.show();
        MessageRecorder rec;
        // The stored name is upper case, and the lower-case login still finds the user.
        responderLogin(QStringLiteral("recepcao"), QStringLiteral("abc")); // typed in lower case
        // mostraLogin returns true after a successful login. The answer queued just above is given
        // inside its modal loop.
        QVERIFY(w.mostraLogin());
        CHECK_MESSAGES(rec);
        const QStringList esperado = {"Recepção Paciente/Doador", "Lancamento Transfusional", "Liberação (Etiqueta)",
                                      "Liberação - Rotina 2", "Bolsas Sorol. Liberada", "Mapa Sorológico",
                                      "Etiquetas de Sangria", "Sobre o Sistema", "Mudar de Usuário",
                                      "Sair do Sistema"};
        QCOMPARE(habilitados(w), esperado);
        QCOMPARE(w.lblUsuario->text(), QStringLiteral("RECEPCAO"));
        QCOMPARE(dm->usuarioLogado(), QStringLiteral("RECEPCAO"));
        // CodUsuarioLogado receives the generated key, which is positive.
        QVERIFY(dm->CodUsuarioLogado > 0);

        // "Mudar de Usuário": the new user's rights replace the old ones
        responderLogin(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        // A second login on the same window must replace the earlier rights, not add to them.
        // ADMIN, as administrator, gets every command.
        QVERIFY(w.mostraLogin());
        QCOMPARE(habilitados(w).size(), w.comandos().size());
        QCOMPARE(w.lblUsuario->text(), QStringLiteral("ADMIN"));
        QVERIFY(dm->usuarioAdministrador());
    }

    // The attempt counter lives in the TfrmAcesso instance. Failures one and two keep the window
    // up, and the third emits encerrarPrograma once and hides it.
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
            // Enter pressed in the password field runs the same action as the Acessar button.
            QTest::keyClick(login.edtSenha, Qt::Key_Return); // Enter in the password runs "Acessar"
            QCOMPARE(fim.count(), i == 2 ? 1 : 0);
            QCOMPARE(login.isVisible(), i < 2);
        }
        QVERIFY(!login.logado());
        CHECK_MESSAGES(rec);
    }

    // An empty name and an unknown user both show kMsgLoginInvalido and both count as failures.
    // Two failures stay under the three that end the program, so the window remains visible.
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

    // Desistir and a plain close must each emit encerrarPrograma exactly once, checked on two
    // separate instances.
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

    // The row holds the password scrambled, not hashed. The first successful login must rewrite it
    // as a hash. Later logins are checked against that hash, the check is case-sensitive, and the
    // scrambled string typed as a password is refused.
    void oldScrambledPasswordBecomesAHash()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        const int cod = criaUsuario(*dm, QStringLiteral("ANTIGO"), dm->EmbaralhaTexto(QStringLiteral("Velha1")),
                                    dm->EmbaralhaTexto(QStringLiteral("1")));
        auto senhaGuardada = [&] {
            // The query is reopened on every call, so it reads the value as it stands after the
            // preceding authentication.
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

    // Here PERMISSAO holds text that did not pass through EmbaralhaTexto, so it cannot be read.
    // The login still succeeds but raises kMsgPermissaoIlegivel, and nothing is enabled, not even
    // the exit command.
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

    // Drives the users window by function keys, as the checks below show: F5 new, F6 delete, F7
    // back to search, F11 save, F12 discard. It runs the save validations in their order, then
    // saving, reopening, discarding and deleting.
    void usersWindowByKeys()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        MessageRecorder rec;
        TfrmUsuarios w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The window opens on the search page.
        QCOMPARE(w.pages->currentWidget(), w.panLoc);
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(w.pages->currentWidget(), w.panDados);
        QVERIFY(w.btnSalvar->isEnabled() && w.btnDesistir->isEnabled());
        QVERIFY(!w.btnNovo->isEnabled() && !w.btnExcluir->isEnabled() && !w.btnLocalizar->isEnabled());
        // Delete is disabled while a new row is being typed, so F6 neither changes page nor asks
        // anything.
        QTest::keyClick(&w, Qt::Key_F6); // disabled while inserting: nothing happens
        QCOMPARE(w.pages->currentWidget(), w.panDados);

        // validations in order
        rec.expect(MsgKind::Aviso, QStringLiteral("Digite o nome do Usuario!"));
        // Each F11 here fails on the first missing item and shows its message. The fields are then
        // filled one at a time so that the next check is reached.
        QTest::keyClick(&w, Qt::Key_F11);
        QTest::keyClicks(w.edtUsuario, QStringLiteral("maria"));
        // The name field turns typed text to upper case.
        QCOMPARE(w.edtUsuario->text(), QStringLiteral("MARIA"));
        rec.expect(MsgKind::Aviso, QStringLiteral("Selecione um Setor!"));
        QTest::keyClick(&w, Qt::Key_F11);
        w.cboSetor->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so the
        // signal is sent by hand for the window's handler to run. Item 1 is stored as "Recepção".
        emit w.cboSetor->activated(1);
        rec.expect(MsgKind::Aviso, QStringLiteral("Digite uma Senha!"));
        QTest::keyClick(&w, Qt::Key_F11);
        QTest::keyClicks(w.edtSenha, QStringLiteral("Segredo9"));
        QTest::keyClicks(w.edtConfirmar, QStringLiteral("Segredo8"));
        rec.expect(MsgKind::Aviso, QStringLiteral("Senha e Confirmação de Senha Diferentes!"));
        QTest::keyClick(&w, Qt::Key_F11);
        // The field is cleared first because keyClicks appends to the wrong confirmation.
        w.edtConfirmar->clear();
        QTest::keyClicks(w.edtConfirmar, QStringLiteral("Segredo9"));
        rec.expect(MsgKind::Aviso, QStringLiteral("Não há opcçoes de menu selecionadas!"));
        QTest::keyClick(&w, Qt::Key_F11);
        CHECK_MESSAGES(rec);

        // check "Recepção Paciente/Doador" (14) and "Sair do Sistema" (0)
        for (int i = 0; i < w.lstOpcoes->count(); ++i) {
            QListWidgetItem *it = w.lstOpcoes->item(i);
            // Every option line can be ticked by the user except the " 0 - " lines. " 0 - Sair do
            // Sistema" is still checked from code, and that is enough for it to be saved.
            QVERIFY((it->flags() & Qt::ItemIsUserCheckable) || it->text().startsWith(QLatin1String(" 0 - ")));
            if (it->text() == QStringLiteral("14 - Recepção Paciente/Doador") || it->text() == QStringLiteral(" 0 - Sair do Sistema"))
                it->setCheckState(Qt::Checked);
        }
        // With a name, sector, matching passwords and two options, the save passes: no message,
        // Salvar disabled and Novo enabled again. The options are saved in list order, giving "14
        // |0".
        QTest::keyClick(&w, Qt::Key_F11);
        CHECK_MESSAGES(rec);
        QVERIFY(!w.btnSalvar->isEnabled());
        QVERIFY(w.btnNovo->isEnabled());

        // Reads the saved row on Transacao2, independent of the window's own dataset.
        db::Query q(dm->Transacao2, QStringLiteral("select SENHA, PERMISSAO, SETOR, COLETA, ADMINISTRADOR from USUARIOS where USUARIO = 'MARIA'"));
        q.open();
        QVERIFY(!q.eof());
        QVERIFY(isHashSenha(q.value("SENHA").toString()));
        // The same EmbaralhaTexto call that scrambles text on the way in reads PERMISSAO back as
        // plain text here.
        QCOMPARE(dm->EmbaralhaTexto(q.value("PERMISSAO").toString()), QStringLiteral("14 |0"));
        QCOMPARE(q.value("SETOR").toString(), QStringLiteral("Recepção"));
        // COLETA and ADMINISTRADOR keep their defaults, "N" and 0, since neither box was touched.
        QCOMPARE(q.value("COLETA").toString(), QStringLiteral("N"));
        QCOMPARE(q.value("ADMINISTRADOR").toInt(), 0);
        QVERIFY(autenticaUsuario(*dm, QStringLiteral("MARIA"), QStringLiteral("Segredo9")).ok);

        // open again from the search view: password fields stay empty and saving keeps the hash
        const QString hash = q.value("SENHA").toString();
        // F7 returns to search. Typing part of the name and pressing Enter in the grid opens the
        // matching row on the data page.
        QTest::keyClick(&w, Qt::Key_F7);
        QCOMPARE(w.pages->currentWidget(), w.panLoc);
        QTest::keyClicks(w.edtLocalizar, QStringLiteral("MAR"));
        QTest::keyClick(w.grdUsuarios, Qt::Key_Return);
        QCOMPARE(w.pages->currentWidget(), w.panDados);
        QCOMPARE(w.edtUsuario->text(), QStringLiteral("MARIA"));
        // Password fields come back empty on edit. The save below raises no "Digite uma Senha!"
        // and leaves the stored hash unchanged.
        QVERIFY(w.edtSenha->text().isEmpty() && w.edtConfirmar->text().isEmpty());
        w.chkColeta->click();
        QTest::keyClick(&w, Qt::Key_F11);
        CHECK_MESSAGES(rec);
        // Reopening the same query shows the row as it stands after the save.
        q.open();
        QCOMPARE(q.value("SENHA").toString(), hash);
        QCOMPARE(q.value("COLETA").toString(), QStringLiteral("S"));

        // F12 drops a pending change
        QTest::keyClick(&w, Qt::Key_F7);
        // The search text "MAR" is still in place, so Enter opens the same row again.
        QTest::keyClick(w.grdUsuarios, Qt::Key_Return);
        QVERIFY(!w.btnExcluir->isEnabled()); // the opened row is in edit
        w.chkAdministrador->click();
        // F12 drops the ticked administrator box and returns to search. The row keeps
        // ADMINISTRADOR 0.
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
        // Answering no to the confirmation leaves the row in the table.
        rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), false);
        QTest::keyClick(&w, Qt::Key_F6);
        q.open();
        QVERIFY(!q.eof()); // "No" deletes nothing
        // Answering yes deletes the row and returns to search. The grid refreshes and shows only
        // the default ADMIN user.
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

    // A user opened from the list is in edit at once: closing asks only once something
    // in him was changed, a permission ticked included.
    void usersWindowAsksOnlyForChanges()
    {
        TestEnv env;
        env.startDM();
        MessageRecorder rec;
        // Built on the heap with WA_DeleteOnClose. The QPointer turns null once the window is
        // deleted, which is how a real close is detected.
        auto *w = new TfrmUsuarios;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TfrmUsuarios> aberta(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // With nothing typed in the search, Enter opens the first grid row. That row is in edit at
        // once but has no pending edits.
        QTest::keyClick(w->grdUsuarios, Qt::Key_Return);
        QCOMPARE(w->pages->currentWidget(), w->panDados);
        QVERIFY(w->dados().isEditing());
        QVERIFY(!w->hasPendingEdits());
        QListWidgetItem *opcao = nullptr;
        // Takes the first option line the user can tick.
        for (int i = 0; i < w->lstOpcoes->count() && !opcao; ++i)
            if (w->lstOpcoes->item(i)->flags() & Qt::ItemIsUserCheckable)
                opcao = w->lstOpcoes->item(i);
        QVERIFY(opcao);
        opcao->setCheckState(opcao->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // The first close asks about discarding. The answer no keeps the window open.
        rec.expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
        QTest::mouseClick(w->btnSair, Qt::LeftButton);
        CHECK_MESSAGES(rec);
        QVERIFY(aberta && w->isVisible());
        // Ticking back restores the loaded state. Pending edits are found by comparing with the
        // loaded values, not by noting any touch, so the close goes through without a question.
        opcao->setCheckState(opcao->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        QTest::mouseClick(w->btnSair, Qt::LeftButton); // as it was: no question
        // Deferred deletion needs the event loop, so the pointer is polled until it clears.
        QTRY_VERIFY(!aberta);
        CHECK_MESSAGES(rec);
    }

    // The grid lists only users marked COLETA "S", so ADMIN is left out. The form refuses to close
    // without a confirmed user and refuses a wrong password. With the right password it stores the
    // user's key and the Intercorrência choice in the data module and hides.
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
        // CodUsuarioColeta stays 0 after a wrong password.
        QCOMPARE(dm->CodUsuarioColeta, 0);
        QVERIFY(w.isVisible());
        w.edtSenha->setText(QStringLiteral("coleta1"));
        w.chkIntercorrencia->setChecked(true);
        // No grid row is picked, so the single listed user is the current one.
        w.btnLoginClick();
        QCOMPARE(dm->CodUsuarioColeta, cod);
        QVERIFY(dm->IntercorrenciaSemDoacao);
        QVERIFY(!w.isVisible());
        CHECK_MESSAGES(rec);
    }

    // After a wrong password the password is selected: typing again replaces it.
    void wrongPasswordIsSelectedForRetyping()
    {
        TestEnv env;
        env.startDM();
        MessageRecorder rec;
        TfrmAcesso login;
        login.show();
        // The window is activated and the test waits for it, because focus moves and key clicks
        // need an active window.
        login.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        login.edtUsuario->setFocus();
        QTest::keyClicks(login.edtUsuario, QStringLiteral("admin"));
        // Enter in the name field moves focus to the password field instead of logging in.
        QTest::keyClick(login.edtUsuario, Qt::Key_Return);
        QCOMPARE(login.focusWidget(), static_cast<QWidget *>(login.edtSenha));
        QTest::keyClicks(login.edtSenha, QStringLiteral("errada"));
        rec.expect(MsgKind::Aviso, kMsgLoginInvalido);
        // After a failed try, focus stays on the password and its text is selected, so the
        // keyClicks below replace "errada" rather than append to it.
        QTest::keyClick(login.edtSenha, Qt::Key_Return);
        CHECK_MESSAGES(rec);
        QCOMPARE(login.focusWidget(), static_cast<QWidget *>(login.edtSenha));
        QCOMPARE(login.edtSenha->selectedText(), QStringLiteral("errada"));
        QCOMPARE(login.edtUsuario->text(), QStringLiteral("ADMIN"));
        QTest::keyClicks(login.edtSenha, QStringLiteral("admin"));
        QCOMPARE(login.edtSenha->text(), QStringLiteral("admin"));
        QTest::keyClick(login.edtSenha, Qt::Key_Return);
        CHECK_MESSAGES(rec);
        QVERIFY(login.logado());
    }

    // The time a login takes does not tell whether the user exists or how his
    // password is kept: each answer costs one hash verification.
    void loginTimeTellsNothingAboutTheUser()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        criaUsuario(*dm, QStringLiteral("ANTIGO"), dm->EmbaralhaTexto(QStringLiteral("Velha1")),
                    dm->EmbaralhaTexto(QStringLiteral("1")));
        // the dummy hash costs what a real one does
        QCOMPARE(hashFicticio().section(QLatin1Char('$'), 0, 3), hashSenha(QStringLiteral("x")).section(QLatin1Char('$'), 0, 3));
        // The dummy rejects even an empty password, so it can never let a login through.
        QCOMPARE(verificaSenha(hashFicticio(), QString(), {}), ResultadoSenha::Invalida);
        // Keeps the fastest of three tries to reduce scheduler noise. It returns -1 if any try
        // succeeds, which the check after the three timings catches.
        auto tempo = [&](const char *usuario, const char *senha) {
            qint64 melhor = std::numeric_limits<qint64>::max();
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer t;
                t.start();
                const bool ok = autenticaUsuario(*dm, QString::fromLatin1(usuario), QString::fromLatin1(senha)).ok;
                melhor = std::min(melhor, t.nsecsElapsed());
                if (ok)
                    return qint64(-1);
            }
            return melhor;
        };
        const qint64 errada = tempo("ADMIN", "errada");
        const qint64 ninguem = tempo("NINGUEM", "errada");
        const qint64 antiga = tempo("ANTIGO", "errada");
        QVERIFY(errada > 0 && ninguem > 0 && antiga > 0);
        const QString tempos = QStringLiteral("wrong password %1 ms, unknown user %2 ms, old form %3 ms")
                                   .arg(errada / 1e6).arg(ninguem / 1e6).arg(antiga / 1e6);
        // The unknown-user and old-form paths must take more than a third of the wrong-password
        // time. If a wrong password takes 60 ms, each must exceed 20 ms. The margin tolerates
        // noise but fails a path that skips the hash check.
        QVERIFY2(ninguem * 3 > errada, qPrintable(tempos));
        QVERIFY2(antiga * 3 > errada, qPrintable(tempos));
    }

    // The database that could not be opened at start-up is told in Portuguese at login.
    void unreachableDatabaseIsToldInPortuguese()
    {
        TestEnv env;
        // Points the ini at a database file that does not exist in the test directory.
        env.writeIni(QStringLiteral("[BancodeDados]\nCaminho=%1/nao-existe.fdb\n").arg(env.dir));
        MessageRecorder rec;
        rec.expect(MsgKind::Alerta, kMsgErroAbrirBanco);
        TDM dm;
        // The global DM must point at this local module while the login runs. It is reset at the
        // end because dm is destroyed when the test returns.
        DM = &dm;
        // startUp still returns true when the database cannot be opened. It reports
        // kMsgErroAbrirBanco and leaves the module unconnected.
        QVERIFY(dm.startUp(env.iniPath));
        QVERIFY(!dm.connected());
        TfrmAcesso login;
        login.show();
        login.edtUsuario->setText(QStringLiteral("ADMIN"));
        login.edtSenha->setText(QStringLiteral("admin"));
        // The login shows the access-error prefix, "\r" and kMsgSemConexao. No driver text in
        // English may reach the message.
        rec.expect(MsgKind::Alerta, QStringLiteral("Erro ao acessar o banco de dados!\rErro: ") + kMsgSemConexao);
        login.btnAcessar->click();
        CHECK_MESSAGES(rec);
        QVERIFY(!rec.lastText().contains(QLatin1String("Database")));
        QVERIFY(login.isVisible());
        // A database error does not count as a failed login, so it cannot add to the three that
        // end the program.
        QCOMPARE(login.falhas(), 0);
        DM = nullptr;
    }

    // "Mudar de Usuário" closes the previous user's windows before the new login,
    // asking first when one of them holds changes not saved.
    void changeOfUserClosesThePreviousUsersWindows()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        criaUsuario(*dm, QStringLiteral("RECEPCAO"), hashSenha(QStringLiteral("abc")),
                    dm->EmbaralhaTexto(QStringLiteral("14 |0")));
        // TfrmUsuarios is registered through its class. "TesteJanela" uses a factory that builds a
        // plain top-level widget owned by the main window, so both kinds of window are closed on a
        // change of user.
        registerWindow<TfrmUsuarios>(QStringLiteral("TfrmUsuarios"));
        registerWindow(QStringLiteral("TesteJanela"), [](QWidget *owner, const MenuCommand &) {
            auto *j = new QWidget(owner, Qt::Window);
            j->setObjectName(QStringLiteral("TesteJanela"));
            return j;
        });
        const QString pergunta = kMsgDescartarAlteracoes;
        // Names of visible top-level windows other than the main menu, sorted so the comparison
        // does not depend on creation order.
        auto abertas = [] {
            QStringList out;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && !w->inherits("TfrmMenuPrincipal"))
                    out << w->objectName();
            out.sort();
            return out;
        };
        auto usuarios = [&] {
            db::Query q(dm->Transacao2, QStringLiteral("select count(*) from USUARIOS"));
            q.open();
            return q.value(0).toInt();
        };
        TfrmMenuPrincipal w(false);
        w.show();
        MessageRecorder rec;
        responderLogin(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        QVERIFY(w.mostraLogin());
        auto *u = qobject_cast<TfrmUsuarios *>(openWindow(QStringLiteral("TfrmUsuarios"), &w, OpenMode::Show));
        QVERIFY(u);
        QVERIFY(openWindow(QStringLiteral("TesteJanela"), &w, OpenMode::Show));
        QCOMPARE(abertas(), (QStringList{QStringLiteral("TesteJanela"), QStringLiteral("TfrmUsuarios")}));
        // F5 and typing start a new, unsaved user in the data module's qrUsuarios, the pending
        // change that makes the change of user ask.
        QTest::keyClick(u, Qt::Key_F5); // a new user being typed
        QTest::keyClicks(u->edtUsuario, QStringLiteral("novato"));
        QVERIFY(dm->qrUsuarios.isEditing());
        const int antes = usuarios();
        QAction *mudar = w.comando(QStringLiteral("Mudar de Usuário"));
        QVERIFY(mudar && mudar->isEnabled());

        // "No" keeps the windows and the user: no login is asked
        bool loginIndevido = false;
        // Catches a login window that should not appear after "No". It fills in ADMIN so the modal
        // loop ends instead of hanging the test.
        QTimer::singleShot(0, [&] {
            if (auto *l = qobject_cast<TfrmAcesso *>(QApplication::activeModalWidget())) {
                loginIndevido = true;
                l->edtUsuario->setText(QStringLiteral("ADMIN"));
                l->edtSenha->setText(QStringLiteral("admin"));
                l->btnAcessar->click();
            }
        });
        rec.expect(MsgKind::Confirma, pergunta, false);
        mudar->trigger();
        // The queued check must run even when no modal loop was entered, so events are processed
        // by hand.
        QCoreApplication::processEvents();
        CHECK_MESSAGES(rec);
        QVERIFY(!loginIndevido);
        QCOMPARE(abertas(), (QStringList{QStringLiteral("TesteJanela"), QStringLiteral("TfrmUsuarios")}));
        // After "No" the same window stays registered with its typed name, and ADMIN stays logged
        // in.
        QCOMPARE(windowSlot(QStringLiteral("TfrmUsuarios")), u);
        QVERIFY(dm->qrUsuarios.isEditing());
        QCOMPARE(u->edtUsuario->text(), QStringLiteral("NOVATO"));
        QCOMPARE(w.lblUsuario->text(), QStringLiteral("ADMIN"));

        // "Yes": the changes are dropped, the windows are gone, then the new login
        rec.expect(MsgKind::Confirma, pergunta, true);
        // For "Yes" the login answer is queued before the trigger. The login opens only after the
        // windows are gone and the change is dropped.
        responderLogin(QStringLiteral("RECEPCAO"), QStringLiteral("abc"));
        mudar->trigger();
        CHECK_MESSAGES(rec);
        QVERIFY(abertas().isEmpty());
        QVERIFY(!windowSlot(QStringLiteral("TfrmUsuarios")));
        QVERIFY(!windowSlot(QStringLiteral("TesteJanela")));
        QVERIFY(!dm->qrUsuarios.isEditing());
        // The row count is unchanged, so the discarded new user was never written.
        QCOMPARE(usuarios(), antes); // nothing of the dropped change was written
        QCOMPARE(w.lblUsuario->text(), QStringLiteral("RECEPCAO"));
        // RECEPCAO holds only tags 14 and 0, so the users command is disabled.
        QVERIFY(!w.comando(QStringLiteral("Usuário"))->isEnabled());

        // nothing pending: the windows close without a question
        QVERIFY(openWindow(QStringLiteral("TesteJanela"), &w, OpenMode::Show));
        responderLogin(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        mudar->trigger();
        CHECK_MESSAGES(rec);
        QVERIFY(abertas().isEmpty());
        QVERIFY(!windowSlot(QStringLiteral("TesteJanela")));
        QCOMPARE(w.lblUsuario->text(), QStringLiteral("ADMIN"));
    }

    // A collection user whose password is still kept in the old scrambled form gets a hash
    // the first time it is confirmed, as the login does.
    void collectionUserOldPasswordBecomesAHash()
    {
        // Like oldScrambledPasswordBecomesAHash, but the first confirmation goes through the
        // collection window. It reads the row on Transacao3.
        TestEnv env;
        TDM *dm = env.startDM();
        const int cod = criaUsuario(*dm, QStringLiteral("COLETOR"), dm->EmbaralhaTexto(QStringLiteral("Velha1")),
                                    dm->EmbaralhaTexto(QStringLiteral("16")), QStringLiteral("Coleta"),
                                    QStringLiteral("S"));
        auto senhaGuardada = [&] {
            db::Query q(dm->Transacao3, QStringLiteral("select SENHA from USUARIOS where CODUSUARIO = :c"));
            q.bind("c", cod).open();
            return q.value(0).toString();
        };
        MessageRecorder rec;
        {
            // The inner block destroys this window before the stored value is checked.
            TfrmUsuario_Coleta w;
            w.show();
            w.edtSenha->setText(QStringLiteral("Velha1"));
            w.btnLoginClick();
            QCOMPARE(dm->CodUsuarioColeta, cod);
            QVERIFY(!w.isVisible());
        }
        QVERIFY(isHashSenha(senhaGuardada()));
        QCOMPARE(verificaSenha(senhaGuardada(), QStringLiteral("Velha1"), {}), ResultadoSenha::Valida);
        // the scrambled text itself no longer opens it
        TfrmUsuario_Coleta w;
        w.show();
        rec.expect(MsgKind::Alerta, QStringLiteral("Senha invalida para usuário"));
        // The scrambled string typed as a password is refused and CodUsuarioColeta stays 0. The
        // plain password still works against the new hash.
        w.edtSenha->setText(dm->EmbaralhaTexto(QStringLiteral("Velha1")));
        w.btnLoginClick();
        QCOMPARE(dm->CodUsuarioColeta, 0);
        w.edtSenha->setText(QStringLiteral("Velha1"));
        w.btnLoginClick();
        QCOMPARE(dm->CodUsuarioColeta, cod);
        CHECK_MESSAGES(rec);
    }

    // The registry keeps at most one window per registered name. A second open returns the same
    // window, and the slot clears once that window is deleted.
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
        // Closing leads to a deferred delete. Posting those events runs it, and only then is the
        // slot empty.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!windowSlot(QStringLiteral("TfrmUsuarios")));
        // A name never registered gives null, with the mode left at its default.
        QVERIFY(!openWindow(QStringLiteral("TfrmNaoExiste"), &owner)); // not built yet: nothing happens
    }
};

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot. The moc include
// is required because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestAcesso)
#include "tst_acesso.moc"
