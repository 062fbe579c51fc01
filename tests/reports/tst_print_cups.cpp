// Printing without the dialog through the system's printing queues (CUPS). Where this test may
// run a print server (root, cupsd and the PDF printer driver installed) it starts one of its own
// on a socket in its folder, adds two PDF queues (a list printer and a label printer), prints the
// bleeding label from its window and the list of rejection reasons, and reads the PDFs the queues
// wrote: texts and the barcode. Otherwise those cases are skipped, saying why.
#include "core/DataModule.h"
#include "donorcards/Etiqueta_Sangria.h"
#include "reports/DatasetPipeline.h"
#include "reports/DataRel.h"
#include "reports/Impressoras.h"
#include "support/Helpers.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"
#include "support/Impressos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

using aux::codigosPrimeiraPagina;

QString rodar(const QString &programa, const QStringList &args, int *status = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    if (!p.waitForFinished(60000))
        p.kill();
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// The PDFs a queue wrote into its folder, waiting up to 'ms' for 'n' of them.
QStringList esperaPdfs(const QString &pasta, int n, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    QStringList l;
    while (t.elapsed() < ms) {
        l.clear();
        for (const QString &f : QDir(pasta).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
            const QString path = QDir(pasta).filePath(f);
            // complete once the backend closed it: pdfinfo reads it whole
            int st = -1;
            rodar(QStringLiteral("pdfinfo"), {path}, &st);
            if (st == 0)
                l << path;
        }
        if (l.size() >= n)
            return l;
        QTest::qWait(250);
    }
    return l;
}

constexpr const char *kFilaLista = "CruorixTesteLista";
constexpr const char *kFilaEtiqueta = "CruorixTesteEtiqueta";

} // namespace

class TestPrintCups : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_porQueNao; // why no print server runs here (empty: it runs)
    QStringList m_confs; // the PDF driver's configuration files of the queues, removed at the end

    QString pastaDe(const char *fila) const { return m_dir.filePath(QLatin1String(fila)); }

    bool iniciaCups()
    {
        if (geteuid() != 0) {
            m_porQueNao = QStringLiteral("a print server and its PDF queue need root here (the PDF driver writes its "
                                         "configuration under /etc/cups)");
            return false;
        }
        for (const char *f : {"/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf", "/usr/sbin/lpadmin"})
            if (!QFileInfo(QLatin1String(f)).isExecutable()) {
                m_porQueNao = QStringLiteral("%1 is not installed (cups-daemon, printer-driver-cups-pdf)").arg(QLatin1String(f));
                return false;
            }
        for (const char *f : {"pdfinfo", "pdftotext", "pdftoppm", "zbarimg"})
            if (QStandardPaths::findExecutable(QLatin1String(f)).isEmpty()) {
                m_porQueNao = QStringLiteral("%1 is not installed").arg(QLatin1String(f));
                return false;
            }
        const QString raiz = m_dir.filePath(QStringLiteral("cups"));
        for (const char *d : {"spool", "cache", "state", "log"})
            QDir().mkpath(raiz + QLatin1Char('/') + QLatin1String(d));
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QFile files(raiz + QStringLiteral("/cups-files.conf"));
        files.open(QIODevice::WriteOnly);
        files.write(QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                                   "TempDir %1/spool\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                   "PageLog %1/log/page_log\nSystemGroup root\nUser lp\nGroup lp\n")
                        .arg(raiz)
                        .toUtf8());
        files.close();
        const QString socket = raiz + QStringLiteral("/cups.sock");
        QFile conf(raiz + QStringLiteral("/cupsd.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("LogLevel info\nListen %1\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                       .arg(socket)
                       .toUtf8());
        conf.close();
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"), conf.fileName(), QStringLiteral("-s"), files.fileName()});
        if (!m_cupsd.waitForStarted(10000)) {
            m_porQueNao = QStringLiteral("cupsd does not start: ") + m_cupsd.errorString();
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(socket) && t.elapsed() < 15000 && m_cupsd.state() == QProcess::Running)
            QTest::qWait(100);
        if (!QFileInfo::exists(socket)) {
            m_porQueNao = QStringLiteral("cupsd did not open its socket: ") + QString::fromUtf8(m_cupsd.readAll());
            return false;
        }
        // this process and the tools it runs talk to this server only
        qputenv("CUPS_SERVER", socket.toUtf8());
        for (const char *fila : {kFilaLista, kFilaEtiqueta}) {
            const QString pasta = pastaDe(fila);
            QDir().mkpath(pasta);
            QFile::setPermissions(pasta, QFileDevice::Permissions(0x7777)); // the driver writes as another user
            // the driver reads cups-pdf-<name>.conf for a queue whose device is cups-pdf:/<name>
            QFile c(QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(QLatin1String(fila)));
            if (!c.open(QIODevice::WriteOnly)) {
                m_porQueNao = QStringLiteral("cannot write ") + c.fileName();
                return false;
            }
            m_confs << c.fileName();
            c.write(QStringLiteral("Out %1\nAnonDirName %1\nLabel 0\n").arg(pasta).toUtf8());
            c.close();
            int st = -1;
            const QString saida = rodar(QStringLiteral("/usr/sbin/lpadmin"),
                                        {QStringLiteral("-p"), QLatin1String(fila), QStringLiteral("-E"), QStringLiteral("-v"),
                                         QStringLiteral("cups-pdf:/") + QLatin1String(fila), QStringLiteral("-P"),
                                         QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"),
                                         QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")},
                                        &st);
            if (st != 0) {
                m_porQueNao = QStringLiteral("lpadmin could not add the PDF queue: ") + saida;
                return false;
            }
        }
        return true;
    }

    // The program's INI with the two queues and no PDF folder: printing goes to the queues.
    static void escreveIni(TestEnv &env, const QString &lista, const QString &etiquetas)
    {
        QString ini = env.defaultIni();
        ini.replace(QStringLiteral("PastaImpressao=%1\n").arg(env.printDir),
                    QStringLiteral("Impressora=%1\nImpressoraEtiquetas=%2\n").arg(lista, etiquetas));
        env.writeIni(ini);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!iniciaCups())
            qInfo().noquote() << "No print server for this test:" << m_porQueNao;
    }

    void cleanupTestCase()
    {
        for (const QString &c : m_confs)
            QFile::remove(c);
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished();
            }
        }
        qunsetenv("CUPS_SERVER");
    }

    // Which queue a page goes to: label stock to the label queue when there is one.
    void queueByPageSize_data()
    {
        QTest::addColumn<QSizeF>("pagina");
        QTest::addColumn<QString>("etiquetas");
        QTest::addColumn<QString>("fila");
        QTest::newRow("label 102x76") << QSizeF(102, 76) << "ETQ" << "ETQ";
        QTest::newRow("label turned") << QSizeF(76, 102) << "ETQ" << "ETQ";
        QTest::newRow("A4") << QSizeF(210, 297) << "ETQ" << "LISTA";
        QTest::newRow("A5 landscape") << QSizeF(210, 148) << "ETQ" << "LISTA";
        QTest::newRow("largest label") << QSizeF(110, 110) << "ETQ" << "ETQ";
        QTest::newRow("label, no label queue") << QSizeF(102, 76) << "" << "LISTA";
    }

    void queueByPageSize()
    {
        QFETCH(QSizeF, pagina);
        QFETCH(QString, etiquetas);
        QFETCH(QString, fila);
        QCOMPARE(filaPara(pagina, Impressoras {QStringLiteral("LISTA"), etiquetas}), fila);
    }

    // The queues as the INI names them, and none when it names none.
    void queuesFromTheIni()
    {
        TestEnv env(TestEnv::Options {false, true});
        escreveIni(env, QStringLiteral("Laser_A4"), QStringLiteral("Zebra-Etiquetas"));
        Impressoras i = leImpressoras(env.iniPath);
        QCOMPARE(i.lista, QStringLiteral("Laser_A4"));
        QCOMPARE(i.etiquetas, QStringLiteral("Zebra-Etiquetas"));
        env.writeIni(env.defaultIni());
        i = leImpressoras(env.iniPath);
        QVERIFY(i.lista.isEmpty() && i.etiquetas.isEmpty());
    }

    // A queue named in the INI that the system does not have: the message names it and nothing
    // is printed anywhere (before, the printout went to a PDF without a file name and failed
    // with the message of no printer at all).
    void missingQueue()
    {
        TestEnv env;
        escreveIni(env, QStringLiteral("FilaQueNaoExiste"), QString());
        MessageRecorder rec;
        env.startDM();
        CHECK_MESSAGES(rec);
        QVERIFY(DMRel->carrega(QStringLiteral("MotivoRejeicao")));
        db::Dataset rejeicoes(DM->Transacao1);
        rejeicoes.setSelectSql(QStringLiteral("select CONTROLE, DESCRICAO, CODIGO, SETOR, TIPO from TABELAREJEICAO order by DESCRICAO"));
        DatasetPipeline p(QStringLiteral("Rejeicoes"), &rejeicoes);
        DMRel->registraPipeline(&p);
        rejeicoes.open();
        rec.expect(MsgKind::Alerta, QStringLiteral("Impressora não disponível: FilaQueNaoExiste"));
        QVERIFY(!DMRel->imprime(ReportRunner::Device::Printer, false));
        CHECK_MESSAGES(rec);
        QVERIFY(QDir(env.printDir).entryList(QDir::Files).isEmpty());
    }

    // The bleeding label from its window and a list, printed without the dialog: each reaches its
    // own queue, and what the queues wrote reads back (texts, the patient's barcode).
    void labelAndListThroughTheQueues()
    {
        if (!m_porQueNao.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no print server here: ") + m_porQueNao));
        TestEnv env;
        escreveIni(env, QLatin1String(kFilaLista), QLatin1String(kFilaEtiqueta));
        MessageRecorder rec;
        env.startDM();
        CHECK_MESSAGES(rec);
        aux::Pessoa pp;
        pp.nome = QStringLiteral("JOANA IMPRESSA NA FILA");
        pp.paciente = true;
        pp.doador = false;
        const int paciente = aux::criaPessoa(pp);

        // the label, as the window prints it
        {
            TfrmEtiqueta_Sangria w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.edtMatricula->setFocus();
            QTest::keyClicks(w.edtMatricula, QString::number(paciente));
            QTest::keyClick(w.edtMatricula, Qt::Key_Return);
            QVERIFY(w.btnEtiqueta->isEnabled());
            rec.expect(MsgKind::Confirma, QStringLiteral("Deseja realmente imprimir etiquetas?"), true);
            QTest::mouseClick(w.btnEtiqueta, Qt::LeftButton);
            CHECK_MESSAGES(rec);
        }
        // the list
        QVERIFY(DMRel->carrega(QStringLiteral("MotivoRejeicao")));
        db::Dataset rejeicoes(DM->Transacao1);
        rejeicoes.setSelectSql(QStringLiteral("select CONTROLE, DESCRICAO, CODIGO, SETOR, TIPO from TABELAREJEICAO order by DESCRICAO"));
        DatasetPipeline p(QStringLiteral("Rejeicoes"), &rejeicoes);
        DMRel->registraPipeline(&p);
        rejeicoes.open();
        QVERIFY(DMRel->imprime(ReportRunner::Device::Printer, false));
        CHECK_MESSAGES(rec);
        QVERIFY(QDir(env.printDir).entryList(QDir::Files).isEmpty()); // nothing went the PDF-folder way

        const QStringList etiquetas = esperaPdfs(pastaDe(kFilaEtiqueta), 1);
        QCOMPARE(etiquetas.size(), 1);
        const QString te = rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), etiquetas.first(), QStringLiteral("-")});
        QCOMPARE(codigosPrimeiraPagina(etiquetas.first(), nullptr, m_dir.path()), QStringList {QStringLiteral("CODE-128:%1").arg(paciente)});
        QVERIFY2(te.contains(QStringLiteral("JOANA IMPRESSA NA FILA")), qPrintable(te));
        QVERIFY(te.contains(QStringLiteral("SANGRIA TERAPÊUTICA")));

        const QStringList listas = esperaPdfs(pastaDe(kFilaLista), 1);
        QCOMPARE(listas.size(), 1);
        const QString tl = rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), listas.first(), QStringLiteral("-")});
        QVERIFY2(tl.contains(QStringLiteral("Tabela de Rejeições / Intercorrências")), qPrintable(tl.left(500)));
        QVERIFY(tl.contains(QStringLiteral("Hemoglobina/hematócrito abaixo do mínimo")));
        QVERIFY(!tl.contains(QStringLiteral("JOANA"))); // each printout in its own queue
        QCOMPARE(esperaPdfs(pastaDe(kFilaEtiqueta), 2, 2000).size(), 1);
    }
};

QTEST_MAIN(TestPrintCups)
#include "tst_print_cups.moc"
