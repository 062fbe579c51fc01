// The audit trail the database keeps: status changes of a donation and situation changes
// of its units, written from two connections, each recorded with the user and window
// its connection declared; nothing recorded for a change rolled back or for other
// columns; units deleted by undoing a fractionation recorded with their product; the
// trail cannot be edited; the trail window shows and prints a bag's trail for a user
// holding only its command.
#include "support/Helpers.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "Registro.h"
#include "core/Acesso.h"
#include "core/ContextoAuditoria.h"
#include "core/GuardedWrite.h"
#include "core/MenuPrincipal.h"
#include "core/WindowBase.h"
#include "db/Query.h"
#include "reportengine/ReportPreview.h"
#include "reports/RegrasADMDoacoes.h"
#include "utilities/Auditoria.h"
#include "utilities/TrilhaAuditoria.h"
#include "support/Impressos.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

using namespace aux;

namespace {

// One AUDITORIA row as read back, with its text columns trimmed; codUsuario and codEstoque read 0
// when the row has no value (toInt of a null), which the tests use to mean "no declared user" and
// "not a unit".
struct LinhaAuditoria {
    QString tabela, campo, anterior, novo, usuario, janela;
    int codUsuario = 0, codEstoque = 0;
    qint64 conexao = 0;
    QDateTime quando;
};

// Reads every trail row of one donation in insertion order (ID_AUDITORIA) through Transacao2, the
// connection the tests use for reading. It commits retaining at the end, and tests call it again
// and compare sizes (e.g. antes, then antes + 1), so each call has to pick up rows written since
// the previous one.
QList<LinhaAuditoria> auditoria(int codDoacao)
{
    db::Query q(DM->Transacao2, QStringLiteral(
        "select TABELA, CAMPO, VALOR_ANTERIOR, VALOR_NOVO, USUARIO, JANELA, CODUSUARIO, CODESTOQUE, CONEXAO, DATAHORA "
        "from AUDITORIA where CODDOACAO = :x order by ID_AUDITORIA"));
    QList<LinhaAuditoria> out;
    for (q.bind(QStringLiteral("x"), codDoacao).open(); !q.eof(); q.next()) {
        LinhaAuditoria l;
        l.tabela = q.value(0).toString().trimmed();
        l.campo = q.value(1).toString().trimmed();
        l.anterior = q.value(2).toString().trimmed();
        l.novo = q.value(3).toString().trimmed();
        l.usuario = q.value(4).toString().trimmed();
        l.janela = q.value(5).toString().trimmed();
        l.codUsuario = q.value(6).toInt();
        l.codEstoque = q.value(7).toInt();
        l.conexao = q.value(8).toLongLong();
        l.quando = q.value(9).toDateTime();
        out << l;
    }
    q.close();
    DM->Transacao2.commitRetaining();
    return out;
}

// Joins the six text fields with '|' and leaves out codes, connection and time, so whole rows
// compare as strings; an empty window still leaves its separator, e.g.
// "ESTOQUE|SITUACAO||Pendente|SYSDBA|".
QString texto(const LinhaAuditoria &l)
{
    return QStringList {l.tabela, l.campo, l.anterior, l.novo, l.usuario, l.janela}.join(QLatin1Char('|'));
}

// Inserts a unit of the donation in situation 'Pendente' with a key taken from the CODESTOQUE
// generator, product 2 unless given. The insert itself leaves a trail line with an empty previous
// value, so every test that uses it gets one extra row.
int unidade(int codDoacao, int codProduto = 2)
{
    const int cod = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
    exec(QStringLiteral("insert into Estoque (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO) values (:c, :d, :p, 'Pendente')"),
         {{QStringLiteral("c"), cod}, {QStringLiteral("d"), codDoacao}, {QStringLiteral("p"), codProduto}});
    return cod;
}

// A window of the framework the writes are made from.
class TfrmTesteAuditoria : public WindowBase {
    Q_OBJECT
public:
    // Its class name is what the trail shows as JANELA for writes made while it is open, as in
    // "ADMIN|TfrmTesteAuditoria".
    TfrmTesteAuditoria() { resize(200, 100); }
};

} // namespace

class TestAuditoria : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test, each of which starts its own database through TestEnv.
    void initTestCase() { registraJanelas(); }

    // Writes from the program's own connection and from a second one, then checks that the trail
    // lines, in order, carry the right user, window, unit, connection and time.
    void statusChangesFromTwoConnectionsAreRecorded()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        const int doador = criaPessoa();
        const int doacao = criaDoacao(doador, {.sTriagem = QStringLiteral("L"), .nBolsa = 100500});
        const int produto = unidade(doacao); // created before anyone logged in
        const int joao = criaUsuario(QStringLiteral("JOÃO ÇÉLIO"), QStringLiteral("abc"), QStringLiteral("18"),
                                     QStringLiteral("Fracionamento"));

        // workstation 1: the program itself, logged in, writing from a window
        QVERIFY(autenticaUsuario(*dm, QStringLiteral("ADMIN"), QStringLiteral("admin")).ok);
        TfrmTesteAuditoria janela;
        janela.show();
        MessageRecorder rec;
        // QCOMPARE inside the lambda fails the test but only returns from the lambda;
        // guardedWrite's result is checked separately.
        QVERIFY(guardedWrite(dm->Transacao1, QStringLiteral("falhou"), [&] {
            // The SCOLETA = 'AG' condition makes rowsAffected 1 prove that a new donation starts
            // collection at 'AG', the previous value expected in the trail.
            db::Query q(dm->Transacao1, QStringLiteral("update Doacoes set SCOLETA = 'L' where CONTROLE = :c and SCOLETA = 'AG'"));
            q.bind(QStringLiteral("c"), doacao).exec();
            QCOMPARE(q.rowsAffected(), 1);
        }));
        CHECK_MESSAGES(rec);

        // workstation 2: another connection, another user and window
        db::Database outra(QStringLiteral("Outra"));
        // Same database file and credentials as the program, but a connection of its own, so its
        // lines must show a different CONEXAO (checked below).
        outra.connect({env.dbPath, dm->config.usuarioBanco, dm->config.senhaBanco});
        {
            // The user and window are declared on this transaction and must label every write made
            // through it, including those after the commit.
            db::Transaction tr(outra, QStringLiteral("T"));
            declaraUsuario(tr, joao, QStringLiteral("JOÃO ÇÉLIO")); // kept as written, accents and all
            declaraJanela(tr, QStringLiteral("TfrmLiberacao2"));
            db::Query e(tr, QStringLiteral("update Estoque set SITUACAO = 'Liberada' where CODESTOQUE = :c and SITUACAO = 'Pendente'"));
            e.bind(QStringLiteral("c"), produto).exec();
            // Three audited columns change from 'AG' in one statement, giving three lines in
            // STIPAGEM, SSOROLOGIA, STATUS order after the unit's line, which was updated first.
            db::Query d(tr, QStringLiteral("update Doacoes set STIPAGEM = 'L', SSOROLOGIA = 'IP', STATUS = 'IP' where CONTROLE = :c"));
            d.bind(QStringLiteral("c"), doacao).exec();
            tr.commit();
            // rolled back: nothing stays in the trail
            db::Query r(tr, QStringLiteral("update Doacoes set SFRACIONAMENTO = 'L' where CONTROLE = :c"));
            r.bind(QStringLiteral("c"), doacao).exec();
            tr.rollback();
            // another column, or a status written with its own value: no line
            db::Query o(tr, QStringLiteral("update Doacoes set COLVOLUME = 450, STIPAGEM = 'L' where CONTROLE = :c"));
            o.bind(QStringLiteral("c"), doacao).exec();
            tr.commit();
        }
        outra.disconnect();

        const QList<LinhaAuditoria> linhas = auditoria(doacao);
        QStringList vistas;
        for (const LinhaAuditoria &l : linhas)
            vistas << texto(l);
        // The first line is the unit's insert, made before login: the database user SYSDBA and no
        // window. The rest follow in the order they were committed.
        const QStringList esperadas = {
            "ESTOQUE|SITUACAO||Pendente|SYSDBA|",
            "DOACOES|SCOLETA|AG|L|ADMIN|TfrmTesteAuditoria",
            "ESTOQUE|SITUACAO|Pendente|Liberada|JOÃO ÇÉLIO|TfrmLiberacao2",
            "DOACOES|STIPAGEM|AG|L|JOÃO ÇÉLIO|TfrmLiberacao2",
            "DOACOES|SSOROLOGIA|AG|IP|JOÃO ÇÉLIO|TfrmLiberacao2",
            "DOACOES|STATUS|AG|IP|JOÃO ÇÉLIO|TfrmLiberacao2",
        };
        QCOMPARE(vistas, esperadas);
        // Only the user name is known for that first line; the user code stays 0.
        QCOMPARE(linhas[0].codUsuario, 0); // nobody declared: the database user only
        // The program's line carries the code of the logged-in user, not only its name.
        QCOMPARE(linhas[1].codUsuario, dm->CodUsuarioLogado);
        QCOMPARE(linhas[2].codUsuario, joao);
        QCOMPARE(linhas[2].codEstoque, produto);
        // A line for Doacoes names no unit.
        QCOMPARE(linhas[1].codEstoque, 0);
        QVERIFY(linhas[1].conexao != linhas[2].conexao);
        // The insert before login and ADMIN's update share the program's connection, while João's
        // lines came from "Outra".
        QCOMPARE(linhas[0].conexao, linhas[1].conexao);
        // DATAHORA is checked against the server clock with 300 seconds of slack, so a wrong time
        // source or time zone fails here.
        const QDateTime agora = dm->DataHoraServidor();
        for (const LinhaAuditoria &l : linhas)
            QVERIFY2(qAbs(l.quando.secsTo(agora)) < 300, qPrintable(l.quando.toString()));
    }

    // Undoing a fractionation deletes the donation's units: each one leaves its last
    // situation, "Excluída", the user and the window in the trail, and keeps its product
    // named there though the unit is gone. A refused undo leaves nothing.
    void unitsDeletedByAnUndoAreRecorded()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        // The donation is marked as fractionated, which the undo below needs; each unit gets a
        // different product to check products later.
        const int doacao = criaDoacao(criaPessoa(), {.sTriagem = QStringLiteral("L"), .sColeta = QStringLiteral("L"),
                                                     .sTipagem = QStringLiteral("L"),
                                                     .sFracionamento = QStringLiteral("L"), .nBolsa = 100800});
        const int pendente = unidade(doacao, 2);
        const int liberada = unidade(doacao, 4);
        // A second situation, so the trail must keep each unit's own last situation before
        // "Excluída".
        exec(QStringLiteral("update Estoque set SITUACAO = 'Liberada' where CODESTOQUE = :c"), {{QStringLiteral("c"), liberada}});
        QVERIFY(autenticaUsuario(*dm, QStringLiteral("ADMIN"), QStringLiteral("admin")).ok);
        TfrmTesteAuditoria janela;
        janela.show();
        // Returns false if the donation's state can't be read or if guardedWrite reports a
        // failure; messages are all allowed because the refused undo shows one.
        auto desfaz = [&] {
            MessageRecorder rec;
            rec.allowAny();
            const std::optional<EstadoDoacao> visto = LeEstadoDoacao(dm->Transacao1, doacao);
            return visto && guardedWrite(dm->Transacao1, QStringLiteral("falhou"), [&] {
                DesfazPasso(dm->Transacao1, Desfazer::Fracionamento, doacao, *visto);
            });
        };

        // a unit already out of the bank: the undo is refused, the units and the trail stay
        const int usada = unidade(doacao, 3);
        // A 'Utilizado' unit makes DesfazPasso refuse the undo, and nothing of the attempt may
        // reach the trail.
        exec(QStringLiteral("update Estoque set SITUACAO = 'Utilizado' where CODESTOQUE = :c"), {{QStringLiteral("c"), usada}});
        const int antes = auditoria(doacao).size();
        QVERIFY(!desfaz());
        QCOMPARE(auditoria(doacao).size(), antes);
        // Removing the blocking unit by hand also writes a line (product 3, no window), which is
        // later found among the "Excluída" lines.
        exec(QStringLiteral("delete from Estoque where CODESTOQUE = :c"), {{QStringLiteral("c"), usada}});
        const int depoisDaLimpeza = auditoria(doacao).size();
        QCOMPARE(depoisDaLimpeza, antes + 1);   // that deletion, outside any window, is recorded too

        QVERIFY(desfaz());
        // Skips every line written before the successful undo, keeping only the three it made.
        const QList<LinhaAuditoria> linhas = auditoria(doacao).mid(depoisDaLimpeza);
        QStringList vistas;
        for (const LinhaAuditoria &l : linhas)
            vistas << QString::number(l.codEstoque) + QLatin1Char('|') + texto(l);
        vistas.sort();   // the units go in no set order
        // The donation's line has unit code 0; each deleted unit's line has its own code.
        QStringList esperadas = {
            QStringLiteral("0|DOACOES|SFRACIONAMENTO|L|AG|ADMIN|TfrmTesteAuditoria"),
            QStringLiteral("%1|ESTOQUE|SITUACAO|Pendente|Excluída|ADMIN|TfrmTesteAuditoria").arg(pendente),
            QStringLiteral("%1|ESTOQUE|SITUACAO|Liberada|Excluída|ADMIN|TfrmTesteAuditoria").arg(liberada),
        };
        esperadas.sort();
        QCOMPARE(vistas, esperadas);

        // the trail of the bag still names the products of the units deleted
        auto produto = [](int cod) {
            db::Query q(DM->Transacao2, QStringLiteral("select DESCRICAO from PRODUTOS where CODPRODUTO = :c"));
            q.bind(QStringLiteral("c"), cod).open();
            return q.value(0).toString().trimmed();
        };
        QHash<int, QString> excluidas;
        // Read by bag number, so the count of 3 is the two units of the undo plus the one deleted
        // by hand.
        for (const LinhaTrilha &l : leTrilha(dm->Transacao2, 100800).linhas)
            if (l.novo == QStringLiteral("Excluída"))
                excluidas.insert(l.codEstoque, l.produto);
        QCOMPARE(excluidas.size(), 3);
        QCOMPARE(excluidas.value(pendente), produto(2));
        QCOMPARE(excluidas.value(liberada), produto(4));
        QCOMPARE(excluidas.value(usada), produto(3));
        // Products 2 and 4 must have different names, or the two comparisons above could pass with
        // the products swapped.
        QVERIFY(!produto(2).isEmpty() && produto(2) != produto(4));
    }

    void theTrailCannotBeEditedOrErased()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        const int doacao = criaDoacao(criaPessoa(), {.nBolsa = 100600});
        // One status change, giving exactly one line to protect.
        exec(QStringLiteral("update Doacoes set SCOLETA = 'ID' where CONTROLE = :c"), {{QStringLiteral("c"), doacao}});
        QCOMPARE(auditoria(doacao).size(), 1);
        // Both the update and the delete must be refused with a DbError; rollbackRetaining clears
        // the failed statement so the next one and the final read run on a usable transaction.
        for (const QString &sql : {QStringLiteral("update AUDITORIA set USUARIO = 'OUTRO'"),
                                   QStringLiteral("delete from AUDITORIA")}) {
            bool recusado = false;
            try {
                db::Query q(dm->Transacao1, sql);
                q.exec();
            } catch (const db::DbError &) {
                recusado = true;
            }
            dm->Transacao1.rollbackRetaining();
            QVERIFY2(recusado, qPrintable(sql));
        }
        const QList<LinhaAuditoria> l = auditoria(doacao);
        QCOMPARE(l.size(), 1);
        // The line is unchanged, its user still SYSDBA rather than 'OUTRO'.
        QCOMPARE(texto(l[0]), QStringLiteral("DOACOES|SCOLETA|AG|ID|SYSDBA|"));
    }

    void trailWindowShowsAndPrintsABag()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        // The donor's name is checked below through its initials in the window's label.
        const int doacao = criaDoacao(criaPessoa({.nome = QStringLiteral("ANA MARIA SOUZA")}), {.nBolsa = 100700});
        const int produto = unidade(doacao);
        QVERIFY(autenticaUsuario(*dm, QStringLiteral("ADMIN"), QStringLiteral("admin")).ok);
        {
            TfrmTesteAuditoria janela;
            janela.show();
            MessageRecorder rec;
            QVERIFY(guardedWrite(dm->Transacao1, QStringLiteral("falhou"), [&] {
                exec(QStringLiteral("update Doacoes set SCOLETA = 'L' where CONTROLE = :c"), {{QStringLiteral("c"), doacao}});
                exec(QStringLiteral("update Estoque set SITUACAO = 'Descartado' where CODESTOQUE = :c"),
                     {{QStringLiteral("c"), produto}});
            }));
            CHECK_MESSAGES(rec);
        }
        // another donation's changes stay out of this bag's trail
        const int outra = criaDoacao(criaPessoa(), {.nBolsa = 100701});
        exec(QStringLiteral("update Doacoes set SCOLETA = 'IP' where CONTROLE = :c"), {{QStringLiteral("c"), outra}});

        // Product 2 is unidade()'s default, so this is the name the grid must show for the unit.
        const QString nomeProduto = [] {
            db::Query q(DM->Transacao2, QStringLiteral("select DESCRICAO from PRODUTOS where CODPRODUTO = 2"));
            q.open();
            return q.value(0).toString().trimmed();
        }();
        QVERIFY(!nomeProduto.isEmpty());
        TfrmMenuPrincipal menu(false);
        // a user without the command's tag does not reach it
        abreDoMenu(menu, QStringLiteral("Trilha de Auditoria"), {13});
        QVERIFY(!menu.comando(QStringLiteral("Trilha de Auditoria"))->isEnabled());
        bool aberta = false;
        abreDoMenu(menu, QStringLiteral("Trilha de Auditoria"), {59}, [&](QWidget *w) {
            auto *t = qobject_cast<TfrmAuditoria *>(w);
            QVERIFY(t);
            aberta = true;
            // Nothing to print until a bag has been loaded.
            QVERIFY(!t->btnImprimir->isEnabled());
            MessageRecorder rec;
            // a bag nobody collected
            rec.expect(MsgKind::Aviso, kMsgBolsaSemTrilha);
            digita(t->edtBolsa, QStringLiteral("999999"));
            QTest::keyClick(t->edtBolsa, Qt::Key_F2);
            QCOMPARE(t->grdTrilha->rowCount(), 0);
            CHECK_MESSAGES(rec);

            t->edtBolsa->clear();
            digita(t->edtBolsa, QStringLiteral("100700"));
            QTest::keyClick(t->edtBolsa, Qt::Key_F2);
            CHECK_MESSAGES(rec);
            QVERIFY(t->lblDoacao->text().contains(QStringLiteral("Doação %1").arg(doacao)));
            QVERIFY(t->lblDoacao->text().contains(QStringLiteral("AMS")));
            // Three rows: the unit's insert, the collection change and the discard, in the order
            // they were made.
            QCOMPARE(t->grdTrilha->rowCount(), 3);
            // Column 0 is skipped; the others are unit, product, field, before, after, user and
            // window, with unit and product empty on donation rows.
            auto linha = [t](int r) {
                QStringList c;
                for (int i = 1; i < t->grdTrilha->columnCount(); ++i)
                    c << t->grdTrilha->item(r, i)->text();
                return c.join(QLatin1Char('|'));
            };
            const QString p = QString::number(produto);
            QCOMPARE(linha(0), QStringLiteral("%1|%2|Situação do Produto||Pendente|SYSDBA|").arg(p, nomeProduto));
            // Status codes are shown with their descriptions, e.g. "AG - Aguardando".
            QCOMPARE(linha(1), QStringLiteral("||Coleta|AG - Aguardando|L - Liberado|ADMIN|TfrmTesteAuditoria"));
            QCOMPARE(linha(2), QStringLiteral("%1|%2|Situação do Produto|Pendente|Descartado|ADMIN|TfrmTesteAuditoria")
                                   .arg(p, nomeProduto));

            QVERIFY(t->btnImprimir->isEnabled());
            // A non-modal preview lets keyClick return so the preview can be fetched and exported.
            DMRel->Relatorio.setPreviewModal(false);
            QTest::keyClick(t->grdTrilha, Qt::Key_F8);
            CHECK_MESSAGES(rec);
            ReportPreview *pv = DMRel->Relatorio.lastPreview();
            QVERIFY(pv);
            QVERIFY(pv->exportTo(env.printDir + QStringLiteral("/trilha.pdf")));
            pv->close();
        });
        QVERIFY(aberta);
        // pdftotext with "-" writes the PDF's text to standard output, which rodar returns for the
        // checks below.
        const QString impresso = rodar(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-layout"), env.printDir + QStringLiteral("/trilha.pdf"),
                                        QStringLiteral("-")});
        QVERIFY2(impresso.contains(QStringLiteral("Trilha de Auditoria")), qPrintable(impresso));
        QVERIFY2(impresso.contains(QStringLiteral("Bolsa 100700")), qPrintable(impresso));
        QVERIFY2(impresso.contains(QStringLiteral("Descartado")), qPrintable(impresso));
        QVERIFY2(impresso.contains(QStringLiteral("L - Liberado")), qPrintable(impresso));
        // The footer must count exactly 3 changes, the same as the grid.
        QVERIFY2(QRegularExpression(QStringLiteral("Alterações registradas:\\s+3\\b")).match(impresso).hasMatch(),
                 qPrintable(impresso));
        QVERIFY2(!impresso.contains(QStringLiteral("IP - Inapto")), qPrintable(impresso)); // the other bag's change
    }
};

QTEST_MAIN(TestAuditoria)
#include "tst_auditoria.moc"
