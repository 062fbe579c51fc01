// The window framework every working window stands on: the write guard, the
// database-error texts, function keys, the question before pending edits are
// dropped, and where a window opens.
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/WindowBase.h"
#include "db/Dataset.h"
#include "db/Query.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {
int countRows(const QString &descricao)
{
    db::Query q(DM->Transacao2, QStringLiteral("select count(*) from CORDAPELE where DESCRICAO = :d"));
    q.setParam(QStringLiteral("d"), descricao);
    q.open();
    const int n = q.value(0).toInt();
    q.close();
    DM->Transacao2.commitRetaining();
    return n;
}

void insertCor(const QString &descricao)
{
    db::Query q(DM->Transacao1,
                QStringLiteral("insert into CORDAPELE (CONTROLE, DESCRICAO) values (gen_id(CORDAPELE, 1), :d)"));
    q.setParam(QStringLiteral("d"), descricao);
    q.exec();
}
} // namespace

class TestFramework : public QObject {
    Q_OBJECT
private slots:
    void guardRollsBackWhatAFailedWriteDid()
    {
        TestEnv env;
        env.startDM();
        MessageRecorder rec;
        rec.expect(MsgKind::Alerta, QStringLiteral("Erro ao Gravar no banco de dados!"));
        const bool ok = guardedWrite(DM->Transacao1, QStringLiteral("Erro ao Gravar no banco de dados!"), [] {
            insertCor(QStringLiteral("COR GUARDADA"));
            throw db::DbError(QStringLiteral("falhou depois do insert"));
        });
        QVERIFY(!ok);
        CHECK_MESSAGES(rec);
        QCOMPARE(countRows(QStringLiteral("COR GUARDADA")), 0);
        // the transaction stays usable and a clean write commits
        QVERIFY(guardedWrite(DM->Transacao1, QString(), [] { insertCor(QStringLiteral("COR GRAVADA")); }));
        QCOMPARE(countRows(QStringLiteral("COR GRAVADA")), 1);
        // an Abort rolls back without a box
        QVERIFY(!guardedWrite(DM->Transacao1, QString(), [] {
            insertCor(QStringLiteral("COR ABORTADA"));
            throw db::Abort();
        }));
        QCOMPARE(countRows(QStringLiteral("COR ABORTADA")), 0);
        CHECK_MESSAGES(rec);
    }

    void guardLeftWithoutCommitRollsBack()
    {
        TestEnv env;
        env.startDM();
        {
            db::WriteGuard g(DM->Transacao1);
            insertCor(QStringLiteral("SEM COMMIT"));
        }
        QCOMPARE(countRows(QStringLiteral("SEM COMMIT")), 0);
    }

    void errorTexts_data()
    {
        QTest::addColumn<QList<long>>("codes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("expected");
        const QString janela = QStringLiteral("Erro ao Gravar no banco de dados!");
        QTest::newRow("update conflict") << QList<long>{335544451L} << int(WriteKind::Save) << false << kMsgOutraEstacao;
        QTest::newRow("lock conflict") << QList<long>{335544345L} << int(WriteKind::Delete) << false << kMsgOutraEstacao;
        QTest::newRow("deadlock") << QList<long>{335544336L} << int(WriteKind::Save) << false << kMsgOutraEstacao;
        QTest::newRow("stale row") << QList<long>{db::DbError::kStaleRow} << int(WriteKind::Save) << true << kMsgOutraEstacao;
        QTest::newRow("fk on delete") << QList<long>{335544466L} << int(WriteKind::Delete) << false << kMsgRegistroEmUso;
        QTest::newRow("fk on save") << QList<long>{335544466L} << int(WriteKind::Save) << false << kMsgValorInexistente;
        QTest::newRow("unique") << QList<long>{335544665L} << int(WriteKind::Save) << false << kMsgRegistroDuplicado;
        QTest::newRow("no dup index") << QList<long>{335544349L} << int(WriteKind::Save) << false << kMsgRegistroDuplicado;
        QTest::newRow("network") << QList<long>{335544721L} << int(WriteKind::Save) << false << kMsgSemConexao;
        QTest::newRow("other, plain") << QList<long>{335544321L} << int(WriteKind::Save) << false << janela;
        QTest::newRow("other, with detail") << QList<long>{335544321L} << int(WriteKind::Save) << true
                                            << janela + QStringLiteral("\rErro: Falha no banco de dados (código 335544321).");
        QTest::newRow("own text for the user") << QList<long>{db::DbError::kMensagem} << int(WriteKind::Save) << false
                                               << QStringLiteral("texto do banco");
    }
    void errorTexts()
    {
        QFETCH(QList<long>, codes);
        QFETCH(int, kind);
        QFETCH(bool, detail);
        QFETCH(QString, expected);
        const db::DbError e(QStringLiteral("texto do banco"), codes);
        QCOMPARE(dbErrorMessage(e, QStringLiteral("Erro ao Gravar no banco de dados!"), WriteKind(kind), detail),
                 expected);
    }

    void staleRowFromADatasetReadsAsAnotherWorkstation()
    {
        TestEnv env;
        env.startDM();
        insertCor(QStringLiteral("VAI SUMIR"));
        DM->Transacao1.commitRetaining();
        db::Dataset ds(DM->Transacao1);
        ds.setSelectSql(QStringLiteral("select CONTROLE, DESCRICAO from CORDAPELE where DESCRICAO = 'VAI SUMIR'"));
        ds.setTable(QStringLiteral("CORDAPELE"), {QStringLiteral("CONTROLE")});
        ds.open();
        QVERIFY(!ds.isEmpty());
        {   // another workstation removes the row meanwhile
            db::Query q(DM->Transacao2, QStringLiteral("delete from CORDAPELE where DESCRICAO = 'VAI SUMIR'"));
            q.exec();
            DM->Transacao2.commitRetaining();
        }
        MessageRecorder rec;
        rec.expect(MsgKind::Alerta, kMsgOutraEstacao);
        QVERIFY(!guardedWrite(DM->Transacao1, QStringLiteral("Erro ao Gravar no banco de dados!"), [&] {
            ds.edit();
            ds.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("ALTERADA"));
            ds.post();
        }));
        CHECK_MESSAGES(rec);
    }

    void functionKeysRunOnlyEnabledShownButtons()
    {
        WindowBase w;
        auto *lay = new QVBoxLayout(&w);
        auto *edit = new QLineEdit(&w);
        auto *a = new QPushButton(QStringLiteral("F5 - Incluir"), &w);
        auto *b = new QPushButton(QStringLiteral("F5 - Outro"), &w);
        lay->addWidget(edit);
        lay->addWidget(a);
        lay->addWidget(b);
        int na = 0, nb = 0;
        QObject::connect(a, &QPushButton::clicked, [&] { ++na; });
        QObject::connect(b, &QPushButton::clicked, [&] { ++nb; });
        w.bindKey(Qt::Key_F5, a);
        w.bindKey(Qt::Key_F5, b);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F5);
        QCOMPARE(na, 1);
        QCOMPARE(nb, 0);
        a->setEnabled(false);
        QTest::keyClick(edit, Qt::Key_F5);
        QCOMPARE(na, 1);
        QCOMPARE(nb, 1);
        b->hide();
        QTest::keyClick(edit, Qt::Key_F5);
        QCOMPARE(na + nb, 2);
    }

    // A key goes to the window it is typed into, even while another window binding the
    // same key is the active one; a key whose button is shown but disabled does nothing,
    // not even what the field would do with it (F4 opens a drop-down's list).
    void functionKeysStayInTheirWindow()
    {
        WindowBase a, b;
        auto monta = [](WindowBase &w, int &cliques) {
            auto *lay = new QVBoxLayout(&w);
            auto *edit = new QLineEdit(&w);
            auto *combo = new QComboBox(&w);
            combo->addItems({QStringLiteral("A"), QStringLiteral("B")});
            auto *f5 = new QPushButton(QStringLiteral("F5 - Incluir"), &w);
            auto *f4 = new QPushButton(QStringLiteral("F4 - Outro"), &w);
            f4->setEnabled(false);
            for (QWidget *x : {static_cast<QWidget *>(edit), static_cast<QWidget *>(combo),
                               static_cast<QWidget *>(f5), static_cast<QWidget *>(f4)})
                lay->addWidget(x);
            QObject::connect(f5, &QPushButton::clicked, [&cliques] { ++cliques; });
            w.bindKey(Qt::Key_F5, f5);
            w.bindKey(Qt::Key_F4, f4);
            return std::make_pair(edit, combo);
        };
        int na = 0, nb = 0;
        const auto [editA, comboA] = monta(a, na);
        const auto [editB, comboB] = monta(b, nb);
        b.show();
        a.show();
        a.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&a));
        editA->setFocus();
        QTest::keyClick(editB, Qt::Key_F5);
        QCOMPARE(nb, 1);
        QCOMPARE(na, 0);
        QTest::keyClick(editA, Qt::Key_F5);
        QCOMPARE(na, 1);
        QCOMPARE(nb, 1);
        comboA->setFocus();
        QTest::keyClick(comboA, Qt::Key_F4);
        QCOMPARE(comboA->view()->isVisible(), false);
        Q_UNUSED(comboB);
    }

    // The real question boxes: Enter alone gives the default answer, "Sim" for an ordinary
    // question and "Não" for a risky one; the text's "\r" breaks the line.
    void enterAnswersTheDefault_data()
    {
        QTest::addColumn<bool>("padraoNao");
        QTest::addColumn<bool>("resposta");
        QTest::newRow("msgConfirma") << false << true;
        QTest::newRow("msgConfirmaNao") << true << false;
    }
    void enterAnswersTheDefault()
    {
        QFETCH(bool, padraoNao);
        QString texto;
        QTimer espera;
        espera.setInterval(20);
        QObject::connect(&espera, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            espera.stop();
            texto = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        espera.start();
        const QString pergunta = QStringLiteral("Atenção!\rConfirma?");
        const bool r = padraoNao ? msgConfirmaNao(pergunta) : msgConfirma(pergunta);
        QTEST(r, "resposta");
        QCOMPARE(texto, QStringLiteral("Atenção!\nConfirma?"));
    }

    void closingWithPendingEditAsks()
    {
        TestEnv env;
        env.startDM();
        MessageRecorder rec;
        auto *w = new WindowBase;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<WindowBase> alive(w);
        db::Dataset ds(DM->Transacao1);
        ds.setSelectSql(QStringLiteral("select CONTROLE, DESCRICAO from CORDAPELE"));
        ds.setTable(QStringLiteral("CORDAPELE"), {QStringLiteral("CONTROLE")});
        ds.setKeyGenerator(QStringLiteral("CONTROLE"), QStringLiteral("CORDAPELE"));
        ds.open();
        w->watchDataset(&ds);
        w->show();
        // nothing pending: closes without a question
        ds.append();
        ds.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("NAO GRAVADA"));
        rec.expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
        QVERIFY(!w->close());
        QVERIFY(alive);
        QVERIFY(ds.isEditing());
        rec.expect(MsgKind::Confirma, kMsgDescartarAlteracoes, true);
        QVERIFY(w->close());
        QTRY_VERIFY(!alive);
        QVERIFY(!ds.isEditing());
        CHECK_MESSAGES(rec);
        QCOMPARE(countRows(QStringLiteral("NAO GRAVADA")), 0);

        WindowBase limpa;
        limpa.watchDataset(&ds);
        limpa.show();
        QVERIFY(limpa.close());
        QCOMPARE(rec.shown().size(), 2);
    }

    void placement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QRect>("expected");
        const QRect laptop(0, 0, 1366, 728);   // 1366 x 768 less a 40-pixel panel
        QTest::newRow("centred over the main window")
            << QSize(400, 300) << laptop << QRect(100, 50, 800, 520) << QRect(300, 160, 400, 300);
        QTest::newRow("main window near the edge: pulled inside")
            << QSize(800, 600) << laptop << QRect(900, 400, 784, 520) << QRect(566, 128, 800, 600);
        QTest::newRow("taller than the screen: shrunk to fit")
            << QSize(1000, 900) << laptop << QRect(0, 0, 784, 520) << QRect(0, 0, 1000, 728);
        QTest::newRow("no main window: centred on the screen")
            << QSize(600, 400) << laptop << QRect() << QRect(383, 164, 600, 400);
        QTest::newRow("second screen to the right")
            << QSize(600, 400) << QRect(1366, 0, 1920, 1040) << QRect(1300, 0, 200, 200)
            << QRect(1366, 0, 600, 400);
    }
    void placement()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QRect, over);
        QFETCH(QRect, expected);
        const QRect r = placeInside(size, available, over);
        QCOMPARE(r, expected);
        QVERIFY(available.contains(r));
    }
};

QTEST_MAIN(TestFramework)
#include "tst_framework.moc"
