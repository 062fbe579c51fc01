// Several workstations at once, against the Firebird server the test script starts
// (CRUORIX_TEST_SERVER): every claim of Reivindicacoes.cpp raced by worker processes on the
// same targets, and workers killed with SIGKILL in the middle of saves and imports.
#include "Corrida.h"

#include "admin/AdminDb.h"
#include "admin/Check.h"
#include "laboratory/ImportaMatrix.h"
#include "db/Query.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <memory>

using namespace corrida;

namespace {

constexpr int kTrabalhadores = 4;

QString binario()
{
    const QString dir = qEnvironmentVariable("CRUORIX_BIN_DIR", QCoreApplication::applicationDirPath());
    return QDir(dir).filePath(QStringLiteral("race_worker"));
}

// A loser's message matches one of the claim's ('*' for any text).
bool mensagemAceita(const QString &m, const QStringList &aceitas)
{
    for (const QString &a : aceitas) {
        QStringList partes = a.split(QLatin1Char('*'));
        for (QString &p : partes)
            p = QRegularExpression::escape(p);
        if (QRegularExpression(QRegularExpression::anchoredPattern(partes.join(QStringLiteral(".*"))),
                               QRegularExpression::DotMatchesEverythingOption)
                .match(m)
                .hasMatch())
            return true;
    }
    return false;
}

} // namespace

class TestRace : public QObject {
    Q_OBJECT

    QString m_caminho;   // host/port:path of the race database
    QString m_arquivo;   // its file on this machine
    QString m_usuario, m_senha;
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<db::Transaction> m_tr;
    Base m_base;
    QList<QProcess *> m_trabalhadores;

    QStringList argumentos(int k) const
    {
        return {QStringLiteral("--database"), m_caminho, QStringLiteral("--user"), m_usuario,
                QStringLiteral("--password"), m_senha, QStringLiteral("--worker"), QString::number(k)};
    }

    static QString linha(QProcess *p, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!p->canReadLine()) {
            if (t.elapsed() > ms || (p->state() == QProcess::NotRunning && !p->waitForReadyRead(0)))
                return QStringLiteral("E no answer (exit %1: %2)")
                    .arg(p->exitCode())
                    .arg(QString::fromLocal8Bit(p->readAllStandardError()).right(600));
            p->waitForReadyRead(50);
        }
        return QString::fromUtf8(p->readLine()).trimmed();
    }

    // written to the pipe now (QProcess would otherwise hold it until this process waits on it)
    static void envia(QProcess *p, const QString &l)
    {
        p->write((l + QLatin1Char('\n')).toUtf8());
        p->waitForBytesWritten(5000);
    }

private slots:
    void initTestCase()
    {
        const QString servidor = qEnvironmentVariable("CRUORIX_TEST_SERVER");
        if (servidor.isEmpty())
            QSKIP("No test server configured (CRUORIX_TEST_SERVER): the race between workstations was not run");
        m_usuario = qEnvironmentVariable("CRUORIX_TEST_SERVER_USER");
        m_senha = qEnvironmentVariable("CRUORIX_TEST_SERVER_PASSWORD");
        // a database of the server's test login, which then owns it (and every right on it)
        const QString nome = QStringLiteral("race-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        m_arquivo = QDir(servidor.section(QLatin1Char(':'), 1)).filePath(nome);
        m_caminho = servidor + QLatin1Char('/') + nome;
        m_db = std::make_unique<db::Database>(QStringLiteral("coordenador"));
        QElapsedTimer t;
        t.start();
        // forced writes off: thousands of small commits, and no power is cut in the middle of a test
        createDatabase(*m_db, {m_caminho, m_usuario, m_senha, 0});
        std::printf("race database created on the server in %lld ms\n", t.elapsed());
        m_tr = std::make_unique<db::Transaction>(*m_db, QStringLiteral("coordenador"));
        m_base.tr = m_tr.get();
        for (int i = 0; i < 2; ++i) {
            const int c = m_base.novoId("PACIENTEDOADOR");
            m_base.exec(QStringLiteral(
                "insert into PacienteDoador (Controle, RG, Nome, Naturalidade, Nacionalidade, DataNasc, Sexo, CordaPele, "
                "EstadoCivil, Profissao, Endereco, Bairro, Municipio, Paciente, Doador, Status, Reconvocavel, "
                "GrupoSanguineo, FatorRh) values (:c, :rg, :n, 2, 1, '1980-05-05', 'Feminino', 1, 1, 1, 'RUA A, 10', "
                "'CENTRO', 2, :p, :d, 'AG', 'Não', 4, 1)"),
                {{QStringLiteral("c"), c}, {QStringLiteral("rg"), QStringLiteral("RACE%1").arg(c)},
                 {QStringLiteral("n"), i ? QStringLiteral("PACIENTE DA CORRIDA") : QStringLiteral("DOADOR DA CORRIDA")},
                 {QStringLiteral("p"), i ? QStringLiteral("S") : QStringLiteral("N")},
                 {QStringLiteral("d"), i ? QStringLiteral("N") : QStringLiteral("S")}});
            (i ? m_base.paciente : m_base.doador) = c;
        }
        m_tr->commit();

        for (int k = 0; k < kTrabalhadores; ++k) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->start(binario(), argumentos(k));
            QVERIFY2(p->waitForStarted(10000), qPrintable(binario()));
            m_trabalhadores << p;
        }
        for (QProcess *p : std::as_const(m_trabalhadores)) {
            const QString r = linha(p, 60000);
            QVERIFY2(r == QLatin1String("PRONTO"), qPrintable(r));
        }
    }

    void cleanupTestCase()
    {
        for (QProcess *p : std::as_const(m_trabalhadores)) {
            envia(p, QStringLiteral("Q"));
            p->closeWriteChannel();
            if (!p->waitForFinished(5000))
                p->kill();
        }
        if (m_db) {
            m_tr.reset();
            m_db->disconnect();
        }
        if (!m_arquivo.isEmpty())
            QFile::remove(m_arquivo); // the folder is the server's, removed with it
    }

    // Every claim, raced round after round by all the workstations on the same target:
    // one winner, the database holding the winner's write and nothing of the losers', and
    // each loser told with the window's message.
    void corrida_data()
    {
        QTest::addColumn<int>("indice");
        for (int i = 0; i < reivindicacoes().size(); ++i)
            QTest::newRow(qPrintable(reivindicacoes()[i].nome)) << i;
    }

    void corrida()
    {
        QFETCH(int, indice);
        const Reivindicacao &r = reivindicacoes()[indice];
        const int tentativas = qEnvironmentVariableIntValue("CRUORIX_RACE_TRIALS") > 0
            ? qEnvironmentVariableIntValue("CRUORIX_RACE_TRIALS")
            : 1000;
        const int rodadas = (tentativas + kTrabalhadores - 1) / kTrabalhadores;
        int vencedores = 0, perdedores = 0;
        QHash<QString, int> mensagens;
        QList<int> porTrabalhador(kTrabalhadores, 0);
        QElapsedTimer relogio;
        relogio.start();
        for (int rodada = 0; rodada < rodadas; ++rodada) {
            const QStringList alvos = r.prepara(m_base, rodada, kTrabalhadores);
            m_tr->commit();
            // every workstation opens the target, then all click at once
            for (int k = 0; k < kTrabalhadores; ++k)
                envia(m_trabalhadores[k], QStringLiteral("L %1 %2").arg(r.nome, alvos[k]));
            // every answer is read before any is judged: the workers stay in step for the next claim
            QStringList lidos;
            for (QProcess *p : std::as_const(m_trabalhadores))
                lidos << linha(p);
            for (const QString &l : std::as_const(lidos))
                QVERIFY2(l == QLatin1String("P"), qPrintable(QStringLiteral("round %1: %2").arg(rodada).arg(l)));
            // all click at the same moment; who is told first turns round
            const qint64 instante = QDateTime::currentMSecsSinceEpoch() + 2;
            for (int i = 0; i < kTrabalhadores; ++i)
                envia(m_trabalhadores[(rodada + i) % kTrabalhadores], QStringLiteral("G %1").arg(instante));
            QStringList respostas;
            for (QProcess *p : std::as_const(m_trabalhadores))
                respostas << linha(p);
            int vencedor = -1, nesta = 0;
            for (int k = 0; k < kTrabalhadores; ++k) {
                const QString &l = respostas[k];
                QVERIFY2(l.startsWith(QLatin1String("R ")), qPrintable(QStringLiteral("round %1, worker %2: %3").arg(rodada).arg(k).arg(l)));
                if (l == QLatin1String("R 1")) {
                    vencedor = k;
                    ++nesta;
                    ++porTrabalhador[k];
                    continue;
                }
                const QString m = QUrl::fromPercentEncoding(l.mid(4).toLatin1());
                ++mensagens[QString(m).replace(QRegularExpression(QStringLiteral("[0-9]+")), QStringLiteral("#"))];
                QVERIFY2(mensagemAceita(m, k % 2 ? r.mensagensDoPerdedor : r.mensagensDoPerdedor + r.mensagensDosPares),
                         qPrintable(QStringLiteral("round %1, worker %2 was told: %3").arg(rodada).arg(k).arg(m)));
            }
            vencedores += nesta;
            perdedores += kTrabalhadores - nesta;
            QVERIFY2(nesta == 1 || (nesta == 0 && r.todosPodemPerder),
                     qPrintable(QStringLiteral("round %1: %2 winners").arg(rodada).arg(nesta)));
            QString falha;
            QVERIFY2(r.confere(m_base, alvos, vencedor, &falha),
                     qPrintable(QStringLiteral("round %1: %2").arg(rodada).arg(falha)));
            m_tr->commit();
        }
        // a round without a winner is the exception: users would have to repeat every time
        QVERIFY2(vencedores * 10 >= rodadas * 9, qPrintable(QStringLiteral("%1 winners in %2 rounds").arg(vencedores).arg(rodadas)));
        QStringList ganhos;
        for (int n : porTrabalhador)
            ganhos << QString::number(n);
        std::printf("race %-14s trials %5d  winners %4d  losers %5d  (%lld ms; won by worker: %s)\n", qPrintable(r.nome),
                    rodadas * kTrabalhadores, vencedores, perdedores, relogio.elapsed(), qPrintable(ganhos.join(QLatin1Char('/'))));
        for (auto it = mensagens.cbegin(); it != mensagens.cend(); ++it)
            std::printf("    %5d x %s\n", it.value(), qPrintable(QString(it.key()).replace(QLatin1Char('\r'), QLatin1Char(' '))));
        std::fflush(stdout);
        if (r.todosPodemPerder)
            QVERIFY(vencedores <= rodadas);
        else
            QCOMPARE(vencedores, rodadas);
        QCOMPARE(vencedores + perdedores, rodadas * kTrabalhadores);
    }

    // Workstations killed at random moments in the middle of fractionations and reader imports
    // leave no step half done: the checker finds nothing, each file is entered whole or not at
    // all, each donation has all its components or none.
    void sigkillNoMeioDaGravacao()
    {
        QTemporaryDir temp;
        // the reader files are read by the workers on this machine
        const QString pasta = temp.path();
        constexpr int kDoacoes = 400, kArquivos = 150, kBolsasPorArquivo = 6;
        const int primeira = m_base.novoId("CAMPANHA");
        for (int f = 0; f < kArquivos; ++f) {
            QFile arq(QDir(pasta).filePath(QStringLiteral("R%1.ENV").arg(f, 4, 10, QLatin1Char('0'))));
            QVERIFY(arq.open(QIODevice::WriteOnly));
            for (int b = 0; b < kBolsasPorArquivo; ++b) {
                const int bolsa = m_base.novoId("NBOLSA");
                m_base.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                   {QStringLiteral("SSOROLOGIA"), QStringLiteral("AG")},
                                   {QStringLiteral("NBOLSA"), bolsa}});
                arq.write(QStringLiteral("20%1\r\n").arg(bolsa, 8).toLatin1());
                for (const char *exame : {"O_HCV", "O_HBC", "O_HTLV", "O_CH1"})
                    arq.write(QStringLiteral("21%1CUTOFF  0.300\r\n21%1DO      0.120\r\n21%1RES     NEG\r\n")
                                  .arg(QString::fromLatin1(exame).leftJustified(8))
                                  .toLatin1());
            }
        }
        // the newest donations: the ones the fractionating workstations take first
        for (int i = 0; i < kDoacoes; ++i)
            m_base.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("L")},
                               {QStringLiteral("STIPAGEM"), QStringLiteral("L")},
                               {QStringLiteral("SSOROLOGIA"), QStringLiteral("L")},
                               {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("AG")},
                               {QStringLiteral("NBOLSA"), m_base.novoId("NBOLSA")}});
        m_tr->commit();

        QElapsedTimer relogio;
        relogio.start();
        int mortes = 0, concluidos = 0;
        auto *rng = QRandomGenerator::global();
        for (int volta = 0; volta < 40 && relogio.elapsed() < 60000; ++volta) {
            const bool importa = volta % 2;
            QProcess p;
            QStringList a = argumentos(volta % kTrabalhadores);
            a << QStringLiteral("--crash") << (importa ? QStringLiteral("importacao") : QStringLiteral("fracionamento"))
              << QStringLiteral("--folder") << pasta;
            QString pronto;
            for (int tentativa = 0; tentativa < 5; ++tentativa) {
                p.start(binario(), a);
                QVERIFY(p.waitForStarted(10000));
                pronto = linha(&p, 60000);
                // the server may refuse a connection for a moment while it clears the killed ones
                if (pronto == QLatin1String("PRONTO") || !pronto.contains(QLatin1String("establish a connection")))
                    break;
                p.waitForFinished(10000);
                QThread::msleep(300);
            }
            QVERIFY2(pronto == QLatin1String("PRONTO"), qPrintable(QStringLiteral("turn %1: %2").arg(volta).arg(pronto)));
            // killed at a random moment of its saves
            if (p.waitForFinished(5 + int(rng->bounded(120)))) {
                QCOMPARE(p.exitCode(), 0);
                ++concluidos;
                continue;
            }
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished(10000);
            ++mortes;
        }
        const int importados = QDir(QDir(pasta).filePath(kSubpastaImportados)).entryList(QDir::Files).size();
        std::printf("SIGKILL: %d workstations killed in the middle of saves, %d ran out of work; %d of %d files imported\n",
                    mortes, concluidos, importados, kArquivos);
        QVERIFY(mortes >= 20);
        QVERIFY(importados > 0);

        // the server has undone the transactions of the dead attachments
        const QStringList achados = VerificaConsistencia(*m_tr, pasta);
        QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
        // every fractionation whole: four components per fractionated donation, none otherwise
        // (the claim and its components are committed together)
        db::Query q(*m_tr, QStringLiteral(
            "select d.Controle, d.SFracionamento, (select count(*) from Estoque e where e.CodDoacao = d.Controle) "
            "from Doacoes d where d.Controle > :xPrimeira and d.SSorologia = 'L' and d.STipagem = 'L'"));
        int fracionadas = 0;
        for (q.bind(QStringLiteral("xPrimeira"), primeira).open(); !q.eof(); q.next()) {
            const bool feito = q.value(1).toString() == QLatin1String("L");
            const int n = q.value(2).toInt();
            fracionadas += feito && n == 4 ? 1 : 0;
            QVERIFY2(feito ? n == 4 : n == 0,
                     qPrintable(QStringLiteral("donation %1: SFracionamento %2 with %3 components")
                                    .arg(q.value(0).toInt()).arg(q.value(1).toString()).arg(n)));
        }
        std::printf("SIGKILL: %d donations fractionated whole\n", fracionadas);
        QVERIFY(fracionadas > 0);
        m_tr->commit();
    }
};

QTEST_MAIN(TestRace)
#include "tst_race.moc"
