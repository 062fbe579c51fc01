// The laboratory's decisions without windows or database: the sectors that receive
// samples, the weight typed at reception, the typing checks and the status the
// solubility test gives, and the analyser's typing exams read into columns.
#include "laboratory/ArquivoAnalisador.h"
#include "laboratory/RegrasLaboratorio.h"

#include <QTest>

// Each slot calls one free function from the two included laboratory headers with plain values, so
// no database, data module or window is created; the QTEST_GUILESS_MAIN at the end runs them
// without a GUI.
class TestRegrasLaboratorio : public QObject {
    Q_OBJECT
private slots:
    // setorRecepcao maps codes 1, 2 and 3 to fixed sector records, each holding a display name and
    // a date and operator column name, and returns null outside that range. The column names are
    // compared exactly because they are database column names.
    void setoresDaRecepcao()
    {
        const SetorRecepcao *imuno = setorRecepcao(1);
        const SetorRecepcao *frac = setorRecepcao(2);
        const SetorRecepcao *sorol = setorRecepcao(3);
        // Checked before any dereference, so a missing sector fails the slot instead of crashing
        // it.
        QVERIFY(imuno && frac && sorol);
        QCOMPARE(imuno->nome, QStringLiteral("Imunohematologia"));
        QCOMPARE(imuno->colunaData, QStringLiteral("RECEPCAO_IMUNO"));
        QCOMPARE(imuno->colunaOperador, QStringLiteral("OP_RECEPCAO_IMUNO"));
        QCOMPARE(frac->nome, QStringLiteral("Fracionamento"));
        QCOMPARE(frac->colunaData, QStringLiteral("RECEPCAO_FRACIONAMENTO"));
        QCOMPARE(frac->colunaOperador, QStringLiteral("OP_RECEPCAO_FRACIONAMENTO"));
        QCOMPARE(sorol->nome, QStringLiteral("Sorologia"));
        QCOMPARE(sorol->colunaData, QStringLiteral("RECEPCAO_SOROLOGIA"));
        QCOMPARE(sorol->colunaOperador, QStringLiteral("OP_RECEPCAO_SOROLOGIA"));
        // only fractionation weighs the bag
        QVERIFY(!imuno->pedePeso && frac->pedePeso && !sorol->pedePeso);
        // Both neighbours of the valid range, 0 and 4, give null.
        QVERIFY(!setorRecepcao(0));
        QVERIFY(!setorRecepcao(4));
    }

    // Rows for lePesoBolsa. Only unsigned digit strings are accepted, after surrounding blanks are
    // trimmed ("  512 " gives 512), and zero counts as a weight. A sign, a decimal comma, letters,
    // empty text and 99999999999, which exceeds int, are all refused.
    void pesoDaBolsa_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<int>("gramas");
        QTest::newRow("grams") << "480" << true << 480;
        QTest::newRow("zero is a weight") << "0" << true << 0;
        QTest::newRow("blanks around") << " 512 " << true << 512;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("empty (cancelled)") << "" << false << 0;
        QTest::newRow("negative") << "-5" << false << 0;
        QTest::newRow("decimal") << "480,5" << false << 0;
        QTest::newRow("sign") << "+480" << false << 0;
        QTest::newRow("too large") << "99999999999" << false << 0;
    }
    void pesoDaBolsa()
    {
        QFETCH(QString, texto);
        QFETCH(bool, aceito);
        QFETCH(int, gramas);
        // Starts at -1 so an accepted row must really write the output. The output is compared
        // only on acceptance, because a refused text promises nothing about it.
        int g = -1;
        QCOMPARE(lePesoBolsa(texto, &g), aceito);
        if (aceito)
            QCOMPARE(g, gramas);
    }

    // Rows for verificaTipagem. Group, Rh and solubility test are checked in that order, and only
    // the first missing one is reported with its message. 0 means "not chosen" for group and Rh,
    // and an empty text means no solubility choice. The "nothing" row lacks all three yet reports
    // only Grupo.
    void verificacoesEmOrdem_data()
    {
        QTest::addColumn<int>("grupo");
        QTest::addColumn<int>("rh");
        QTest::addColumn<QString>("teste");
        QTest::addColumn<int>("campo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("nothing") << 0 << 0 << "" << int(CampoTipagem::Grupo) << "Selecione o Grupo Sanguineo!";
        QTest::newRow("group undone (0)") << 0 << 1 << "Negativo" << int(CampoTipagem::Grupo)
                                          << "Selecione o Grupo Sanguineo!";
        QTest::newRow("no Rh") << 4 << 0 << "Negativo" << int(CampoTipagem::FatorRh) << "Selecione o Fator RH!";
        QTest::newRow("no solubility") << 4 << 1 << "" << int(CampoTipagem::TesteSolubilidade)
                                       << "Selecione uma opção em Teste de Solubilidade!";
        QTest::newRow("complete") << 4 << 1 << "Positivo" << int(CampoTipagem::Nenhum) << "";
    }
    void verificacoesEmOrdem()
    {
        QFETCH(int, grupo);
        QFETCH(int, rh);
        QFETCH(QString, teste);
        QFETCH(int, campo);
        QFETCH(QString, mensagem);
        const VerificacaoTipagem v = verificaTipagem(grupo, rh, teste);
        QCOMPARE(int(v.campo), campo);
        QCOMPARE(v.mensagem, mensagem);
        // ok() must agree with the field. It is true exactly when the field is Nenhum, and then
        // the message is empty, as in the "complete" row.
        QCOMPARE(v.ok(), campo == int(CampoTipagem::Nenhum));
    }

    // Rows for decideSolubilidade. A negative test gives status L and ignores a leftover type
    // ("SS" in the second row). A positive test without a type gives AG with the waiting notice,
    // AA or AS give L, and SS gives ID. When the test is positive, the line names the type.
    void solubilidade_data()
    {
        QTest::addColumn<QString>("teste");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("linha");
        QTest::newRow("negative") << "Negativo" << "" << "L" << "Teste de Solubilidade: Negativo";
        QTest::newRow("negative, a type left over") << "Negativo" << "SS" << "L" << "Teste de Solubilidade: Negativo";
        QTest::newRow("positive without type") << "Positivo" << "" << "AG"
                                               << "Atenção! Teste de Solubilidade: Positivo. Aguardando Retorno";
        QTest::newRow("AA") << "Positivo" << "AA" << "L" << "Atenção! Teste de Solubilidade: Positivo. Tipo: AA";
        QTest::newRow("AS") << "Positivo" << "AS" << "L" << "Atenção! Teste de Solubilidade: Positivo. Tipo: AS";
        QTest::newRow("SS") << "Positivo" << "SS" << "ID" << "Atenção! Teste de Solubilidade: Positivo. Tipo: SS";
    }
    void solubilidade()
    {
        QFETCH(QString, teste);
        QFETCH(QString, tipo);
        QFETCH(QString, status);
        QFETCH(QString, linha);
        const DecisaoSolubilidade d = decideSolubilidade(teste, tipo);
        QCOMPARE(d.status, status);
        QCOMPARE(d.linha, linha);
    }

    // The confirmation joins the group, the Rh and the solubility line with carriage returns
    // ("\r", not "\n") and ends with the question, with no trailing separator.
    void perguntaDeConfirmacao()
    {
        QCOMPARE(perguntaConfirmaTipagem(QStringLiteral("AB"), QStringLiteral("Negativo"),
                                         QStringLiteral("Teste de Solubilidade: Negativo")),
                 QStringLiteral("Grupo Sanguineo: AB\rFator RH: Negativo\rTeste de Solubilidade: Negativo\r"
                                "Confirma Lançamento?"));
    }

    // QStringList comparison is positional, so these pin both the content and the order of the
    // form's choices.
    void escolhasDoFormulario()
    {
        QCOMPARE(escolhasTipagem::dFraco(), (QStringList {"Positivo", "Negativo", "Inconclusivo"}));
        QCOMPARE(escolhasTipagem::anticorpo1(),
                 (QStringList {"Positivo Quente", "Positivo Frio", "Positivo", "Negativo", "Inconclusivo"}));
        QCOMPARE(escolhasTipagem::anticorpo2(), (QStringList {"Positivo Quente", "Positivo Frio", "Negativo"}));
        QCOMPARE(escolhasTipagem::tipoSolubilidade(), (QStringList {"AA", "AS", "SS"}));
        QCOMPARE(escolhasTipagem::hemolisinas().size(), 5);
        QVERIFY(escolhasTipagem::hemolisinas().contains(QStringLiteral("Título alto de hemolisinas A e B")));
        // every choice fits its column
        for (const QString &s : escolhasTipagem::hemolisinas())
            QVERIFY(s.size() <= 40);
        // Length limits taken from the column widths: 40 characters for hemolysin entries and 15
        // for the first antibody choices.
        for (const QString &s : escolhasTipagem::anticorpo1())
            QVERIFY(s.size() <= 15);
    }

    // Rows for leTipagemABO. Group and Rh are read from blank-separated words, case-insensitively
    // and with extra blanks tolerated. Group A=1, B=2, AB=3, O=4; Rh POS=1, NEG=2. An unknown or
    // absent part gives 0 without spoiling the other: "A POSITIVO" gives group 1 and Rh 0.
    void tipagemDoAnalisador_data()
    {
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<int>("grupo");
        QTest::addColumn<int>("rh");
        QTest::newRow("AB NEG") << "AB NEG" << 3 << 2;
        QTest::newRow("O POS") << "O POS" << 4 << 1;
        QTest::newRow("lower case") << "a pos" << 1 << 1;
        QTest::newRow("B, no Rh") << "B" << 2 << 0;
        QTest::newRow("unknown group") << "X POS" << 0 << 1;
        QTest::newRow("unknown Rh") << "A POSITIVO" << 1 << 0;
        QTest::newRow("blanks around") << "  AB   NEG " << 3 << 2;
        QTest::newRow("empty") << "" << 0 << 0;
    }
    void tipagemDoAnalisador()
    {
        QFETCH(QString, resultado);
        QFETCH(int, grupo);
        QFETCH(int, rh);
        const LeituraABO l = leTipagemABO(resultado);
        QCOMPARE(l.grupo, grupo);
        QCOMPARE(l.fatorRh, rh);
    }

    // colunasDosExames turns analyser exams into column/value pairs. The typing exam gives integer
    // group and Rh ("AB NEG" gives 3 and 2). The other exams put their interpretation under a
    // named column, PAI under ANTICORPO1 and Antigeno-C under IMUNO_ANTIGINO_C, for example.
    void examesEmColunas()
    {
        // Builds an exam with only id, result and interpretation set, from UTF-8 literals so
        // accented text survives.
        auto exame = [](const char *id, const char *resultado, const char *interpretacao) {
            ExameAnalisador e;
            e.id = QString::fromUtf8(id);
            e.resultado = QString::fromUtf8(resultado);
            e.interpretacao = QString::fromUtf8(interpretacao);
            return e;
        };
        const auto colunas = colunasDosExames({exame("Tipagem", "AB NEG", ""), exame("PAI", "", "Negativo"),
                                               exame("DFRACO", "", "Positivo"), exame("Antigeno-C", "", "Positivo"),
                                               exame("Antigeno-E", "", ""), exame("HML", "", "Reação inconsistente")});
        const QList<QPair<QString, QVariant>> esperado = {
            {"GRUPOSANGUINEO", 3}, {"FATORRH", 2}, {"ANTICORPO1", "Negativo"}, {"DFRACO", "Positivo"},
            {"IMUNO_ANTIGINO_C", "Positivo"}, {"IMUNO_HML", "Reação inconsistente"}};
        // Antigeno-E has an empty interpretation and so produces no pair at all, rather than an
        // empty value.
        QCOMPARE(colunas, esperado); // an empty interpretation writes nothing
        // an unreadable typing leaves group and Rh; the last exam of a kind wins
        const auto outras = colunasDosExames({exame("Tipagem", "?? ??", ""), exame("PAI", "", "Positivo"),
                                              exame("PAI", "", "Negativo")});
        QCOMPARE(outras, (QList<QPair<QString, QVariant>> {{"ANTICORPO1", "Negativo"}}));
        // Matching is case-sensitive: lower-case "tipagem" is Desconhecido, and so is a name with
        // no mapping.
        QCOMPARE(exameTipagem(QStringLiteral("tipagem")), ExameTipagem::Desconhecido); // names are exact
        QCOMPARE(exameTipagem(QStringLiteral("HIV")), ExameTipagem::Desconhecido);
    }

    // Rows for the sample id. The unit is the first three characters, or the whole id when shorter
    // ("LA"). A bag exists only when the rest is a positive integer of plain digits, so zero, a
    // minus sign, a blank or a letter give none. "LAB100231" gives "LAB" and 100231.
    void identificacaoDaAmostra_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("unidade");
        QTest::addColumn<bool>("temBolsa");
        QTest::addColumn<int>("bolsa");
        QTest::newRow("unit and bag") << "LAB100231" << "LAB" << true << 100231;
        QTest::newRow("unit only") << "LAB" << "LAB" << false << 0;
        QTest::newRow("letters in the bag") << "LAB10023X" << "LAB" << false << 0;
        QTest::newRow("negative") << "LAB-10023" << "LAB" << false << 0;
        QTest::newRow("zero") << "LAB0000" << "LAB" << false << 0;
        QTest::newRow("blank inside") << "LAB 10023" << "LAB" << false << 0;
        QTest::newRow("short") << "LA" << "LA" << false << 0;
    }
    void identificacaoDaAmostra()
    {
        QFETCH(QString, id);
        QFETCH(QString, unidade);
        QFETCH(bool, temBolsa);
        QFETCH(int, bolsa);
        QCOMPARE(codigoUnidadeAmostra(id), unidade);
        // Compared only when a bag is reported, so its start value never matters to an accepted
        // row.
        int n = 0;
        QCOMPARE(numeroBolsaAmostra(id, &n), temBolsa);
        if (temBolsa)
            QCOMPARE(n, bolsa);
        // These checks do not depend on the row. Each row repeats them: exactly three characters
        // with no blank are valid ("H01" shows digits are allowed), while empty, two, four
        // characters and "L B" are refused.
        QVERIFY(codigoUnidadeValido(QStringLiteral("LAB")));
        QVERIFY(codigoUnidadeValido(QStringLiteral("H01")));
        QVERIFY(!codigoUnidadeValido(QString()));
        QVERIFY(!codigoUnidadeValido(QStringLiteral("LA")));
        QVERIFY(!codigoUnidadeValido(QStringLiteral("LAB1")));
        QVERIFY(!codigoUnidadeValido(QStringLiteral("L B")));
    }

    // dataRotina accepts both dd/MM/yyyy and ISO yyyy-MM-dd. An impossible date such as 31
    // February, a word or empty text gives an invalid QDate rather than a guess.
    void dataDaRotina()
    {
        QCOMPARE(dataRotina(QStringLiteral("12/03/2026")), QDate(2026, 3, 12));
        QCOMPARE(dataRotina(QStringLiteral("2026-03-12")), QDate(2026, 3, 12));
        QVERIFY(!dataRotina(QStringLiteral("31/02/2026")).isValid());
        QVERIFY(!dataRotina(QStringLiteral("ontem")).isValid());
        QVERIFY(!dataRotina(QString()).isValid());
    }
};

QTEST_GUILESS_MAIN(TestRegrasLaboratorio)
#include "tst_regraslaboratorio.moc"
