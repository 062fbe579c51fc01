// The donation window: the gate with its blocked view, the defaults of a new donation,
// the kind, patient and campaign rules, the save with the person's reception times,
// two reception desks at once, and the registration card.
#include "AuxRecepcao.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "reception/Doacoes.h"
#include "reception/Paciente.h"
#include "reception/RecepcaoBanco.h"
#include "core/WindowBase.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

using namespace aux;

namespace {
// The question asked after the donation window opened by F2 closes, whether it saved or was
// blocked. Tests answer false to print nothing, or true to get a card as a PDF in the print
// folder.
const QString kPerguntaFicha = QStringLiteral("Deseja imprimir ficha cadastral?");

// Runs pdftotext with -layout and "-" as output, so the text comes back on standard output. It
// waits at most 30 seconds. If the tool cannot start or fails, the result is empty and every
// content check on it fails.
QString textoDoPdf(const QString &arquivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Full paths of the PDF files in the folder, sorted by QDir::Time, so the newest comes first. The
// tests count these to see how many cards were printed.
QStringList pdfs(const QString &pasta)
{
    QStringList out;
    for (const QString &f : QDir(pasta).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time))
        out << QDir(pasta).filePath(f);
    return out;
}
} // namespace

// Each test slot gets a new TestEnv with its data module started and a new MessageRecorder, both
// made in init and dropped in cleanup. Windows are opened and driven from the keyboard, and the
// database is read back through DM->Transacao1.
class TestDoacoes : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Records the messages the windows show. Each expect(kind, text[, answer]) must be met in
    // order by CHECK_MESSAGES, and the third argument is the answer given to a confirmation.
    std::unique_ptr<MessageRecorder> rec;

    // A donation window for this donor, as the person window opens it.
    std::unique_ptr<TfrmDoacoes> janelaDoacao(int codDoador, const QTime &entrada = QTime(8, 30))
    {
        auto d = std::make_unique<TfrmDoacoes>();
        // novaDoacao runs before show, so the gate has already chosen the blocked or data page,
        // and the dataset state, by the time the tests look.
        d->novaDoacao(codDoador, entrada);
        d->show();
        d->activateWindow();
        // Key clicks go to the focused widget of the active window. If it never becomes active,
        // this only warns and the test goes on, so later key checks are the ones that fail.
        if (!QTest::qWaitForWindowActive(d.get()))
            qWarning("window not active");
        return d;
    }

    // The person window showing this person.
    std::unique_ptr<TfrmPaciente> janelaPessoa(int cod)
    {
        auto w = std::make_unique<TfrmPaciente>();
        w->show();
        // The code typed in the search field, then F2 searches and Return on the grid opens that
        // person, the same way a receptionist reaches a person.
        QTest::keyClicks(w->edtLocMatricula, QString::number(cod));
        QTest::keyClick(w->edtLocMatricula, Qt::Key_F2);
        QTest::keyClick(w->grdPaciente, Qt::Key_Return);
        return w;
    }

    int doacoesDe(int codDoador)
    {
        // valor binds its parameter as :x, so every query passed to conta or valor must name its
        // parameter x.
        return conta(QStringLiteral("select count(*) from Doacoes where CodDoador = :x"), codDoador);
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        // The logged operator, 7, is what the saved donation must carry in OP_INCLUSAO.
        DM->CodUsuarioLogado = 7;
    }
    void cleanup()
    {
        // The recorder goes first, then the environment. DM is set back to null only after the
        // environment that started it is gone, so no later test sees the old pointer.
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    void portaoNaJanela_data()
    {
        // Each row sets the newest donation's status, its release date as days from the system
        // date, its kind (2 makes it autologous with the donor as patient), and the expected gate
        // result. For example, "L tomorrow" is released at the system date plus 1 day, so it is
        // blocked as "Intervalo de Doação Insuficiente" with the date shown. "IP reached",
        // released 3 days ago, is allowed.
        QTest::addColumn<QString>("status"); // empty: no earlier donation
        QTest::addColumn<int>("liberadoEm");
        QTest::addColumn<int>("motivo");
        QTest::addColumn<bool>("bloqueada");
        QTest::addColumn<QString>("rotuloStatus");
        QTest::addColumn<bool>("comData");
        QTest::newRow("no donation") << QString() << 0 << 1 << false << QString() << false;
        QTest::newRow("L today") << "L" << 0 << 1 << false << QString() << false;
        QTest::newRow("L tomorrow") << "L" << 1 << 1 << true << "Intervalo de Doação Insuficiente" << true;
        QTest::newRow("autologous in process") << "AG" << 0 << 2 << false << QString() << false;
        QTest::newRow("IP reached") << "IP" << -3 << 1 << false << QString() << false;
        QTest::newRow("IP ahead") << "IP" << 20 << 1 << true << "IP" << true;
        QTest::newRow("ID") << "ID" << -300 << 1 << true << "ID" << false;
        QTest::newRow("AG") << "AG" << 0 << 1 << true << "AG" << false;
    }

    void portaoNaJanela()
    {
        QFETCH(QString, status);
        QFETCH(int, liberadoEm);
        QFETCH(int, motivo);
        QFETCH(bool, bloqueada);
        QFETCH(QString, rotuloStatus);
        QFETCH(bool, comData);
        Pessoa p;
        // An autologous row needs the donor to be a patient too, since the donation names him as
        // its patient.
        p.paciente = motivo == 2;
        const int doador = criaPessoa(p);
        if (!status.isEmpty()) {
            Doacao antiga;
            antiga.status = QStringLiteral("L");
            // An older released donation is made first in every row with a status, so each result
            // proves the gate looks only at the newest one.
            criaDoacao(doador, antiga); // an older one never decides
            Doacao d;
            d.status = status;
            d.motivo = motivo;
            d.codPaciente = motivo == 2 ? doador : 0;
            // An AG donation gets no release date. So the "AG" row is blocked with no date shown,
            // while "autologous in process" shows that an autologous AG does not block.
            if (status != QLatin1String("AG"))
                d.dataLiberado = DM->DataSistema.addDays(liberadoEm);
            criaDoacao(doador, d);
        }
        auto w = janelaDoacao(doador);
        QCOMPARE(w->bloqueada(), bloqueada);
        QCOMPARE(w->pages->currentWidget(), bloqueada ? w->panBloqueio : w->panDados);
        if (bloqueada) {
            QCOMPARE(w->lblBloqueada->text(), QStringLiteral("Doação Bloqueada!"));
            QCOMPARE(w->lblStatus->text(), rotuloStatus);
            // The date line appears only when comData is set: the system date plus liberadoEm
            // days, in dd/MM/yyyy after "Data Liberação : ". Otherwise the label is empty, as for
            // "ID" even though it was released 300 days ago.
            QCOMPARE(w->lblLiberacao->text(),
                     comData ? QStringLiteral("Data Liberação : ")
                                   + DM->DataSistema.addDays(liberadoEm).toString(QStringLiteral("dd/MM/yyyy"))
                             : QString());
            QVERIFY(w->btnSairBloqueio->isEnabled());
            // The exit button of the blocked page must close the window, since a blocked donor has
            // nothing to save.
            QTest::mouseClick(w->btnSairBloqueio, Qt::LeftButton);
            QVERIFY(!w->isVisible());
        } else {
            // An allowed donor gets the data page with a new row already in Insert.
            QCOMPARE(w->qrDoacoes.state(), db::Dataset::Insert);
        }
        CHECK_MESSAGES(*rec);
    }

    void novaDoacaoPeloF2()
    {
        Pessoa p;
        p.nome = QStringLiteral("JOAO DOADOR");
        const int doador = criaPessoa(p);
        auto w = janelaPessoa(doador);
        // The time the person window took as the start of this reception. It must reach
        // PacienteDoador.RecepHrEnt when the donation is saved.
        const QTime entrada = w->HoraEntradaAtendimento;
        QVERIFY(entrada.isValid());

        bool viu = false;
        // F2 opens the donation window from inside keyClick. This callback runs when that window
        // opens, and viu proves that it did.
        quandoAbrir<TfrmDoacoes>([&](TfrmDoacoes *d) {
            viu = true;
            // the defaults of a new donation
            QCOMPARE(d->pages->currentWidget(), d->panDados);
            QCOMPARE(d->edtDoador->text(), QStringLiteral("JOAO DOADOR"));
            // p sets only the name, so this birth date is the one criaPessoa stores by default.
            QCOMPARE(d->edtDataNasc->text(), QStringLiteral("15/03/1990"));
            QCOMPARE(d->edtDataDoacao->text(), DM->DataSistema.toString(QStringLiteral("dd/MM/yyyy")));
            QVERIFY(d->edtDataDoacao->isReadOnly());
            QVERIFY(!d->chkCampanha->isChecked());
            QVERIFY(!d->chkPrimeiraVez->isChecked());
            QVERIFY(!d->cboPaciente->isEnabled());
            QVERIFY(!d->cboCampanha->isEnabled());
            QVERIFY(!d->edtDataCampanha->isEnabled());
            QVERIFY(d->btnSalvar->isEnabled());
            // the kind is required
            QTest::keyClick(d->cboMotivo, Qt::Key_F11);
            escolhe(d->cboMotivo, QStringLiteral("Espontânea"));
            marca(d->chkPrimeiraVez);
            QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        });
        // Both expectations are set before the F2, because the whole dialogue, including the card
        // question after the window closes, happens inside that one key click.
        rec->expect(MsgKind::Aviso, QStringLiteral("O Campo Motivo da Doação deve ser preenchido!"));
        rec->expect(MsgKind::Confirma, kPerguntaFicha, false);
        QTest::keyClick(w->edtNome, Qt::Key_F2);
        QVERIFY(viu);
        CHECK_MESSAGES(*rec);

        QCOMPARE(doacoesDe(doador), 1);
        db::Query q(DM->Transacao1, QStringLiteral("select * from Doacoes where CodDoador = :c"));
        q.bind("c", doador).open();
        QCOMPARE(q.value("DATADOACAO").toDate(), DM->DataSistema);
        QVERIFY(!q.value("HORADOACAO").isNull());
        QCOMPARE(q.value("CODMOTIVODOACAO").toInt(), 1);
        QCOMPARE(q.value("CODPACIENTE").toInt(), 0);
        QCOMPARE(q.value("DOACAOCAMPANHA").toString(), QStringLiteral("N"));
        // No campaign is stored as 0, not NULL. Both checks are needed, since toInt of a NULL
        // would also give 0.
        QVERIFY(!q.value("CODCAMPANHA").isNull()); // no campaign is 0, not empty
        QCOMPARE(q.value("CODCAMPANHA").toInt(), 0);
        QCOMPARE(q.value("PRIMEIRAVEZ").toString(), QStringLiteral("S"));
        QCOMPARE(q.value("OP_INCLUSAO").toInt(), 7);
        // A new donation starts AG in every stage column and in STATUS, which is what the
        // following queues look for.
        for (const char *f : {"STRIAGEM", "SCOLETA", "STIPAGEM", "SFRACIONAMENTO", "SSOROLOGIA", "STATUS"})
            QCOMPARE(q.value(QString::fromLatin1(f)).toString(), QStringLiteral("AG"));
        QCOMPARE(q.value("SOROLIB").toInt(), 0);
        // the next queues find it
        QCOMPARE(q.value("COLCADEIRA").toInt(), 0);
        QCOMPARE(q.value("TRIAGEM_HEMATOLOGICA").toString(), QStringLiteral("N"));
        QVERIFY(q.value("AUTOEXCLUSAO").isNull());
        // the number came from the campaigns' generator
        QCOMPARE(q.value("CONTROLE").toInt(), valor(QStringLiteral("select gen_id(Campanha, 0) from rdb$database")).toInt());

        // the person's reception times, in the same commit
        db::Query t(DM->Transacao1, QStringLiteral("select RecepHrEnt, RecepHrSai from PacienteDoador where Controle = :c"));
        t.bind("c", doador).open();
        QCOMPARE(t.value(0).toTime(), entrada);
        // The exit time is set at save, so it cannot be earlier than the entry time kept from the
        // person window.
        QVERIFY(t.value(1).toTime() >= entrada);
        // and the person window shows them
        QCOMPARE(w->qrPacienteDoador.value(QStringLiteral("RECEPHRENT")).toTime(), entrada);

        // a second F2 the same day is blocked by the donation just made
        quandoAbrir<TfrmDoacoes>([&](TfrmDoacoes *d) {
            QVERIFY(d->bloqueada());
            QCOMPARE(d->lblStatus->text(), QStringLiteral("AG"));
            QTest::mouseClick(d->btnSairBloqueio, Qt::LeftButton);
        });
        rec->expect(MsgKind::Confirma, kPerguntaFicha, false);
        QTest::keyClick(w->edtNome, Qt::Key_F2);
        CHECK_MESSAGES(*rec);
        QCOMPARE(doacoesDe(doador), 1);
    }

    void campanhaDatadaNoDiaDaCampanha()
    {
        const int doador = criaPessoa(Pessoa{});
        auto d = janelaDoacao(doador);
        // Ticking the campaign box enables the campaign and its date. The saves below are refused
        // first for the campaign, then for its date, with nothing written.
        escolhe(d->cboMotivo, QStringLiteral("Convocação"));
        marca(d->chkCampanha);
        QVERIFY(d->cboCampanha->isEnabled());
        QVERIFY(d->edtDataCampanha->isEnabled());
        rec->expect(MsgKind::Aviso, QStringLiteral("O Campo Campanha deve ser preenchido!"));
        QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        escolhe(d->cboCampanha, QStringLiteral("Junho Vermelho"));
        rec->expect(MsgKind::Aviso, QStringLiteral("O Campo Data da Campanha deve ser preenchido!"));
        QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(doacoesDe(doador), 0);
        // The campaign date is typed 12 days back as ddMMyyyy into the masked field. The saved
        // donation must take that day as its own DataDoacao, not the system date.
        const QDate dia = DM->DataSistema.addDays(-12);
        naMascara(d->edtDataCampanha, dia.toString(QStringLiteral("ddMMyyyy")));
        QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QVERIFY(!d->isVisible());
        db::Query q(DM->Transacao1, QStringLiteral(
            "select DataDoacao, DataCampanha, CodCampanha, DoacaoCampanha from Doacoes where CodDoador = :c"));
        q.bind("c", doador).open();
        QCOMPARE(q.value(0).toDate(), dia);
        QCOMPARE(q.value(1).toDate(), dia);
        // Junho Vermelho is the campaign with code 1 in the test data.
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toString(), QStringLiteral("S"));
    }

    void campanhaDesmarcadaLimpaCampos()
    {
        const int doador = criaPessoa(Pessoa{});
        auto d = janelaDoacao(doador);
        marca(d->chkCampanha);
        escolhe(d->cboCampanha, QStringLiteral("Junho Vermelho"));
        naMascara(d->edtDataCampanha, QStringLiteral("01012024"));
        // The second tick unticks it, which must also empty the fields already filled: the code
        // goes back to 0 and the date to NULL, in the row still being inserted.
        marca(d->chkCampanha);
        QVERIFY(!d->cboCampanha->isEnabled());
        QCOMPARE(d->qrDoacoes.value(QStringLiteral("CODCAMPANHA")).toInt(), 0);
        QVERIFY(d->qrDoacoes.value(QStringLiteral("DATACAMPANHA")).isNull());
        CHECK_MESSAGES(*rec);
    }

    void pacienteDaDoacao()
    {
        Pessoa p;
        p.paciente = true; // to be in the list of patients
        p.nome = QStringLiteral("ZACARIAS DOADOR");
        const int doador = criaPessoa(p);
        p.nome = QStringLiteral("BEATRIZ PACIENTE");
        // The second person is a patient only, so the list offers both names, and the donor can be
        // tested as his own patient.
        p.doador = false;
        const int outro = criaPessoa(p);
        // The patient list is reopened so it includes the two persons just created.
        DM->qrCboPaciente.close();
        DM->qrCboPaciente.open();
        auto d = janelaDoacao(doador);

        // a kind for a named patient opens the field; a kind without one clears it
        escolhe(d->cboMotivo, QStringLiteral("Reposição"));
        QVERIFY(d->cboPaciente->isEnabled());
        escolheNaBusca(d->cboPaciente, QStringLiteral("BEATRIZ"));
        QCOMPARE(d->qrDoacoes.value(QStringLiteral("CODPACIENTE")).toInt(), outro);
        escolhe(d->cboMotivo, QStringLiteral("Espontânea"));
        QVERIFY(!d->cboPaciente->isEnabled());
        QCOMPARE(d->qrDoacoes.value(QStringLiteral("CODPACIENTE")).toInt(), 0);
        QCOMPARE(d->cboPaciente->currentIndex(), -1);

        // autologous for another patient is refused
        escolhe(d->cboMotivo, QStringLiteral("Autóloga"));
        rec->expect(MsgKind::Aviso, QStringLiteral("O Campo Paciente deve ser preenchido!"));
        QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        escolheNaBusca(d->cboPaciente, QStringLiteral("BEATRIZ"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Para doações Autóloga, o Paciente deve ser o mesmo Doador!"));
        QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(doacoesDe(doador), 0);
        QVERIFY(d->isVisible());
        // for himself it goes
        escolheNaBusca(d->cboPaciente, QStringLiteral("ZACARIAS"));
        QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(conta(QStringLiteral("select CodPaciente from Doacoes where CodDoador = :x and CodMotivoDoacao = 2"), doador),
                 doador);
    }

    // The patient is picked by keys: typing lists the names, the list opens without
    // losing them or the typed text, and the arrows or Enter in the list pick one.
    void pacienteEscolhidoPeloTeclado()
    {
        Pessoa p;
        p.paciente = true;
        p.doador = false;
        p.nome = QStringLiteral("MARCOS PACIENTE");
        const int marcos = criaPessoa(p);
        p.nome = QStringLiteral("MARTA PACIENTE");
        const int marta = criaPessoa(p);
        p.nome = QStringLiteral("MARIO DOADOR");
        p.paciente = false;
        p.doador = true;
        const int doador = criaPessoa(p);
        auto d = janelaDoacao(doador);
        escolhe(d->cboMotivo, QStringLiteral("Reposição"));
        QVERIFY(d->cboPaciente->isEnabled());
        QComboBox *c = d->cboPaciente;
        auto codPaciente = [&] { return d->qrDoacoes.value(QStringLiteral("CODPACIENTE")).toInt(); };

        // the list opened from the keyboard keeps the names found and the text typed
        c->setFocus();
        // MAR matches only the two patients, because MARIO is not a patient. F4 must open the list
        // without reloading the names or changing the text, and nothing is picked yet.
        QTest::keyClicks(c, QStringLiteral("MAR"));
        QCOMPARE(c->count(), 2);
        QTest::keyClick(c, Qt::Key_F4);
        QTRY_VERIFY(c->view()->isVisible());
        QCOMPARE(c->count(), 2);
        QCOMPARE(c->lineEdit()->text(), QStringLiteral("MAR"));
        QCOMPARE(codPaciente(), 0);
        // down to the second name, Enter picks it
        QTest::keyClick(c->view(), Qt::Key_Down);
        QTest::keyClick(c->view(), Qt::Key_Down);
        QTest::keyClick(c->view(), Qt::Key_Return);
        QTRY_VERIFY(!c->view()->isVisible());
        QCOMPARE(codPaciente(), marta);
        QCOMPARE(c->currentText(), QStringLiteral("MARTA PACIENTE"));

        // Escape closes the list: no pick, and the text typed stays while the field has the focus
        c->lineEdit()->selectAll();
        // MARC leaves only MARCOS. Alt+Down opens the list and Escape closes it, keeping the typed
        // text and the earlier pick of MARTA.
        QTest::keyClicks(c, QStringLiteral("MARC"));
        QCOMPARE(c->count(), 1);
        QTest::keyClick(c, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(c->view()->isVisible());
        QTest::keyClick(c->view(), Qt::Key_Escape);
        QTRY_VERIFY(!c->view()->isVisible());
        QCOMPARE(c->lineEdit()->text(), QStringLiteral("MARC"));
        QCOMPARE(codPaciente(), marta);
        // Enter with names listed and none picked opens the list; Enter there picks
        QTest::keyClick(c, Qt::Key_Return);
        QTRY_VERIFY(c->view()->isVisible());
        QTest::keyClick(c->view(), Qt::Key_Down);
        QTest::keyClick(c->view(), Qt::Key_Return);
        QTRY_VERIFY(!c->view()->isVisible());
        QCOMPARE(codPaciente(), marcos);
        QCOMPARE(c->currentText(), QStringLiteral("MARCOS PACIENTE"));

        // the arrows alone pick from the names listed
        c->lineEdit()->selectAll();
        // MART leaves only MARTA, and Down in the field itself picks it without opening the list.
        QTest::keyClicks(c, QStringLiteral("MART"));
        QTest::keyClick(c, Qt::Key_Down);
        QCOMPARE(codPaciente(), marta);
        // then Enter moves on, keeping the pick
        QTest::keyClick(c, Qt::Key_Return);
        QVERIFY(!c->hasFocus());
        QCOMPARE(c->currentText(), QStringLiteral("MARTA PACIENTE"));

        // a text that picked nobody gives way to the patient stored once the field is left
        c->setFocus();
        c->lineEdit()->selectAll();
        QTest::keyClicks(c, QStringLiteral("MARC"));
        d->chkPrimeiraVez->setFocus();
        QCOMPARE(c->currentText(), QStringLiteral("MARTA PACIENTE"));
        QCOMPARE(codPaciente(), marta);
        QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(conta(QStringLiteral("select CodPaciente from Doacoes where CodDoador = :x"), doador), marta);
    }

    void desistirNaoGrava()
    {
        const int doador = criaPessoa(Pessoa{});
        auto d = janelaDoacao(doador);
        escolhe(d->cboMotivo, QStringLiteral("Espontânea"));
        // F12 drops the new donation at once, asking nothing even after a kind was chosen, unlike
        // Esc below.
        QTest::keyClick(d->cboMotivo, Qt::Key_F12);
        QVERIFY(!d->isVisible());
        QCOMPARE(doacoesDe(doador), 0);
        CHECK_MESSAGES(*rec);
    }

    // Closing a new donation nobody touched asks nothing; once a kind is chosen, Esc or
    // "Sair" asks before it is dropped, and "No" keeps it.
    void fecharDoacaoPerguntaSoDepoisDeEscolher()
    {
        const int doador = criaPessoa(Pessoa{});
        auto d = janelaDoacao(doador);
        // Esc on an untouched window closes it with no question.
        QTest::keyClick(d->cboMotivo, Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        CHECK_MESSAGES(*rec);

        d = janelaDoacao(doador);
        escolhe(d->cboMotivo, QStringLiteral("Espontânea"));
        // The answer false ("No") keeps the window, its Insert state and the chosen kind. Later
        // "Sair" with true drops the row, and no donation is saved.
        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
        QTest::keyClick(d->cboMotivo, Qt::Key_Escape);
        CHECK_MESSAGES(*rec);
        QVERIFY(d->isVisible());
        QCOMPARE(d->qrDoacoes.state(), db::Dataset::Insert);
        QCOMPARE(d->cboMotivo->currentText(), QStringLiteral("Espontânea"));
        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, true);
        QTest::mouseClick(d->btnSair, Qt::LeftButton);
        CHECK_MESSAGES(*rec);
        QVERIFY(!d->isVisible());
        QCOMPARE(doacoesDe(doador), 0);
    }

    // Two reception desks register a donation for the same donor at the same moment.
    void duasRecepcoesAoMesmoTempo()
    {
        const int doador = criaPessoa(Pessoa{});
        // A second connection with its own transaction plays the other desk, against the same
        // database file.
        db::Database outra;
        outra.connect({env->dbPath, QStringLiteral("SYSDBA"), QString()});
        db::Transaction trB(outra, QStringLiteral("recepcao2"));
        db::Transaction &trA = DM->Transacao1;
        const QDate hoje = DM->DataSistema;

        // both read the gate: no donation yet
        QVERIFY(PortaoDoacao(LeUltimaDoacao(trA, doador), hoje).permitida);
        QVERIFY(PortaoDoacao(LeUltimaDoacao(trB, doador), hoje).permitida);
        // desk A saves first: it holds the donor and inserts its donation, not yet committed
        QVERIFY(ReservaDoadorParaDoacao(trA, doador, QTime(8, 0), QTime(8, 5), hoje).permitida);
        db::Query insA(trA, QStringLiteral("insert into Doacoes (Controle, CodDoador, DataDoacao, Status) "
                                           "values (next value for Campanha, :d, current_date, 'AG')"));
        insA.bind("d", doador).exec();
        // desk B cannot get past the donor meanwhile
        try {
            // B's reservation must fail with an update conflict while A's transaction holds the
            // donor row. Any other error fails the test through QVERIFY2.
            ReservaDoadorParaDoacao(trB, doador, QTime(8, 1), QTime(8, 6), hoje);
            QFAIL("the second desk got through while the first one held the donor");
        } catch (const db::DbError &e) {
            QVERIFY2(e.isUpdateConflict(), qPrintable(e.text()));
        }
        // B rolls back so its next attempt runs in a new transaction. A uses commitRetaining,
        // which commits and keeps Transacao1 usable for the window code.
        trB.rollback();
        trA.commitRetaining();
        // after A's commit, B's save sees A's donation and is refused by the gate
        const DecisaoPortao b = ReservaDoadorParaDoacao(trB, doador, QTime(8, 1), QTime(8, 6), hoje);
        QVERIFY(!b.permitida);
        QCOMPARE(b.rotuloStatus, QStringLiteral("AG"));
        trB.rollback();
        QCOMPARE(doacoesDe(doador), 1);
    }

    // The same through the window: another desk registered a donation after this window opened.
    void portaoRevistoNaGravacao()
    {
        const int doador = criaPessoa(Pessoa{});
        auto d = janelaDoacao(doador);
        QVERIFY(!d->bloqueada());
        escolhe(d->cboMotivo, QStringLiteral("Espontânea"));

        db::Database outra;
        outra.connect({env->dbPath, QStringLiteral("SYSDBA"), QString()});
        db::Transaction trB(outra, QStringLiteral("recepcao2"));
        // the other desk is saving right now: this one cannot save and says so
        QVERIFY(ReservaDoadorParaDoacao(trB, doador, QTime(9, 0), QTime(9, 1), DM->DataSistema).permitida);
        rec->expect(MsgKind::Alerta, QStringLiteral("Erro ao gravar no banco de dados!"));
        QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QVERIFY(d->isVisible());
        QCOMPARE(d->qrDoacoes.state(), db::Dataset::Insert);
        // the other desk's donation is committed: this save is refused by the gate
        db::Query ins(trB, QStringLiteral("insert into Doacoes (Controle, CodDoador, DataDoacao, Status) "
                                          "values (next value for Campanha, :d, current_date, 'AG')"));
        ins.bind("d", doador).exec();
        trB.commit();
        QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QVERIFY(d->bloqueada());
        QCOMPARE(d->lblStatus->text(), QStringLiteral("AG"));
        QCOMPARE(doacoesDe(doador), 1);
        // and the other desk's reception times stay
        QCOMPARE(valor(QStringLiteral("select RecepHrEnt from PacienteDoador where Controle = :x"), doador).toTime(),
                 QTime(9, 0));
    }

    void edicaoDeUmaDoacao()
    {
        Pessoa p;
        p.paciente = true;
        const int doador = criaPessoa(p);
        Doacao r;
        // Kind 3 names a patient, so the edited donation must open with the patient field enabled.
        // The campaign stays disabled because no campaign is ticked.
        r.motivo = 3; // Reposição
        r.codPaciente = doador;
        const int cod = criaDoacao(doador, r);
        DM->qrCboPaciente.close();
        DM->qrCboPaciente.open();
        TfrmDoacoes d;
        QVERIFY(d.editaDoacao(cod));
        d.show();
        QCOMPARE(d.qrDoacoes.state(), db::Dataset::Edit);
        QVERIFY(d.cboPaciente->isEnabled());
        QVERIFY(!d.cboCampanha->isEnabled());
        // The first-time box is toggled once and saved with F11. PrimeiraVez reads back as S.
        marca(d.chkPrimeiraVez);
        QTest::keyClick(d.cboMotivo, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(valor(QStringLiteral("select PrimeiraVez from Doacoes where Controle = :x"), cod).toString(),
                 QStringLiteral("S"));
        // an older row saved with no campaign gets the 0 of "no campaign"
        QCOMPARE(valor(QStringLiteral("select coalesce(CodCampanha, -1) from Doacoes where Controle = :x"), cod).toInt(), 0);
        QCOMPARE(doacoesDe(doador), 1);
        // editing is not a reception: the person's times are untouched
        QVERIFY(valor(QStringLiteral("select RecepHrSai from PacienteDoador where Controle = :x"), doador).isNull());
        // A code with no donation makes editaDoacao return false.
        QVERIFY(!TfrmDoacoes().editaDoacao(999999));
    }

    void fichaCadastral()
    {
        Pessoa p;
        p.nome = QStringLiteral("HELENA FICHA");
        p.rg = QStringLiteral("FICHA77");
        const int doador = criaPessoa(p);
        Doacao antiga;
        antiga.status = QStringLiteral("L");
        // The earlier donation has fixed dates, so the card's history part can be checked for
        // exactly them.
        antiga.data = QDate(2023, 1, 9);
        antiga.dataLiberado = QDate(2023, 3, 10);
        criaDoacao(doador, antiga);
        auto w = janelaPessoa(doador);
        // nothing awaiting screening yet
        rec->expect(MsgKind::Aviso, QStringLiteral("Não há doações Lançadas!"));
        // F8 finds no donation "Lançada" (only the released one exists), so it warns and prints
        // nothing.
        QTest::keyClick(w->edtNome, Qt::Key_F8);
        CHECK_MESSAGES(*rec);
        QVERIFY(pdfs(env->printDir).isEmpty());

        // after a donation, "Yes" prints the card
        quandoAbrir<TfrmDoacoes>([&](TfrmDoacoes *d) {
            escolhe(d->cboMotivo, QStringLiteral("Espontânea"));
            QTest::keyClick(d->cboMotivo, Qt::Key_F11);
        });
        // This time the card question gets true, so exactly one PDF must appear in the print
        // folder.
        rec->expect(MsgKind::Confirma, kPerguntaFicha, true);
        QTest::keyClick(w->edtNome, Qt::Key_F2);
        CHECK_MESSAGES(*rec);
        const QStringList arquivos = pdfs(env->printDir);
        QCOMPARE(arquivos.size(), 1);
        // The card is checked as text pulled from the PDF: the title, the person's name and RG,
        // the new donation's kind and the city.
        const QString texto = textoDoPdf(arquivos.first());
        QVERIFY2(texto.contains(QLatin1String("Ficha Cadastral do Doador")), qPrintable(texto));
        QVERIFY(texto.contains(QLatin1String("HELENA FICHA")));
        QVERIFY(texto.contains(QLatin1String("FICHA77")));
        QVERIFY(texto.contains(QStringLiteral("Espontânea")));
        QVERIFY(texto.contains(QLatin1String("Salvador")));
        // the earlier donation, not the new one, in the history part
        QVERIFY(texto.contains(QLatin1String("09/01/2023")));
        QVERIFY(texto.contains(QLatin1String("10/03/2023")));
        // \b keeps a count of 1 from matching 10 or more. The count includes only the earlier
        // donation, not the one just saved.
        QVERIFY2(QRegularExpression(QStringLiteral("Doações anteriores:\\s+1\\b")).match(texto).hasMatch(), qPrintable(texto));

        // F8 prints it again
        QTest::keyClick(w->edtNome, Qt::Key_F8);
        CHECK_MESSAGES(*rec);
        QCOMPARE(pdfs(env->printDir).size(), 2);
    }
};

// Creates the application object and runs every private slot of TestDoacoes, with init before and
// cleanup after each one.
QTEST_MAIN(TestDoacoes)
#include "tst_doacoes.moc"
