// The import of an analyser's typing results: what a good file writes, the bags it
// leaves alone, the files it refuses whole (nothing written, no success told), a
// database failure in the middle, and the same import from cruorix-admin.
#include "AuxLaboratorio.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "core/GuardedWrite.h"
#include "laboratory/ImportaTipagem.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace lab;

namespace {

// Builds one sample element whose ID is the unit code followed by the bag number. For example,
// amostra(123, x) gives ID="LAB123". Passing "XYZ" as the unit gives a sample from a foreign unit,
// and the import refuses the whole file for it.
QByteArray amostra(int nBolsa, const QByteArray &exames, const QByteArray &unidade = "LAB")
{
    return "<Amostra ID=\"" + unidade + QByteArray::number(nBolsa) + "\" Situacao=\"LIB\">" + exames + "</Amostra>\n";
}

QByteArray arquivo(const QByteArray &amostras, const QByteArray &area = "TIPA", const QByteArray &rotina = "12/03/2026")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ResultadoAnalisador versao=\"1\" Area=\"" + area
        + "\" Rotina=\"" + rotina + "\" Responsavel=\"ANA\">\n" + amostras + "</ResultadoAnalisador>\n";
}

// Six exams, one for each column the import writes, so one bag can check them all. In
// arquivoBomGravaAsDuasBolsas its typing result is expected to give group 3 and factor 2.
const QByteArray kExamesAB = "<Exame ID=\"Tipagem\" Resultado=\"AB NEG\"/><Exame ID=\"PAI\" Interpretacao=\"Negativo\"/>"
                             "<Exame ID=\"DFRACO\" Interpretacao=\"Negativo\"/><Exame ID=\"Antigeno-C\" "
                             "Interpretacao=\"Positivo\"/><Exame ID=\"Antigeno-E\" Interpretacao=\"Negativo\"/>"
                             "<Exame ID=\"HML\" Interpretacao=\"Título alto de hemolisina anti-A\"/>";
// Only typing and PAI, so a bag imported from it keeps DFRACO null. Its typing result is written
// in lower case, and the test still expects group 4 and factor 1 from it.
const QByteArray kExamesO = "<Exame ID=\"Tipagem\" Resultado=\"o pos\"/><Exame ID=\"PAI\" Interpretacao=\"Positivo Frio\"/>";

// The typing columns the import may touch, to compare before and after.
QVariantHash tipagem(int controle)
{
    // Copies only these columns of the row linha returns. Comparing two snapshots therefore
    // ignores writes to other columns, such as GS_OBSERVACOES held by the other workstation in
    // falhaNoMeioDesfazOArquivo. The snapshot still includes the reception stamp and its operator.
    const QVariantHash l = linha(controle);
    QVariantHash h;
    for (const char *c : {"GRUPOSANGUINEO", "FATORRH", "ANTICORPO1", "DFRACO", "IMUNO_ANTIGINO_C", "IMUNO_ANTIGINO_E",
                          "IMUNO_HML", "OP_TIPAGEM", "DATAIMUNO", "RECEPCAO_IMUNO", "OP_RECEPCAO_IMUNO", "STIPAGEM",
                          "STATUS"})
        h.insert(QString::fromLatin1(c), l.value(QString::fromLatin1(c)));
    return h;
}

} // namespace

class TestImportaTipagem : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;

    // Writes the bytes to a file in the test environment's directory, truncating it, so a second
    // call with the same name replaces the first. The default name is the one the expected
    // messages quote. The open result is not checked.
    QString grava(const QByteArray &conteudo, const QString &nome = QStringLiteral("tipagem.xml"))
    {
        const QString caminho = env->dir + QLatin1Char('/') + nome;
        QFile f(caminho);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(conteudo);
        return caminho;
    }

    // Runs the import with operator 42, so OP_TIPAGEM and OP_RECEPCAO_IMUNO can be told apart from
    // values set earlier. The unit code defaults to "LAB", matching amostra's default prefix. The
    // refusal table passes an empty code for its "not configured" row.
    ResultadoImportacaoTipagem importa(const QString &caminho, const QString &codigo = QStringLiteral("LAB"))
    {
        ParametrosImportacaoTipagem p;
        p.codigoUnidade = codigo;
        p.operador = 42;
        p.dataSistema = DM->DataSistema;
        return ImportaTipagem(DM->Cruorix, caminho, p);
    }

private slots:
    // Each test gets a fresh environment, a fresh message recorder and a started DM, so no rows or
    // expected messages carry over.
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
    }
    // Drops the recorder first, then the environment, then clears the global DM pointer, so the
    // next init starts without a pointer to the old module.
    void cleanup()
    {
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // Two bags typed from the file; the reception is stamped only where it was missing;
    // the typing stays awaiting, to be finished in the window.
    void arquivoBomGravaAsDuasBolsas()
    {
        // The first bag has no immunohematology reception, so the import must stamp one. The
        // second bag keeps the reception it was created with, and that reception must survive.
        const int doador = pessoa(QStringLiteral("ANA LUCIA"));
        Bolsa semRecepcao;
        semRecepcao.recebidaImuno = false;
        const int b1 = bolsa(doador, semRecepcao);
        const int b2 = bolsa(pessoa(QStringLiteral("BRUNO")));
        const QDateTime recepcaoAntiga = linha(b2).value("RECEPCAO_IMUNO").toDateTime();
        // The success notice joins its lines with \r, and "2 de 2" counts updated bags out of
        // samples in the file.
        rec->expect(MsgKind::Aviso, QStringLiteral("Importação concluida!\rArquivo: tipagem.xml\rBolsas atualizadas: 2 de 2"));
        // One second is taken off because the stored stamp has whole seconds. For example, with
        // the server at 10:00:00.700, the stamp 10:00:00.000 falls before that instant but not
        // before 09:59:59.700.
        const QDateTime antes = DM->DataHoraServidor().addSecs(-1);
        const auto r = importa(grava(arquivo(amostra(nBolsa(b1), kExamesAB) + amostra(nBolsa(b2), kExamesO))));
        CHECK_MESSAGES(*rec);
        QVERIFY(r.importado);
        QCOMPARE(r.atualizadas, 2);

        QVariantHash t = tipagem(b1);
        QCOMPARE(t["GRUPOSANGUINEO"].toInt(), 3);
        QCOMPARE(t["FATORRH"].toInt(), 2);
        QCOMPARE(t["ANTICORPO1"].toString(), QStringLiteral("Negativo"));
        QCOMPARE(t["DFRACO"].toString(), QStringLiteral("Negativo"));
        QCOMPARE(t["IMUNO_ANTIGINO_C"].toString(), QStringLiteral("Positivo"));
        QCOMPARE(t["IMUNO_ANTIGINO_E"].toString(), QStringLiteral("Negativo"));
        QCOMPARE(t["IMUNO_HML"].toString(), QStringLiteral("Título alto de hemolisina anti-A"));
        QCOMPARE(t["OP_TIPAGEM"].toInt(), 42);
        QCOMPARE(t["DATAIMUNO"].toDate(), DM->DataSistema);
        // Both status columns stay "AG": the import fills in the results but leaves the typing to
        // be finished in the window.
        QCOMPARE(t["STIPAGEM"].toString(), QStringLiteral("AG"));
        QCOMPARE(t["STATUS"].toString(), QStringLiteral("AG"));
        // the reception it relies on, stamped by the import (to the second)
        const QDateTime rec1 = t["RECEPCAO_IMUNO"].toDateTime();
        QVERIFY(rec1 >= antes && rec1 <= DM->DataHoraServidor());
        QCOMPARE(rec1.time().msec(), 0);
        QCOMPARE(t["OP_RECEPCAO_IMUNO"].toInt(), 42);

        t = tipagem(b2);
        QCOMPARE(t["GRUPOSANGUINEO"].toInt(), 4);
        QCOMPARE(t["FATORRH"].toInt(), 1);
        QCOMPARE(t["ANTICORPO1"].toString(), QStringLiteral("Positivo Frio"));
        QVERIFY(t["DFRACO"].isNull()); // no such exam in the file
        // an earlier reception is kept with its user
        QCOMPARE(t["RECEPCAO_IMUNO"].toDateTime(), recepcaoAntiga);
        // The operator stays 99 rather than the importing operator 42, which shows the existing
        // reception was not rewritten.
        QCOMPARE(t["OP_RECEPCAO_IMUNO"].toInt(), 99);
    }

    // A typed bag is left as it was, a bag not found is told; the rest is imported.
    void bolsasTipadasEInexistentesFicam()
    {
        // sTipagem "L" marks the bag as already typed, so the file's result for it is skipped and
        // reported.
        Bolsa tipada;
        tipada.sTipagem = QStringLiteral("L");
        tipada.grupo = 1;
        tipada.fatorRh = 1;
        tipada.anticorpo1 = QStringLiteral("Negativo");
        const int bt = bolsa(pessoa(QStringLiteral("CARLA")), tipada);
        // A bag whose collection is still "AG" is reported with the same notice as the missing
        // number 999999. Both count in naoEncontradas, giving 2, while only one bag is updated out
        // of four samples.
        Bolsa naoColetada;
        naoColetada.sColeta = QStringLiteral("AG");
        const int bc = bolsa(pessoa(QStringLiteral("DAVI")), naoColetada);
        const int boa = bolsa(pessoa(QStringLiteral("EVA")));
        const QVariantHash antesTipada = tipagem(bt), antesColeta = tipagem(bc);
        rec->expect(MsgKind::Aviso, QStringLiteral("Bolsa já tipada: o resultado do arquivo não foi aplicado.\rBolsa Nº %1")
                                        .arg(nBolsa(bt)));
        rec->expect(MsgKind::Aviso, kMsgBolsaIndisponivelTipagem + QStringLiteral("\rBolsa Nº %1").arg(nBolsa(bc)));
        rec->expect(MsgKind::Aviso, kMsgBolsaIndisponivelTipagem + QStringLiteral("\rBolsa Nº 999999"));
        rec->expect(MsgKind::Aviso, QStringLiteral("Importação concluida!\rArquivo: tipagem.xml\rBolsas atualizadas: 1 de 4"));
        const auto r = importa(grava(arquivo(amostra(nBolsa(bt), kExamesAB) + amostra(nBolsa(bc), kExamesAB)
                                             + amostra(999999, kExamesAB) + amostra(nBolsa(boa), kExamesO))));
        CHECK_MESSAGES(*rec);
        QVERIFY(r.importado);
        QCOMPARE(r.jaTipadas, 1);
        QCOMPARE(r.naoEncontradas, 2);
        // A skipped bag's snapshot must match exactly, reception columns included.
        QCOMPARE(tipagem(bt), antesTipada);
        QCOMPARE(tipagem(bc), antesColeta);
        QCOMPARE(tipagem(boa)["GRUPOSANGUINEO"].toInt(), 4);
    }

    // Files refused whole: nothing written anywhere, and no success told.
    void recusadosSemDeixarNada_data()
    {
        QTest::addColumn<QByteArray>("conteudo"); // %1 and %2: the two bag numbers
        QTest::addColumn<QString>("mensagem");    // the whole alert; %1/%2 as above
        QTest::addColumn<QString>("codigo");
        // The foreign code sits in the second sample, so the first, valid sample must not be
        // written before the refusal.
        QTest::newRow("foreign unit code in the second sample")
            << QByteArray("<A>%1</A><A>%2</A>") << "Atenção! Código de identificação do arquivo diferente\rEsperado LAB no "
                                                  "arquivo esta XYZ"
            << "LAB";
        // The unknown exam is also in the second sample, and the message names that bag (%2).
        QTest::newRow("unknown exam")
            << QByteArray("exame") << "Atenção! Exame desconhecido para a Imunohematologia\rExame ID: HIV\rBolsa Nº %2. "
                                      "Nada foi importado."
            << "LAB";
        QTest::newRow("serology run") << QByteArray("SORO")
                                      << "Atenção! O arquivo tipagem.xml não é de Imunohematologia (Área: SORO).\rNada "
                                         "foi importado."
                                      << "LAB";
        // "Bolsa:[0]" shows the date is rejected before any bag has been read.
        QTest::newRow("run date not a date") << QByteArray("rotina")
                                             << "Erro: Data da rotina inválida: \"32/13/2026\" - Bolsa:[0] " << "LAB";
        // The unit prefix is removed and "12X" is left, which is not a number.
        QTest::newRow("bag number not a number")
            << QByteArray("bolsa") << "Erro: Número de bolsa inválido na amostra \"LAB12X\" - Bolsa:[12X] " << "LAB";
        // With an empty unit code the file is refused before its samples are compared with
        // anything.
        QTest::newRow("no unit code configured")
            << QByteArray("") << "Código do laboratório não configurado.\rInforme os três caracteres em "
                                 "CodigoLaboratorio, seção [Instalacao] do CRUORIX.INI.\rNada foi importado."
            << "";
        QTest::newRow("malformed") << QByteArray("malformado")
                                   << "Arquivo do analisador recusado: tipagem.xml\rXML malformado na linha 4, coluna 0."
                                   << "LAB";
        QTest::newRow("no samples") << QByteArray("vazio")
                                    << "Atenção! O arquivo tipagem.xml não tem amostras.\rNada foi importado." << "LAB";
    }
    // Each row runs the same check: an Alerta with the row's message, no success flag, and both
    // bags' typing columns unchanged.
    void recusadosSemDeixarNada()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, mensagem);
        QFETCH(QString, codigo);
        const int b1 = bolsa(pessoa(QStringLiteral("FABIO")));
        Bolsa sem;
        sem.recebidaImuno = false;
        // The second bag has no reception, so a refused file must not stamp one either.
        const int b2 = bolsa(pessoa(QStringLiteral("GIL")), sem);
        const QByteArray n1 = QByteArray::number(nBolsa(b1)), n2 = QByteArray::number(nBolsa(b2));
        QByteArray xml;
        // The conteudo column is only a key for choosing which file to build here. Any key not
        // listed, which is the empty one, gives a valid file, so only the missing unit code can
        // refuse it.
        if (conteudo == "<A>%1</A><A>%2</A>")
            xml = arquivo(amostra(n1.toInt(), kExamesAB) + amostra(n2.toInt(), kExamesO, "XYZ"));
        else if (conteudo == "exame")
            xml = arquivo(amostra(n1.toInt(), kExamesAB) + amostra(n2.toInt(), kExamesO + "<Exame ID=\"HIV\"/>"));
        else if (conteudo == "SORO")
            xml = arquivo(amostra(n1.toInt(), kExamesAB), "SORO");
        else if (conteudo == "rotina")
            xml = arquivo(amostra(n1.toInt(), kExamesAB), "TIPA", "32/13/2026");
        else if (conteudo == "bolsa")
            xml = arquivo(amostra(n1.toInt(), kExamesAB) + "<Amostra ID=\"LAB12X\"/>");
        else if (conteudo == "malformado")
            xml = arquivo(amostra(n1.toInt(), kExamesAB)).replace("</ResultadoAnalisador>\n", "");
        else if (conteudo == "vazio")
            xml = arquivo("");
        else
            xml = arquivo(amostra(n1.toInt(), kExamesAB));
        const QVariantHash antes1 = tipagem(b1), antes2 = tipagem(b2);
        // The row's %1 and %2 are replaced with the real bag numbers before the message is
        // expected.
        rec->expect(MsgKind::Alerta, QString(mensagem).replace(QStringLiteral("%1"), QString::fromLatin1(n1))
                                         .replace(QStringLiteral("%2"), QString::fromLatin1(n2)));
        const auto r = importa(grava(xml), codigo);
        CHECK_MESSAGES(*rec);
        QVERIFY(!r.importado);
        QCOMPARE(tipagem(b1), antes1);
        QCOMPARE(tipagem(b2), antes2);
    }

    // A failure in the middle of the file (another workstation holds the second bag)
    // takes back what the file wrote before it.
    void falhaNoMeioDesfazOArquivo()
    {
        // Both bags are free to type. The failure comes only from the lock taken below on the
        // second one.
        const int b1 = bolsa(pessoa(QStringLiteral("HELENA")));
        const int b2 = bolsa(pessoa(QStringLiteral("IGOR")));
        const QVariantHash antes1 = tipagem(b1);
        // the other workstation's edit, not committed yet
        db::Query outra(DM->Transacao3, QStringLiteral("update DOACOES set GS_OBSERVACOES = 'EM EDICAO' where CONTROLE = :c"));
        outra.bind("c", b2).exec();
        // The alert names the held bag in the "Erro: ... - Bolsa:[n] " form used for errors raised
        // during writing.
        rec->expect(MsgKind::Alerta, QStringLiteral("Erro: ") + kMsgOutraEstacao
                                         + QStringLiteral(" - Bolsa:[%1] ").arg(nBolsa(b2)));
        const auto r = importa(grava(arquivo(amostra(nBolsa(b1), kExamesAB) + amostra(nBolsa(b2), kExamesO))));
        CHECK_MESSAGES(*rec);
        QVERIFY(!r.importado);
        // The first bag's unchanged snapshot shows its write was undone together with the failure.
        QCOMPARE(tipagem(b1), antes1);
        // Ending the other transaction releases the row, so the same file can be imported again.
        DM->Transacao3.rollback();
        // once free, the same file goes in whole
        rec->expect(MsgKind::Aviso);
        QVERIFY(importa(grava(arquivo(amostra(nBolsa(b1), kExamesAB) + amostra(nBolsa(b2), kExamesO)))).importado);
        CHECK_MESSAGES(*rec);
        QCOMPARE(tipagem(b1)["GRUPOSANGUINEO"].toInt(), 3);
        QCOMPARE(tipagem(b2)["GRUPOSANGUINEO"].toInt(), 4);
    }

    // cruorix-admin import-typing: the window's messages on standard output and an exit
    // status telling whether the file went in.
    void linhaDeComando()
    {
        const int b1 = bolsa(pessoa(QStringLiteral("JULIA")));
        const int b2 = bolsa(pessoa(QStringLiteral("KAIO")));
        const QString bom = grava(arquivo(amostra(nBolsa(b1), kExamesAB)), QStringLiteral("bom.xml"));
        const QString estranho = grava(arquivo(amostra(nBolsa(b2), kExamesAB, "XYZ")), QStringLiteral("estranho.xml"));
        // A real user is created so the --user option can be checked against the operator recorded
        // on the bag.
        const int usuario = int(DM->GetGenID(QStringLiteral("CODUSUARIO")));
        exec(QStringLiteral("insert into USUARIOS (CODUSUARIO, USUARIO, SENHA, SETOR, ADMINISTRADOR) "
                            "values (:c, 'LAB1', 'x', 'Laboratório', 0)"),
             {{"c", usuario}});
        env->dm()->Cruorix.disconnect(); // the embedded engine lets one process at a time open the file
        // Runs cruorix-admin with the given arguments and waits up to a minute. The lambda
        // overwrites *saida with standard output and returns the exit code.
        auto roda = [this](const QStringList &args, QString *saida) {
            QProcess p;
            p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
            p.start(TestEnv::binDir() + QStringLiteral("/cruorix-admin"), args);
            p.waitForFinished(60000);
            *saida = QString::fromUtf8(p.readAllStandardOutput());
            return p.exitCode();
        };
        QString saida;
        // A file from a foreign unit gives exit status 1, and the alert is printed with "Atenção:
        // " before it and \n in place of the window's \r.
        QCOMPARE(roda({QStringLiteral("import-typing"), estranho, QStringLiteral("--database"), env->dbPath}, &saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("Atenção: Atenção! Código de identificação do arquivo diferente\n"
                                               "Esperado LAB no arquivo esta XYZ")),
                 qPrintable(saida));
        QVERIFY(!saida.contains(QStringLiteral("Importação concluida!")));
        // The user is given in lower case and still matches LAB1. Exit status 0 and the "Aviso: "
        // line mean the file went in.
        QCOMPARE(roda({QStringLiteral("import-typing"), bom, QStringLiteral("--database"), env->dbPath,
                       QStringLiteral("--user"), QStringLiteral("lab1")},
                      &saida),
                 0);
        QVERIFY2(saida.contains(QStringLiteral("Aviso: Importação concluida!\nArquivo: bom.xml\nBolsas atualizadas: 1 de 1")),
                 qPrintable(saida));
        // Status 2 covers a missing database and an unknown user. In both cases the file is not
        // looked at.
        QCOMPARE(roda({QStringLiteral("import-typing"), bom}, &saida), 2); // no database
        QCOMPARE(roda({QStringLiteral("import-typing"), bom, QStringLiteral("--database"), env->dbPath,
                       QStringLiteral("--user"), QStringLiteral("NINGUEM")},
                      &saida),
                 2);

        // DM is started again only after every process has finished, since the embedded engine
        // admits one process at a time. The checks below then read what the commands wrote.
        env->startDM();
        QCOMPARE(tipagem(b1)["GRUPOSANGUINEO"].toInt(), 3);
        QCOMPARE(tipagem(b1)["OP_TIPAGEM"].toInt(), usuario);
        // The foreign-unit file left its bag untyped.
        QVERIFY(tipagem(b2)["GRUPOSANGUINEO"].isNull());
    }
};

QTEST_MAIN(TestImportaTipagem)
#include "tst_importatipagem.moc"
