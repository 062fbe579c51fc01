// The person window driven by keys: registering, the checks and their messages,
// the searches, the duplicate RG at one desk and between two, and the commands.
#include "AuxRecepcao.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "core/Janelas.h"
#include "core/MenuPrincipal.h"
#include "core/WindowBase.h"
#include "reception/Doacoes.h"
#include "reception/Paciente.h"
#include "reception/RegrasRecepcao.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QAction>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace aux;

namespace {
const QString kCampoDoador = QStringLiteral("Campo Doador não marcado!");

// Fills the data view of a new person as a receptionist does.
void preencheDoador(TfrmPaciente &w, const QString &rg, const QString &nome, const QString &nascimento)
{
    // When rg is empty, keyClicks types nothing, so the RG field keeps whatever was already in it;
    // rgDuplicadoNaJanela relies on this to keep "DUP1".
    QTest::keyClicks(w.edtRG, rg);
    QTest::keyClicks(w.edtOrgaoExp, QStringLiteral("ssp"));
    QTest::keyClicks(w.edtNome, nome);
    QTest::keyClicks(w.edtNomeMae, QStringLiteral("Joana"));
    escolhe(w.cboNaturalidade, QStringLiteral("Salvador"));
    escolhe(w.cboNacionalidade, QStringLiteral("Brasileira"));
    // Masked fields get only the digits. For example, "15031990" becomes 15/03/1990, which
    // registraDoadorPorTeclas then reads back as QDate(1990, 3, 15).
    naMascara(w.edtDataNasc, nascimento);
    escolhe(w.cboSexo, QStringLiteral("Feminino"));
    escolhe(w.cboCorDaPele, QStringLiteral("Parda"));
    escolhe(w.cboEstadoCivil, QStringLiteral("Casado(a)"));
    escolhe(w.cboProfissao, QStringLiteral("Professor(a)"));
    escolhe(w.cboEscolaridade, QStringLiteral("Nivel Superior"));
    // The eight digits fill the CEP mask and are stored with its punctuation, as "40.010-000".
    naMascara(w.edtCep, QStringLiteral("40010000"));
    digita(w.edtEndereco, QStringLiteral("rua da conceição, 12"));
    QTest::keyClicks(w.edtBairro, QStringLiteral("comercio"));
    escolhe(w.cboMunicipio, QStringLiteral("Salvador"));
    QTest::keyClicks(w.edtDDD, QStringLiteral("71"));
    QTest::keyClicks(w.edtCelular, QStringLiteral("99999-0000"));
    // The new record starts with the donor box clear, so this click marks the person as a donor.
    // The saved row then has Doador = 'S'.
    QTest::mouseClick(w.chkDoador, Qt::LeftButton);
}

// Returns the NOME of every row in the dataset, in the dataset's order, so searches can be
// compared as whole ordered lists.
QStringList nomesDaLista(TfrmPaciente &w)
{
    QStringList out;
    db::Dataset &ds = w.qrPacienteDoador;
    // The grid's dataset reads rows lazily, as mostrarTodosELocalizacaoNaLista shows. Without
    // fetchAll, rows not yet read would be missing from the list.
    ds.fetchAll();
    for (int r = 0; r < ds.rowCount(); ++r)
        out << ds.valueAt(r, ds.fieldIndex(QStringLiteral("NOME"))).toString();
    return out;
}

// Opens the person of this row of the list (Enter on the grid).
void abreLinha(TfrmPaciente &w, int row)
{
    // The row is selected first because Enter on the grid opens the person at the grid's current
    // row.
    w.grdPaciente->selectRow(row);
    QTest::keyClick(w.grdPaciente, Qt::Key_Return);
}
} // namespace

// Each private slot is one Qt Test case. init and cleanup run around every one of them, so each
// case gets a fresh environment, data module and message recorder.
class TestPaciente : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Records the dialogs the window raises. Each expect() queues the next dialog due (kind, text
    // and, for a confirmation, the answer to give), and CHECK_MESSAGES checks that the queued ones
    // came and no others did.
    std::unique_ptr<MessageRecorder> rec;

    // Shows and activates a new person window and waits until it is active, because the key clicks
    // that follow only reach focused widgets. If activation times out, it only warns, and later
    // checks fail instead.
    std::unique_ptr<TfrmPaciente> janela()
    {
        auto w = std::make_unique<TfrmPaciente>();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("window not active");
        return w;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
        // The logged-in user code is set before any window opens. registraDoadorPorTeclas expects
        // this 7 back in the saved row's Operador column.
        DM->CodUsuarioLogado = 7;
    }
    void cleanup()
    {
        // Teardown runs in the reverse order of init. DM is then set to null, so no later case
        // sees a pointer left from this case's environment.
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    void registraDoadorPorTeclas()
    {
        auto w = janela();
        // A new window opens on the search page with an empty list.
        QCOMPARE(w->pages->currentWidget(), w->panLoc);
        QCOMPARE(w->qrPacienteDoador.rowCount(), 0); // the list starts empty
        // F5 from the search field starts a new person. The window switches to the data page with
        // the dataset in Insert; Salvar is on and Doação stays off until the person exists.
        QTest::keyClick(w->edtLocRG, Qt::Key_F5);
        QCOMPARE(w->pages->currentWidget(), w->panDados);
        QCOMPARE(w->qrPacienteDoador.state(), db::Dataset::Insert);
        QVERIFY(w->btnSalvar->isEnabled());
        QVERIFY(!w->btnDoacao->isEnabled());
        // Pressing F5 stamps the reception entry time, which is later saved as RecepHrEnt.
        QVERIFY(w->HoraEntradaAtendimento.isValid());
        preencheDoador(*w, QStringLiteral("mg12345"), QStringLiteral("maria aparecida"), QStringLiteral("15031990"));
        naMascara(w->edtCPF, QStringLiteral("52998224725"));
        // F11 saves from any field. The save turns the dataset back to Browse and swaps which of
        // Salvar and Doação are enabled.
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        // No expectations were queued, so this passes only if the save raised no dialog at all.
        CHECK_MESSAGES(*rec);
        QCOMPARE(w->qrPacienteDoador.state(), db::Dataset::Browse);
        QVERIFY(w->btnDoacao->isEnabled());
        QVERIFY(!w->btnSalvar->isEnabled());

        // The lower-case "mg12345" typed by preencheDoador is looked up in upper case, which shows
        // the RG was upper-cased when stored.
        const int cod = conta(QStringLiteral("select Controle from PacienteDoador where RG = 'MG12345'"));
        QVERIFY(cod > 0);
        // After the save, the registration label shows the stored Controle key.
        QCOMPARE(w->lblMatricula->text(), QString::number(cod));
        db::Query q(DM->Transacao1, QStringLiteral(
            "select Nome, OrgaoExp, Naturalidade, Nacionalidade, DataNasc, Sexo, CordaPele, EstadoCivil, Profissao, "
            "Escolaridade, Cep, Endereco, Bairro, Municipio, DDD, Celular, Paciente, Doador, Reconvocavel, Status, "
            "Operador, CPF, GrupoSanguineo, FatorRH, RecepHrEnt, RecepHrSai from PacienteDoador where Controle = :c"));
        q.bind("c", cod).open();
        QCOMPARE(q.value("NOME").toString(), QStringLiteral("MARIA APARECIDA"));
        QCOMPARE(q.value("ORGAOEXP").toString(), QStringLiteral("SSP"));
        // The combo choices Naturalidade, Nacionalidade, CordaPele, EstadoCivil, Profissao and
        // Municipio are stored as integer codes, while Sexo and Escolaridade are stored as the
        // text shown.
        QCOMPARE(q.value("NATURALIDADE").toInt(), 2);
        QCOMPARE(q.value("NACIONALIDADE").toInt(), 1);
        QCOMPARE(q.value("DATANASC").toDate(), QDate(1990, 3, 15));
        QCOMPARE(q.value("SEXO").toString(), QStringLiteral("Feminino"));
        QCOMPARE(q.value("CORDAPELE").toInt(), 3);
        QCOMPARE(q.value("ESTADOCIVIL").toInt(), 2);
        QCOMPARE(q.value("PROFISSAO").toInt(), 5);
        QCOMPARE(q.value("ESCOLARIDADE").toString(), QStringLiteral("Nivel Superior"));
        QCOMPARE(q.value("CEP").toString(), QStringLiteral("40.010-000"));
        QCOMPARE(q.value("ENDERECO").toString(), QStringLiteral("RUA DA CONCEIÇÃO, 12"));
        QCOMPARE(q.value("BAIRRO").toString(), QStringLiteral("COMERCIO"));
        QCOMPARE(q.value("MUNICIPIO").toInt(), 2);
        QCOMPARE(q.value("CELULAR").toString(), QStringLiteral("99999-0000"));
        // The patient box was never touched, so the row is a donor only. The saved row holds
        // Reconvocavel "Não" and Status "AG" without anything being typed for them.
        QCOMPARE(q.value("PACIENTE").toString(), QStringLiteral("N"));
        QCOMPARE(q.value("DOADOR").toString(), QStringLiteral("S"));
        QCOMPARE(q.value("RECONVOCAVEL").toString(), QStringLiteral("Não"));
        QCOMPARE(q.value("STATUS").toString(), QStringLiteral("AG"));
        QCOMPARE(q.value("OPERADOR").toInt(), 7);
        QCOMPARE(q.value("CPF").toString(), QStringLiteral("529.982.247-25"));
        // Group and Rh stay 0 for a person who is not a patient; pacienteDesmarcadoZeraGrupoERh
        // checks the same rule when the patient box is cleared.
        QCOMPARE(q.value("GRUPOSANGUINEO").toInt(), 0); // not a patient
        QCOMPARE(q.value("FATORRH").toInt(), 0);
        // Both reception times are filled by the time the row is saved: entry from F5, exit from
        // the save itself.
        QVERIFY(!q.value("RECEPHRENT").isNull());
        QVERIFY(!q.value("RECEPHRSAI").isNull());
        // the municipality is shown with its state
        QCOMPARE(w->cboMunicipio->currentText(), QStringLiteral("Salvador - BA"));
    }

    // Walks the save rules in the order they fire. Each failing rule shows its message, leaves the
    // dataset in Insert and writes nothing, until the last step saves.
    void validacaoNaJanela()
    {
        auto w = janela();
        QTest::keyClick(w->edtLocRG, Qt::Key_F5);
        // nothing typed: the first rule speaks and keeps the focus on its field
        rec->expect(MsgKind::Aviso, QStringLiteral("O Campo Registro Geral deve ser preenchido!"));
        // With nothing typed, the RG rule is the first to fire, and it moves focus to the RG
        // field.
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QVERIFY(w->edtRG->hasFocus());
        QCOMPARE(w->qrPacienteDoador.state(), db::Dataset::Insert);

        // a donor of 15 (in 365-day years)
        const QString quinze = DM->DataSistema.addDays(-(16 * 365 - 1)).toString(QStringLiteral("ddMMyyyy"));
        // The birth date lies 16 * 365 - 1 = 5839 days before the system date, one day short of
        // sixteen 365-day years. That is below the donor age rule, so the save is refused and
        // focus goes to the birth date.
        preencheDoador(*w, QStringLiteral("X1"), QStringLiteral("JOVEM"), quinze);
        rec->expect(MsgKind::Aviso, QStringLiteral("Doador com idade menor de 14 anos!"));
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QVERIFY(w->edtDataNasc->hasFocus());
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador")), 0);

        // the same person as a patient is not age-checked, but is asked for the CPF
        QTest::mouseClick(w->chkPaciente, Qt::LeftButton);
        // Once the person is a patient, the age rule no longer applies, but an empty CPF asks for
        // confirmation. Answering "No" cancels the save and brings the patient tab and the CPF
        // field forward.
        rec->expect(MsgKind::Confirma, kMsgCpfSemPreencher, false);
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(w->pgcPaginas->currentWidget(), w->tabDadosPaciente);
        QVERIFY(w->edtCPF->hasFocus());
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador")), 0);

        // a complete but wrong CPF is refused
        naMascara(w->edtCPF, QStringLiteral("12345678900"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Número de CPF invalido!"));
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador")), 0);

        // emptied again, "Yes" saves without it
        w->edtCPF->selectAll();
        QTest::keyClick(w->edtCPF, Qt::Key_Delete);
        rec->expect(MsgKind::Confirma, kMsgCpfSemPreencher, true);
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador where RG = 'X1' and CPF is null")), 1);
    }

    void dataInvalidaParaOSalvamento()
    {
        auto w = janela();
        QTest::keyClick(w->edtLocRG, Qt::Key_F5);
        // The mask accepts the digits of 31/02/1990 even though that day does not exist. The save
        // then raises an alert quoting the formatted date, and no row is written.
        preencheDoador(*w, QStringLiteral("X2"), QStringLiteral("FULANA"), QStringLiteral("31021990"));
        rec->expect(MsgKind::Alerta, QStringLiteral("'31/02/1990' não é uma data válida!"));
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador")), 0);
    }

    void buscas()
    {
        // The same Pessoa is reused, changing only name and RG between calls. anaPaula keeps the
        // first key for the registration-number search below.
        Pessoa p;
        p.nome = QStringLiteral("ANA PAULA");
        p.rg = QStringLiteral("12345");
        const int anaPaula = criaPessoa(p);
        p.nome = QStringLiteral("ANA MARIA");
        p.rg = QStringLiteral("123456");
        criaPessoa(p);
        p.nome = QStringLiteral("MARIANA");
        p.rg = QStringLiteral("99");
        criaPessoa(p);
        auto w = janela();

        // RG: exact only
        QTest::keyClicks(w->edtLocRG, QStringLiteral("12345"));
        // F2 runs the chosen search. RG "12345" matches only ANA PAULA, not ANA MARIA's "123456",
        // so the RG search is exact and not a prefix match. After the search, focus goes to the
        // grid.
        QTest::keyClick(w->edtLocRG, Qt::Key_F2);
        QCOMPARE(nomesDaLista(*w), QStringList{QStringLiteral("ANA PAULA")});
        QVERIFY(w->grdPaciente->hasFocus());

        // name: those that start with the text, in name order; typed in lower case
        w->edtLocNome->setFocus();
        QTest::keyClicks(w->edtLocNome, QStringLiteral("ana"));
        QVERIFY(w->rbNome->isChecked()); // entering the field chose its option
        QTest::keyClick(w->edtLocNome, Qt::Key_F2);
        // "ana" finds names that start with ANA, in name order: ANA MARIA before ANA PAULA.
        // MARIANA contains "ANA" but does not start with it, so it is left out.
        QCOMPARE(nomesDaLista(*w), (QStringList{QStringLiteral("ANA MARIA"), QStringLiteral("ANA PAULA")}));

        // a "%" typed is a character, not a wildcard
        w->edtLocNome->clear();
        QTest::keyClicks(w->edtLocNome, QStringLiteral("%ANA"));
        QTest::keyClick(w->edtLocNome, Qt::Key_F2);
        // If "%" were passed through as a wildcard, "%ANA" would match all three names. The empty
        // list shows it is matched as a plain character.
        QVERIFY(nomesDaLista(*w).isEmpty());

        // registration number
        w->edtLocMatricula->setFocus();
        QTest::keyClicks(w->edtLocMatricula, QString::number(anaPaula));
        QVERIFY(w->rbMatricula->isChecked());
        // Focusing the registration field selected its option, and the search finds the person by
        // the key kept in anaPaula.
        QTest::keyClick(w->edtLocMatricula, Qt::Key_F2);
        QCOMPARE(nomesDaLista(*w), QStringList{QStringLiteral("ANA PAULA")});
        // "1%" is searched as typed and finds nobody, so "%" is not a wildcard here either.
        w->edtLocMatricula->setText(QStringLiteral("1%"));
        QTest::keyClick(w->edtLocMatricula, Qt::Key_F2);
        QVERIFY(nomesDaLista(*w).isEmpty());

        // Enter on the grid opens the person
        QTest::keyClick(w->edtLocMatricula, Qt::Key_Backspace);
        QTest::keyClick(w->edtLocMatricula, Qt::Key_Backspace);
        QTest::keyClicks(w->edtLocMatricula, QString::number(anaPaula));
        QTest::keyClick(w->edtLocMatricula, Qt::Key_F2);
        // Opening a person from the grid shows the data page, stamps a new entry time and puts
        // focus on the RG field.
        abreLinha(*w, 0);
        QCOMPARE(w->pages->currentWidget(), w->panDados);
        QCOMPARE(w->edtNome->text(), QStringLiteral("ANA PAULA"));
        QVERIFY(w->HoraEntradaAtendimento.isValid());
        QVERIFY(w->edtRG->hasFocus());
        CHECK_MESSAGES(*rec);
    }

    void nameSearchIgnoresAccentsAndFindsAnyPart()
    {
        Pessoa p;
        // Five names are created with no RG, some with accents and mixed case, to test how name
        // search folds accents and case.
        for (const char *nome : {"JOSÉ DA CONCEIÇÃO", "José Antônio Pereira", "JOSEFA LIMA", "MARIA CONCEICAO",
                                 "JOAO JOSE"}) {
            p.nome = QString::fromUtf8(nome);
            p.rg.clear();
            criaPessoa(p);
        }
        auto w = janela();

        // the start of the name, typed without accents and in lower case; the reader's order
        w->edtLocNome->setFocus();
        QTest::keyClicks(w->edtLocNome, QStringLiteral("jose"));
        QVERIFY(!w->chkQualquerParte->isChecked());
        QTest::keyClick(w->edtLocNome, Qt::Key_F2);
        // Accents and case are ignored both when matching and when ordering. "JOSE ANTONIO" sorts
        // before "JOSE DA", which sorts before "JOSEFA" because a space comes before F. JOAO JOSE
        // does not start with JOSE, so it is left out.
        QCOMPARE(nomesDaLista(*w), (QStringList {"José Antônio Pereira", "JOSÉ DA CONCEIÇÃO", "JOSEFA LIMA"}));
        // answered by the name index, not by reading every person
        {
            // The window's own SQL is planned again. The plan must name the name index and contain
            // no "P NATURAL" entry, which a read of every row would produce; the plan text is
            // printed if the check fails.
            db::Query q(DM->Transacao1, w->qrPacienteDoador.selectSql());
            const QString plano = q.plan();
            QVERIFY2(plano.contains(QStringLiteral("IX_PACIENTEDOADOR_NOME")) && !plano.contains(QStringLiteral("P NATURAL")),
                     qPrintable(plano));
        }

        // any part of the name: a surname, also without accents
        w->edtLocRG->setFocus();
        // The box is clicked while another search field has focus, and it still switches the
        // search to by-name.
        w->chkQualquerParte->click();
        QVERIFY(w->rbNome->isChecked()); // the box chose the name search
        w->edtLocNome->clear();
        w->edtLocNome->setFocus();
        QTest::keyClicks(w->edtLocNome, QStringLiteral("conceicao"));
        QTest::keyClick(w->edtLocNome, Qt::Key_F2);
        // "conceicao" matches inside the names, accents or not: JOSÉ DA CONCEIÇÃO and MARIA
        // CONCEICAO.
        QCOMPARE(nomesDaLista(*w), (QStringList {"JOSÉ DA CONCEIÇÃO", "MARIA CONCEICAO"}));
        {
            // read once and sorted, not by walking the name index row by row (see filtroPessoasPorNome)
            db::Query q(DM->Transacao1, w->qrPacienteDoador.selectSql());
            const QString plano = q.plan();
            // A search on any part of the name must show a SORT step and must not walk an index
            // for its order.
            QVERIFY2(plano.contains(QStringLiteral("SORT")) && !plano.contains(QStringLiteral("ORDER IX_")), qPrintable(plano));
        }
        w->edtLocNome->clear();
        QTest::keyClicks(w->edtLocNome, QStringLiteral("JOSE"));
        QTest::keyClick(w->edtLocNome, Qt::Key_F2);
        // JOAO JOSE now matches because JOSE appears inside it, and it sorts first since "JOAO"
        // comes before "JOSE".
        QCOMPARE(nomesDaLista(*w), (QStringList {"JOAO JOSE", "José Antônio Pereira", "JOSÉ DA CONCEIÇÃO", "JOSEFA LIMA"}));
        // a "%" is still a character
        w->edtLocNome->setText(QStringLiteral("%"));
        QTest::keyClick(w->edtLocNome, Qt::Key_F2);
        QVERIFY(nomesDaLista(*w).isEmpty());
        // the box off again: back to the start of the name
        w->chkQualquerParte->click();
        w->edtLocNome->setText(QStringLiteral("CONCEICAO"));
        QTest::keyClick(w->edtLocNome, Qt::Key_F2);
        // With the box cleared, the search matches only at the start again, so CONCEICAO finds no
        // name that begins with it.
        QVERIFY(nomesDaLista(*w).isEmpty());
        CHECK_MESSAGES(*rec);
    }

    void mostrarTodosELocalizacaoNaLista()
    {
        // more persons than the grid fetches at once
        db::Query q(DM->Transacao1, QStringLiteral("insert into PacienteDoador (Controle, Nome, RG, Doador, Paciente) "
                                                   "values (next value for PacienteDoador, :nome, :rg, 'S', 'N')"));
        for (int i = 1; i <= 400; ++i) {
            // The number is padded to four digits, so name and RG order follow the number. For
            // example, 7 gives "PESSOA 0007" and "R0007".
            const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            q.bind("nome", QStringLiteral("PESSOA ") + n).bind("rg", QStringLiteral("R") + n).exec();
        }
        // commitRetaining commits the 400 rows so the window's dataset can see them, and keeps
        // Transacao1 open for the queries that follow.
        DM->Transacao1.commitRetaining();
        auto w = janela();
        QVERIFY(!w->grpLocalizar2->isEnabled());
        // F3 lists everyone and enables the second search group, which moves through the list
        // instead of querying it again.
        QTest::keyClick(w->edtLocRG, Qt::Key_F3);
        QVERIFY(w->grpLocalizar2->isEnabled());
        db::Dataset &ds = w->qrPacienteDoador;
        QVERIFY(!ds.allFetched());
        QVERIFY(ds.rowCount() < 400); // only what the grid shows was read

        auto nomeAtual = [&ds] { return ds.value(QStringLiteral("NOME")).toString(); };
        QTest::keyClicks(w->edtLoc2Nome, QStringLiteral("pessoa 03"));
        // Typing "pessoa 03" moves the cursor to the first name starting with "PESSOA 03", which
        // is PESSOA 0300. Rows are read only as far as needed, so fewer than 400 are fetched, and
        // the grid's current row follows the dataset cursor.
        QCOMPARE(nomeAtual(), QStringLiteral("PESSOA 0300"));
        QVERIFY(ds.rowCount() < 400);
        QCOMPARE(w->grdPaciente->currentIndex().row(), ds.currentRow());
        // one more letter narrows it
        QTest::keyClicks(w->edtLoc2Nome, QStringLiteral("5"));
        // The field now reads "pessoa 035", whose first match is PESSOA 0350.
        QCOMPARE(nomeAtual(), QStringLiteral("PESSOA 0350"));
        // back to an earlier name
        w->edtLoc2Nome->clear();
        QTest::keyClicks(w->edtLoc2Nome, QStringLiteral("PESSOA 001"));
        // "PESSOA 001" skips PESSOA 0001 to 0009, which read "PESSOA 000…", and lands on PESSOA
        // 0010, earlier than the current row.
        QCOMPARE(nomeAtual(), QStringLiteral("PESSOA 0010"));
        // by RG prefix
        QTest::keyClicks(w->edtLoc2RG, QStringLiteral("r0399"));
        QCOMPARE(nomeAtual(), QStringLiteral("PESSOA 0399"));
        // nobody starts with it: the cursor stays
        QTest::keyClicks(w->edtLoc2Nome, QStringLiteral("ZZ"));
        QCOMPARE(nomeAtual(), QStringLiteral("PESSOA 0399"));
        // Enter in the name field goes to the grid, Enter there opens the person
        QTest::keyClick(w->edtLoc2Nome, Qt::Key_Return);
        QVERIFY(w->grdPaciente->hasFocus());
        QTest::keyClick(w->grdPaciente, Qt::Key_Return);
        QCOMPARE(w->edtNome->text(), QStringLiteral("PESSOA 0399"));
        CHECK_MESSAGES(*rec);
    }

    void rgDuplicadoNaJanela()
    {
        Pessoa p;
        p.rg = QStringLiteral("DUP1");
        p.nome = QStringLiteral("PRIMEIRA");
        criaPessoa(p);
        auto w = janela();
        // F5 starts a new person while another person already holds "DUP1".
        QTest::keyClick(w->edtLocRG, Qt::Key_F5);
        // leaving the RG field warns
        rec->expect(MsgKind::Aviso, kMsgRGDuplicado);
        QTest::keyClicks(w->edtRG, QStringLiteral("DUP1"));
        // Leaving the RG field warns about the duplicate but does not hold focus there.
        QTest::keyClick(w->edtRG, Qt::Key_Return);
        CHECK_MESSAGES(*rec);
        QVERIFY(!w->edtRG->hasFocus());
        // The empty rg leaves "DUP1" in place. The save warns again, puts focus back on RG and
        // writes nothing, so only the first DUP1 row exists.
        preencheDoador(*w, QString(), QStringLiteral("SEGUNDA"), QStringLiteral("01011980"));
        rec->expect(MsgKind::Aviso, kMsgRGDuplicado);
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QVERIFY(w->edtRG->hasFocus());
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador where RG = 'DUP1'")), 1);

        // the person himself keeps his RG
        QTest::keyClick(w->edtNome, Qt::Key_F12);
        QTest::keyClicks(w->edtLocRG, QStringLiteral("DUP1"));
        QTest::keyClick(w->edtLocRG, Qt::Key_F2);
        abreLinha(*w, 0);
        QTest::keyClicks(w->edtNomePai, QStringLiteral("JOSE"));
        // Saving the person who already owns the RG raises no duplicate warning, and the NomePai
        // change reaches the database.
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QCOMPARE(valor(QStringLiteral("select NomePai from PacienteDoador where RG = 'DUP1'")).toString(),
                 QStringLiteral("JOSE"));
    }

    void rgDuplicadoEntreDuasEstacoes()
    {
        // another desk saves the same RG after this window checked it and before the insert
        db::Database outra;
        // A second connection with its own transaction plays the other desk, apart from the
        // window's data module.
        outra.connect({env->dbPath, QStringLiteral("SYSDBA"), QString()});
        db::Transaction trOutra(outra, QStringLiteral("outra"));
        auto w = janela();
        QTest::keyClick(w->edtLocRG, Qt::Key_F5);
        preencheDoador(*w, QStringLiteral("CONC1"), QStringLiteral("PRIMEIRA DESK"), QStringLiteral("01011980"));
        // The window's beforePost hook is kept so the replacement can chain to it and it can be
        // restored for the second half.
        auto original = w->qrPacienteDoador.beforePost;
        // The replacement runs after the window's own RG check has passed. It inserts and commits
        // CONC1 from the other desk, then calls the original hook, so the window's insert meets a
        // duplicate that is already committed.
        w->qrPacienteDoador.beforePost = [&](db::Dataset &d) {
            db::Query q(trOutra, QStringLiteral("insert into PacienteDoador (Controle, RG, Nome) "
                                                "values (next value for PacienteDoador, 'CONC1', 'OUTRA DESK')"));
            q.exec();
            trOutra.commit();
            original(d);
        };
        rec->expect(MsgKind::Aviso, kMsgRGDuplicado);
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        // The refused save leaves the person in Insert with what was typed, and the committed row
        // keeps the other desk's name.
        QCOMPARE(w->qrPacienteDoador.state(), db::Dataset::Insert); // still being edited
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador where RG = 'CONC1'")), 1);
        QCOMPARE(valor(QStringLiteral("select Nome from PacienteDoador where RG = 'CONC1'")).toString(),
                 QStringLiteral("OUTRA DESK"));

        // the other desk's insert still open: the database refuses the second one as well
        w->qrPacienteDoador.beforePost = original;
        db::Query q(trOutra, QStringLiteral("insert into PacienteDoador (Controle, RG, Nome) "
                                            "values (next value for PacienteDoador, 'CONC2', 'OUTRA DESK')"));
        // This CONC2 insert is not committed yet. The window's insert of the same RG is still
        // refused with the same warning, and after the commit only the other desk's row exists.
        q.exec();
        w->edtRG->selectAll();
        QTest::keyClicks(w->edtRG, QStringLiteral("CONC2"));
        rec->expect(MsgKind::Aviso, kMsgRGDuplicado);
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        trOutra.commit();
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador where RG = 'CONC2'")), 1);
        QCOMPARE(valor(QStringLiteral("select Nome from PacienteDoador where RG = 'CONC2'")).toString(),
                 QStringLiteral("OUTRA DESK"));
    }

    void pacienteDesmarcadoZeraGrupoERh()
    {
        Pessoa p;
        p.paciente = true;
        p.rg = QStringLiteral("PAC1");
        const int cod = criaPessoa(p);
        // Group and Rh are set directly on the row, so the window has non-zero values to clear.
        db::Query u(DM->Transacao1, QStringLiteral("update PacienteDoador set GrupoSanguineo = 1, FatorRH = 2 where Controle = :c"));
        u.bind("c", cod).exec();
        DM->Transacao1.commitRetaining();
        auto w = janela();
        QTest::keyClicks(w->edtLocRG, QStringLiteral("PAC1"));
        QTest::keyClick(w->edtLocRG, Qt::Key_F2);
        abreLinha(*w, 0);
        QVERIFY(w->cboGrupoSanguineo->isEnabled());
        // An existing patient opens with the blood group combo enabled and showing the stored
        // group.
        QCOMPARE(w->cboGrupoSanguineo->currentText(), QStringLiteral("A"));
        // Clearing the patient box disables both combos and sets the group to 0 in the dataset at
        // once, before the save.
        QTest::mouseClick(w->chkPaciente, Qt::LeftButton);
        QVERIFY(!w->cboGrupoSanguineo->isEnabled());
        QVERIFY(!w->cboFatorRH->isEnabled());
        QCOMPARE(w->qrPacienteDoador.value(QStringLiteral("GRUPOSANGUINEO")).toInt(), 0);
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        // The sum is read as a single value; 0 after the save goes with the 0 already seen in the
        // dataset.
        QCOMPARE(conta(QStringLiteral("select GrupoSanguineo + FatorRH from PacienteDoador where Controle = :x"), cod), 0);
        QCOMPARE(valor(QStringLiteral("select Paciente from PacienteDoador where Controle = :x"), cod).toString(),
                 QStringLiteral("N"));
    }

    void comandosConformeDoadorEPaciente()
    {
        // a stand-in transfusion request window records whom it was opened for
        QStringList abertas;
        // The menu command these windows receive carries the person in its option. Each registered
        // factory logs the option and returns no window, so only the request is checked.
        registerWindow(QStringLiteral("TfrmSolicitacao_Transf"), [&abertas](QWidget *, const MenuCommand &c) {
            abertas << QStringLiteral("solicitacao:") + c.option;
            return nullptr;
        });
        registerWindow(QStringLiteral("TfrmHistorico"), [&abertas](QWidget *, const MenuCommand &c) {
            abertas << QStringLiteral("historico:") + c.option;
            return nullptr;
        });
        Pessoa p;
        p.doador = false;
        p.paciente = false;
        p.rg = QStringLiteral("NADA");
        const int cod = criaPessoa(p);
        auto w = janela();
        QTest::keyClicks(w->edtLocRG, QStringLiteral("NADA"));
        QTest::keyClick(w->edtLocRG, Qt::Key_F2);
        abreLinha(*w, 0);
        // neither donor nor patient: F2 and F8 only say so, F4 does nothing
        rec->expect(MsgKind::Aviso, kCampoDoador);
        QTest::keyClick(w->edtNome, Qt::Key_F2);
        rec->expect(MsgKind::Aviso, kCampoDoador);
        QTest::keyClick(w->edtNome, Qt::Key_F8);
        QTest::keyClick(w->edtNome, Qt::Key_F4);
        CHECK_MESSAGES(*rec);
        QVERIFY(abertas.isEmpty());
        // No donations window is among the top-level widgets after those keys.
        QVERIFY(QApplication::topLevelWidgets().size() > 0);
        for (QWidget *t : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TfrmDoacoes *>(t));
        // history of a donor without donations
        rec->expect(MsgKind::Aviso, QStringLiteral("Não há doacoes para exibir!"));
        // F3 on a person without donations warns and does not open the history.
        QTest::keyClick(w->edtNome, Qt::Key_F3);
        CHECK_MESSAGES(*rec);
        QVERIFY(abertas.isEmpty());

        // once a patient with a donation behind him, F4 and F3 open their windows for him
        criaDoacao(cod, Doacao{});
        QTest::mouseClick(w->chkPaciente, Qt::LeftButton);
        QTest::mouseClick(w->chkDoador, Qt::LeftButton);
        naMascara(w->edtCPF, QStringLiteral("52998224725"));
        // F4 is pressed while the edit is still open, and nothing is opened.
        QTest::keyClick(w->edtNome, Qt::Key_F4); // disabled while editing
        QVERIFY(abertas.isEmpty());
        QTest::keyClick(w->edtNome, Qt::Key_F11);
        CHECK_MESSAGES(*rec);
        QTest::keyClick(w->edtNome, Qt::Key_F4);
        QTest::keyClick(w->edtNome, Qt::Key_F3);
        // After the save, F4 opens the transfusion request and F3 the history, each with the
        // person's key as option.
        QCOMPARE(abertas, (QStringList{QStringLiteral("solicitacao:%1").arg(cod), QStringLiteral("historico:%1").arg(cod)}));
        // The factories are registered again without capturing abertas, so no later call can write
        // to that list once this function has returned.
        for (const char *n : {"TfrmSolicitacao_Transf", "TfrmHistorico"})
            registerWindow(QString::fromLatin1(n), [](QWidget *, const MenuCommand &) { return nullptr; });
    }

    // Enter in the notes moves on like everywhere else: no line break is added.
    void enterNasObservacoesPassaAdiante()
    {
        auto w = janela();
        QTest::keyClick(w->edtLocRG, Qt::Key_F5);
        QCOMPARE(w->pages->currentWidget(), w->panDados);
        w->memObs->setFocus();
        QTest::keyClicks(w->memObs, QStringLiteral("alergico"));
        // Return leaves the notes for the e-mail field without adding a line break. The text is
        // already in the dataset's OBS field before any save.
        QTest::keyClick(w->memObs, Qt::Key_Return);
        QVERIFY(!w->memObs->hasFocus());
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->edtEmail));
        QCOMPARE(w->memObs->toPlainText(), QStringLiteral("alergico"));
        QCOMPARE(w->qrPacienteDoador.value(QStringLiteral("OBS")).toString(), QStringLiteral("alergico"));
        // F12 drops the new person, so nothing is written.
        QTest::keyClick(w->edtEmail, Qt::Key_F12);
        CHECK_MESSAGES(*rec);
    }

    void excluir()
    {
        Pessoa p;
        p.rg = QStringLiteral("EXC1");
        const int semDoacao = criaPessoa(p);
        p.rg = QStringLiteral("EXC2");
        const int comDoacao = criaPessoa(p);
        criaDoacao(comDoacao, Doacao{});
        auto w = janela();
        QTest::keyClicks(w->edtLocNome, QStringLiteral("MARIA"));
        QTest::keyClick(w->edtLocNome, Qt::Key_F2);
        abreLinha(*w, 0);
        // The key of the person opened from the list is kept to check that "No" leaves that person
        // in place.
        const int primeiro = w->codigoPessoa();
        // "No" keeps him
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), false);
        QTest::keyClick(w->edtNome, Qt::Key_F7);
        CHECK_MESSAGES(*rec);
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador where Controle = :x"), primeiro), 1);
        // a person with donations is refused by the database, told as the reference windows tell it
        QVERIFY(w->qrPacienteDoador.locate(QStringLiteral("CONTROLE"), comDoacao));
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), true);
        rec->expect(MsgKind::Alerta, QStringLiteral(
            "Este registro não pode ser excluído, pois está sendo usado em outros cadastros."));
        QTest::keyClick(w->edtNome, Qt::Key_F7);
        CHECK_MESSAGES(*rec);
        // The alert shows the window's own wording, not the database's foreign-key error text.
        QVERIFY(!rec->lastText().contains(QLatin1String("FOREIGN KEY"), Qt::CaseInsensitive));
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador where Controle = :x"), comDoacao), 1);
        // one without donations goes, and the list is shown again
        QVERIFY(w->qrPacienteDoador.locate(QStringLiteral("CONTROLE"), semDoacao));
        rec->expect(MsgKind::Confirma, QStringLiteral("Deseja realmente excluir?"), true);
        QTest::keyClick(w->edtNome, Qt::Key_F7);
        CHECK_MESSAGES(*rec);
        // Deleting a person with no donations removes the row and returns the window to its search
        // page.
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador where Controle = :x"), semDoacao), 0);
        QCOMPARE(w->pages->currentWidget(), w->panLoc);
    }

    // Closing the window while a person is being edited asks first: "No" keeps the
    // window and the edit, "Yes" drops the edit and writes nothing.
    void fecharComPessoaEmEdicaoPergunta()
    {
        // The real window class is registered so the menu can create it under this name.
        registerWindow<TfrmPaciente>(QStringLiteral("TfrmPaciente"));
        Pessoa p;
        p.nome = QStringLiteral("JOSE ANTIGO");
        p.rg = QStringLiteral("FEC1");
        const int cod = criaPessoa(p);
        TfrmMenuPrincipal menu(false);
        menu.show();
        // The window is opened through the menu item, as a user would open it. aberta turns null
        // once the window is deleted, which the QTRY_VERIFY checks below wait for.
        auto *w = qobject_cast<TfrmPaciente *>(abreDoMenu(menu, QStringLiteral("Recepção Paciente/Doador"), {14}));
        QVERIFY(w);
        QPointer<TfrmPaciente> aberta(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClicks(w->edtLocRG, QStringLiteral("FEC1"));
        QTest::keyClick(w->edtLocRG, Qt::Key_F2);
        QTest::keyClick(w->grdPaciente, Qt::Key_Return);
        w->edtNome->selectAll();
        // Retyping the name puts the dataset into Edit; the field shows the text upper-cased.
        digita(w->edtNome, QStringLiteral("joão novo"));
        QCOMPARE(w->qrPacienteDoador.state(), db::Dataset::Edit);

        // Alt+F4, "No": all stays as it was
        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
        // Alt+F4 asks before closing. "No" keeps the window, the Edit state and the typed name.
        QTest::keyClick(w->edtNome, Qt::Key_F4, Qt::AltModifier);
        CHECK_MESSAGES(*rec);
        QVERIFY(aberta && w->isVisible());
        QCOMPARE(w->qrPacienteDoador.state(), db::Dataset::Edit);
        QCOMPARE(w->edtNome->text(), QStringLiteral("JOÃO NOVO"));
        // the close box, "Yes": the window goes and the person keeps his name
        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, true);
        // close() returns true once "Yes" is given. The window is then deleted, its menu slot is
        // cleared, and the stored name stays unchanged.
        QVERIFY(w->close());
        CHECK_MESSAGES(*rec);
        QTRY_VERIFY(!aberta);
        QVERIFY(!windowSlot(QStringLiteral("TfrmPaciente")));
        QCOMPARE(valor(QStringLiteral("select Nome from PacienteDoador where Controle = :x"), cod).toString(),
                 QStringLiteral("JOSE ANTIGO"));

        // a person only looked at: "Sair" closes without a question
        w = qobject_cast<TfrmPaciente *>(abreDoMenu(menu, QStringLiteral("Recepção Paciente/Doador"), {14}));
        QVERIFY(w);
        aberta = w;
        // With no edit open, Sair closes the window without a dialog.
        QTest::mouseClick(w->btnSairLoc, Qt::LeftButton);
        QTRY_VERIFY(!aberta);
        CHECK_MESSAGES(*rec);
    }

    // The main window closing, or "Sair do Sistema", with a person being typed asks the
    // same question once: "No" ends nothing, "Yes" drops the person and ends the program.
    void fecharOProgramaComPessoaEmEdicaoPergunta()
    {
        registerWindow<TfrmPaciente>(QStringLiteral("TfrmPaciente"));
        TfrmMenuPrincipal menu(false);
        // The spy counts encerrarPrograma, which fires only when the program is really ending.
        QSignalSpy fim(&menu, &TfrmMenuPrincipal::encerrarPrograma);
        menu.show();
        auto *w = qobject_cast<TfrmPaciente *>(abreDoMenu(menu, QStringLiteral("Recepção Paciente/Doador"), {14, 0}));
        QVERIFY(w);
        QPointer<TfrmPaciente> aberta(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->edtLocRG, Qt::Key_F5);
        digita(w->edtNome, QStringLiteral("conceição nova"));
        QCOMPARE(w->qrPacienteDoador.state(), db::Dataset::Insert);
        const int antes = conta(QStringLiteral("select count(*) from PacienteDoador"));

        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
        // The menu's close() returns false when the answer is "No". "Sair do Sistema" asks the
        // same question, and neither path ends the program or touches the person being typed.
        QVERIFY(!menu.close());
        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, false);
        menu.comando(QStringLiteral("Sair do Sistema"))->trigger();
        CHECK_MESSAGES(*rec);
        QCOMPARE(fim.count(), 0);
        QVERIFY(menu.isVisible());
        QVERIFY(aberta && w->isVisible());
        QCOMPARE(w->qrPacienteDoador.state(), db::Dataset::Insert);
        QCOMPARE(w->edtNome->text(), QStringLiteral("CONCEIÇÃO NOVA"));

        rec->expect(MsgKind::Confirma, kMsgDescartarAlteracoes, true);
        // With "Yes", the question is asked once even though the menu and the person window both
        // take part. The program-end signal fires once, and the unsaved person is not written.
        QVERIFY(menu.close());
        CHECK_MESSAGES(*rec); // asked once, not again by the person window
        QCOMPARE(fim.count(), 1);
        QTRY_VERIFY(!aberta);
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador")), antes);
    }

    void desistirVoltaParaABusca()
    {
        auto w = janela();
        QTest::keyClick(w->edtLocRG, Qt::Key_F5);
        QTest::keyClicks(w->edtRG, QStringLiteral("ZZ9"));
        // F12 with only an RG typed goes back to the search page with focus on its RG field. The
        // dataset returns to Browse, and nothing is saved or asked.
        QTest::keyClick(w->edtRG, Qt::Key_F12);
        QCOMPARE(w->pages->currentWidget(), w->panLoc);
        QVERIFY(w->edtLocRG->hasFocus());
        QCOMPARE(w->qrPacienteDoador.state(), db::Dataset::Browse);
        QCOMPARE(conta(QStringLiteral("select count(*) from PacienteDoador")), 0);
        CHECK_MESSAGES(*rec);
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, with init and
// cleanup around each.
QTEST_MAIN(TestPaciente)
#include "tst_paciente.moc"
