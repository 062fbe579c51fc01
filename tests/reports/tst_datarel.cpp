// The report data module: the registration card from the database, initials, and
// cruorix-admin report.
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "db/Query.h"
#include "reports/DataRel.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

// Tests the report data module against a fresh test database. Each test starts a data module
// through TestEnv, loads a small fixture on Transacao1 and commits it. It then prints the
// registration card through DMRel and reads the produced PDF back as text with the pdftotext tool.
// MessageRecorder and CHECK_MESSAGES compare the dialogs shown against those expected. Besides the
// card, the tests cover the history pipeline's columns and transaction, long names printed whole,
// the alert for a missing template, the computed Iniciais field, and the exit codes of the
// cruorix-admin report command.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs one statement on Transacao1 and commits nothing, so each caller ends its inserts with
// commitRetaining.
void exec(TDM &dm, const QString &sql)
{
    db::Query q(dm.Transacao1, sql);
    q.exec();
}

// a donor with an earlier collected donation and a new one for a named patient
void fixture(TDM &dm)
{
    // Donor 90001 and patient 90002; the patient row sets only PACIENTE to 'S'.
    exec(dm, QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME, RG, DATANASC, SEXO, DOADOR, PACIENTE) "
                            "values (90001, 'Conceição Aparecida dos Santos', '12345678', '1980-05-02', 'Feminino', 'S', 'N')"));
    exec(dm, QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME, RG, DATANASC, PACIENTE) "
                            "values (90002, 'Paciente Internado Silva', '999', '1950-01-01', 'S')"));
    // Donation 90010, with every stage 'L' and bag 5501, is the earlier donation that must appear
    // in the history.
    exec(dm, QStringLiteral("insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO, CODMOTIVODOACAO, STRIAGEM, SCOLETA, "
                            "STIPAGEM, SFRACIONAMENTO, SSOROLOGIA, STATUS, NBOLSA) "
                            "values (90010, 90001, '2026-06-01', 1, 'L', 'L', 'L', 'L', 'L', 'L', 5501)"));
    // Donation 90020 is later, directed to patient 90002, and has every stage 'AG'; it is the one
    // the awaiting-screening filter keeps.
    exec(dm, QStringLiteral("insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO, CODMOTIVODOACAO, CODPACIENTE, STRIAGEM, "
                            "SCOLETA, STIPAGEM, SFRACIONAMENTO, SSOROLOGIA, STATUS) "
                            "values (90020, 90001, '2026-12-15', 1, 90002, 'AG', 'AG', 'AG', 'AG', 'AG', 'AG')"));
    // Commits while keeping Transacao1 usable for the tests' later statements.
    dm.Transacao1.commitRetaining();
}

} // namespace

class TestDataRel : public QObject {
    Q_OBJECT
private slots:
    void registrationCard()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        fixture(*dm);
        TDMRel &rel = *DMRel;
        MessageRecorder rec;
        using F = FichaCadastral::Filtro;
        const auto impresso = FichaCadastral::Resultado::Impresso;
        // the donations of the donor (both: one card each)
        F doDoador;
        doDoador.codDoador = 90001;
        // Filtering by donor selects both donations, one card each, so the run reports two pages.
        QCOMPARE(rel.fichaCadastral.imprime(doDoador, ReportRunner::Device::Printer), impresso);
        QCOMPARE(rel.Relatorio.lastPageCount(), 2);
        // the donations awaiting screening: the new one only
        QCOMPARE(rel.fichaCadastral.imprime(F::aguardandoTriagemDoDoador(90001), ReportRunner::Device::Printer), impresso);
        CHECK_MESSAGES(rec);
        const QStringList files = rel.Relatorio.lastFiles();
        QCOMPARE(files.size(), 1);
        // Printing to the Printer device writes a PDF into the environment's print folder, and
        // pdfText reads that file back.
        QVERIFY(files.first().startsWith(env.printDir));
        const QString text = pdfText(files.first());
        QVERIFY(text.contains(QStringLiteral("Conceição Aparecida dos Santos")));
        QVERIFY(text.contains(QStringLiteral("90020")));          // the latest donation is the card's
        QVERIFY(text.contains(QStringLiteral("5501")));           // the earlier one is in the history
        QVERIFY(text.contains(QStringLiteral("Paciente Internado Silva"))); // the directed donation's patient
        // \s+ lets any spacing from -layout match; 90020 has exactly one earlier donation, 90010.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Doações anteriores:\\s+1"))));

        // the card of the earlier donation has no earlier donations and no patient
        QCOMPARE(rel.fichaCadastral.imprime(F::daDoacao(90010), ReportRunner::Device::Printer), impresso);
        const QString first = pdfText(rel.Relatorio.lastFiles().first());
        QVERIFY(!first.contains(QStringLiteral("Paciente Internado Silva")));
        // 90010 is the donor's first donation, so its count is 0 and it has no directed patient.
        QVERIFY(first.contains(QRegularExpression(QStringLiteral("Doações anteriores:\\s+0"))));

        // An unknown donor gives SemDoacoes; this call uses the default device, and no message may
        // be shown.
        QCOMPARE(rel.fichaCadastral.imprime(F::aguardandoTriagemDoDoador(424242)), FichaCadastral::Resultado::SemDoacoes);
        CHECK_MESSAGES(rec);
    }

    void historyPipelineHasEveryColumn()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        fixture(*dm);
        // Donation 90010 gets a screening rejection (the lowest code in TABELAREJEICAO) and an
        // observation, so REJ_TRIAGEM and OBSERVACOES have values to check.
        exec(*dm, QStringLiteral("update DOACOES set REJEICAOTRIAGEM = (select min(CONTROLE) from TABELAREJEICAO), "
                                 "OBSERVACOES = 'chegou em jejum' where CONTROLE = 90010"));
        dm->Transacao1.commitRetaining();
        MessageRecorder rec;
        FichaCadastral &ficha = DMRel->fichaCadastral;
        QCOMPARE(ficha.imprime(FichaCadastral::Filtro::daDoacao(90020), ReportRunner::Device::Printer),
                 FichaCadastral::Resultado::Impresso);
        CHECK_MESSAGES(rec);
        // the history procedure's 21 columns, under their own names and in its order
        const QStringList colunas = {"NDOACAO", "DATADOACAO", "NBOLSA", "MOTIVODOACAO", "TRIAGEM", "REJ_TRIAGEM",
                                     "CODREJ_TRIAGEM", "COLETA", "REJ_COLETA", "CODREJ_COLETA", "IMUNOHEMATOLOGIA",
                                     "GRUPOSANGUINEO", "FRACIONAMENTO", "SOROLOGIA", "STATUS", "DATALIBERADO",
                                     "DOADOR", "RG", "DATANASC", "OBSERVACOES", "OBSERVACOES2"};
        QCOMPARE(ficha.HistoricoFicha.fieldNames(), colunas);
        // The report engine must resolve the name HistoricoFicha to this same pipeline object, so
        // the template's references bind to the data checked here.
        QCOMPARE(DMRel->Relatorio.pipeline(QStringLiteral("HistoricoFicha")), &ficha.HistoricoFicha);
        // the card's earlier donation, read on its own transaction
        QCOMPARE(&ficha.qrHistoricoTriagem.transaction(), &dm->Transacao2);
        QVERIFY(ficha.HistoricoFicha.first());
        QCOMPARE(ficha.HistoricoFicha.value(QStringLiteral("NDOACAO")).toInt(), 90010);
        QCOMPARE(ficha.HistoricoFicha.value(QStringLiteral("NBOLSA")).toInt(), 5501);
        QVERIFY(!ficha.HistoricoFicha.value(QStringLiteral("REJ_TRIAGEM")).toString().isEmpty());
        QCOMPARE(ficha.HistoricoFicha.value(QStringLiteral("DOADOR")).toString(),
                 QStringLiteral("Conceição Aparecida dos Santos"));
        QCOMPARE(ficha.HistoricoFicha.value(QStringLiteral("OBSERVACOES")).toString(), QStringLiteral("chegou em jejum"));
        // Only one history row: the printed donation 90020 itself is excluded.
        QVERIFY(!ficha.HistoricoFicha.next()); // the card's own donation is not its history
    }

    void longNamesPrintWhole()
    {
        // the longest names the columns hold: a hospital of 40 characters, persons of 100
        TestEnv env;
        TDM *dm = env.startDM();
        fixture(*dm);
        // The trailing figure is the name's length, one under the 40 the column holds.
        const QString hospital = QStringLiteral("HOSPITAL REGIONAL DE URGÊNCIA E TRAUMAS");  // 39
        const QString paciente = QStringLiteral("MARIA DA CONCEIÇÃO APARECIDA DE NOSSA SENHORA DOS PRAZERES E "
                                                "CAVALCANTI DE OLIVEIRA SOUZA");
        // Guards the fixture itself: the name must fit the 100-character column.
        QVERIFY(paciente.size() <= 100);
        exec(*dm, QStringLiteral("insert into HOSPITAL (CONTROLE, HOSPITAL) values (9001, '%1')").arg(hospital));
        exec(*dm, QStringLiteral("update PACIENTEDOADOR set NOME = '%1' where CONTROLE = 90002").arg(paciente));
        // Transfusion 9001 links the patient to this hospital, so the card prints the hospital's
        // name.
        exec(*dm, QStringLiteral("insert into TRANSFUSOES (CONTROLE, CODPACIENTE, HOSPITAL, FINALIZADA) "
                                 "values (9001, 90002, 9001, 'N')"));
        dm->Transacao1.commitRetaining();
        MessageRecorder rec;
        QCOMPARE(DMRel->fichaCadastral.imprime(FichaCadastral::Filtro::daDoacao(90020), ReportRunner::Device::Printer),
                 FichaCadastral::Resultado::Impresso);
        CHECK_MESSAGES(rec);
        // read back in reading order (each box's lines together), line breaks of a wrapped box joined
        QProcess p;
        // Without -layout, pdftotext emits each box's lines together in reading order.
        // simplified() turns the line breaks of a wrapped box into single spaces, so a name split
        // over lines still matches whole.
        p.start(QStringLiteral("pdftotext"), {DMRel->Relatorio.lastFiles().first(), QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString texto = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        QVERIFY2(texto.contains(hospital), qPrintable(texto));
        QVERIFY2(texto.contains(paciente), qPrintable(texto));
    }

    void missingTemplateNamesTheFile()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        fixture(*dm);
        // Removing the template from the report folder makes printing fail before any output is
        // written.
        QFile::remove(env.reportDir + QStringLiteral("/FichaCadastral.rtm"));
        MessageRecorder rec;
        rec.expect(MsgKind::Alerta);
        QCOMPARE(DMRel->fichaCadastral.imprime(FichaCadastral::Filtro::daDoacao(90020), ReportRunner::Device::Printer),
                 FichaCadastral::Resultado::NaoImpresso);
        CHECK_MESSAGES(rec);
        QVERIFY(rec.lastText().contains(QStringLiteral("FichaCadastral.rtm")));
        // No PDF may be left in the print folder.
        QVERIFY(QDir(env.printDir).entryList(QDir::Files).isEmpty());
    }

    void initialsField()
    {
        TestEnv env;
        TDM *dm = env.startDM();
        fixture(*dm);
        db::Dataset ds(dm->Transacao1);
        ds.setSelectSql(QStringLiteral("select NOME, RG from PACIENTEDOADOR where CONTROLE in (90001, 90002) order by CONTROLE"));
        ds.open();
        // Wrapped in a pipeline with true as third argument, the dataset exposes an extra Iniciais
        // field besides NOME and RG.
        DatasetPipeline p(QStringLiteral("Pessoas"), &ds, true);
        QVERIFY(p.fieldNames().contains(QStringLiteral("Iniciais")));
        QStringList iniciais;
        for (bool ok = p.first(); ok; ok = p.next())
            iniciais << p.value(QStringLiteral("iniciais")).toString();
        // "Conceição Aparecida dos Santos" gives CAS, with "dos" contributing no letter, and
        // "Paciente Internado Silva" gives PIS; the lookup of "iniciais" also shows that field
        // names match regardless of case.
        QCOMPARE(iniciais, (QStringList {"CAS", "PIS"}));
        // An unknown field gives an invalid QVariant.
        QVERIFY(!p.value(QStringLiteral("NAO_EXISTE")).isValid());
    }

    void adminReportCommand()
    {
        TestEnv env;
        // Runs the admin tool from the build's binary folder against the test database, writing
        // the PDF into the test's own folder.
        const QString admin = TestEnv::binDir() + QStringLiteral("/cruorix-admin");
        const QString out = env.dir + QStringLiteral("/motivos.pdf");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(admin, {QStringLiteral("report"), QStringLiteral("MotivoRejeicao"), QStringLiteral("--database"),
                        env.dbPath, QStringLiteral("--out"), out});
        QVERIFY(p.waitForFinished(60000));
        // On failure, the merged output of the tool is shown.
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
        const QString text = pdfText(out);
        QVERIFY(text.contains(QStringLiteral("Tabela de Rejeições")));
        QVERIFY(text.contains(QStringLiteral("DESCARTE")));

        // A template name with path components is refused with exit code 2, distinct from 1 for a
        // missing template.
        p.start(admin, {QStringLiteral("report"), QStringLiteral("../../etc/x"), QStringLiteral("--database"),
                        env.dbPath, QStringLiteral("--out"), out});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);

        p.start(admin, {QStringLiteral("report"), QStringLiteral("NaoExiste"), QStringLiteral("--database"),
                        env.dbPath, QStringLiteral("--out"), env.dir + QStringLiteral("/x.pdf")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        // A missing template exits with 1, its output names the .rtm file, and no PDF is created.
        QVERIFY(QString::fromUtf8(p.readAll()).contains(QStringLiteral("NaoExiste.rtm")));
        QVERIFY(!QFile::exists(env.dir + QStringLiteral("/x.pdf")));
    }
};

QTEST_MAIN(TestDataRel)
#include "tst_datarel.moc"
