// cruorix-admin check on a small database holding one donation gone all the way to a
// transfusion and one reader file entered: consistent as it is, and each kind of step
// left half done found and named.
#include "core/DataModule.h"
#include "db/Query.h"
#include "processing/FracionamentoEspBanco.h"
#include "stock/EstoqueBanco.h"
#include "stock/PainelBolsa.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

struct Result {
    int code = -1;
    QString out, err;
};

// Runs cruorix-admin check on env.dbPath, with the extra arguments placed after the database path.
// It waits up to 60 s; on a timeout it kills the child, reaps it and returns the default Result,
// so code is -1 and both outputs are empty.
Result check(const TestEnv &env, const QStringList &extra = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The child reads the ini file of this test's environment, whatever CRUORIX_INI the system
    // environment holds.
    e.insert(QStringLiteral("CRUORIX_INI"), env.iniPath);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(e);
    p.start(TestEnv::binDir() + QStringLiteral("/cruorix-admin"),
            QStringList {QStringLiteral("check"), QStringLiteral("--database"), env.dbPath} + extra);
    Result r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash counts as -1, not as its exit code, so it can never pass a comparison with 0, 1 or
    // 2.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// These keys tie monta, escreveArquivo and the expected messages together: donation 5001 goes with
// bag 300001, unit 7001 and record 8001. Donations 5002 and 5003 go with bags 300002 and 300003,
// the bags listed in R1.ENV.
constexpr int kDoacao = 5001, kDoacao2 = 5002, kDoacao3 = 5003, kEstoque = 7001, kFicha = 8001, kFicha2 = 8002;
constexpr int kBolsa = 300001, kBolsa2 = 300002, kBolsa3 = 300003;

// Runs one statement inside the caller's transaction; committing is left to the caller.
void roda(db::Database &d, db::Transaction &tr, const QString &sql)
{
    d.executeImmediate(sql, tr);
}

// A donor; donation 5001 passed every step, its unit 7001 used on record 8001; donations
// 5002 and 5003 whose bags are in the reader file R1.ENV, entered whole.
void monta(db::Database &d, db::Transaction &tr)
{
    // Donor 4001 is the CodDoador of every donation and the CodPaciente of record 8001.
    roda(d, tr, QStringLiteral(
        "insert into PacienteDoador (Controle, RG, Nome, Naturalidade, Nacionalidade, DataNasc, Sexo, CordaPele, "
        "EstadoCivil, Profissao, Endereco, Bairro, Municipio, Paciente, Doador, Status, Reconvocavel) values "
        "(4001, 'RG4001', 'ANA DOADORA', 2, 1, '1980-01-01', 'Feminino', 1, 1, 1, 'RUA A', 'CENTRO', 2, 'S', 'S', 'AG', 'Não')"));
    // Donation 5001 has Status L and every step L, the shape the check accepts. Each data row then
    // breaks exactly one column or link of it, or of 5002 and 5003.
    roda(d, tr, QStringLiteral(
        "insert into Doacoes (Controle, CodDoador, DataDoacao, CodMotivoDoacao, CodPaciente, Status, STriagem, SColeta, "
        "STipagem, SFracionamento, SSorologia, NBolsa) values (%1, 4001, current_date, 1, 0, 'L', 'L', 'L', 'L', 'L', 'L', %2)")
             .arg(kDoacao).arg(kBolsa));
    // Donations 5002 and 5003 are still awaiting (Status and serology AG) and carry a serology
    // date. They are the donations whose bags the reader file lists.
    for (const auto &[c, b] : {std::pair {kDoacao2, kBolsa2}, std::pair {kDoacao3, kBolsa3}})
        roda(d, tr, QStringLiteral(
            "insert into Doacoes (Controle, CodDoador, DataDoacao, CodMotivoDoacao, CodPaciente, Status, STriagem, SColeta, "
            "SSorologia, NBolsa, DataSorologia) values (%1, 4001, current_date, 1, 0, 'AG', 'L', 'L', 'AG', %2, current_date)")
                 .arg(c).arg(b));
    // Record 8001 is named from both sides: by Estoque.CodTransfusao of unit 7001 and by
    // Trans_Produto row 9001. Clearing either side makes the two disagree.
    roda(d, tr, QStringLiteral("insert into Transfusoes (Controle, CodPaciente, DataSolicitacao, Situacao) values "
                               "(%1, 4001, current_date, 'Pendente')").arg(kFicha));
    roda(d, tr, QStringLiteral("insert into Estoque (CodEstoque, CodDoacao, CodProduto, Situacao, SeqFraciona, Liberacao, "
                               "Liberacao2, Id_Und_Transf, CodTransfusao) values (%1, %2, 2, 'Utilizado', 1, 1, 1, 1, %3)")
             .arg(kEstoque).arg(kDoacao).arg(kFicha));
    roda(d, tr, QStringLiteral("insert into Trans_Produto (CodTransProd, CodTransfusao, CodEstoque, Situacao) values "
                               "(9001, %1, %2, 'Utilizado')").arg(kFicha).arg(kEstoque));
    // n gives each result its own key, 9100 to 9103: exams 9 and 10 for 5002, then for 5003. These
    // four rows match the four results in R1.ENV; deleting the rows of 5003 leaves the 2 of 4 in
    // the last data row.
    int n = 9100;
    for (int c : {kDoacao2, kDoacao3})
        for (int exame : {9, 10})
            roda(d, tr, QStringLiteral("insert into SorologiaResposta (CodSorologiaResposta, CodDoacao, CodSorologia, "
                                       "Amostra, VlrDO, VlrCO) values (%1, %2, %3, 1, 0.1, 0.3)")
                     .arg(n++).arg(c).arg(exame));
}

// Writes R1.ENV in the reader folder. For each bag there is one "20" line, then three "21" lines
// (CUTOFF, DO, RES) per exam. Each line ends in CR LF.
void escreveArquivo(const QString &pasta)
{
    QFile f(QDir(pasta).filePath(QStringLiteral("R1.ENV")));
    // QVERIFY returns only from this helper; the test is marked failed and the caller goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (int b : {kBolsa2, kBolsa3}) {
        // The width of 8 pads the bag number with spaces on the left: 300002 becomes "20  300002".
        f.write(QStringLiteral("20%1\r\n").arg(b, 8).toLatin1());
        // Each exam code is padded to eight columns. The DO of 0.100 and the cutoff of 0.300 equal
        // the VlrDO and VlrCO of the rows monta inserts, so the file and the database agree.
        for (const char *exame : {"O_HCV   ", "O_HBC   "})
            f.write(QStringLiteral("21%1CUTOFF  0.300\r\n21%1DO      0.100\r\n21%1RES     NEG\r\n")
                        .arg(QLatin1String(exame)).toLatin1());
    }
}

} // namespace

class TestCheck : public QObject {
    Q_OBJECT
private slots:
    // Each row holds the statements applied after the fixture and the one message expected. An
    // empty achado means the check must exit 0 and report "Banco consistente".
    void consistentAndEachContradiction_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("achado");   // empty: consistent
        QTest::newRow("consistent") << QStringList {} << QString();
        // Only the serology step goes back to AG while Status stays L.
        QTest::newRow("released with a step pending")
            << QStringList {QStringLiteral("update Doacoes set SSorologia = 'AG' where Controle = 5001")}
            << QStringLiteral("Doação 5001 (bolsa 300001) liberada (STATUS L) com etapa não liberada: coleta L, "
                              "tipagem L, fracionamento L, sorologia AG.");
        // The reverse of the row above: every step stays L and only Status becomes AG.
        QTest::newRow("every step passed, still awaiting")
            << QStringList {QStringLiteral("update Doacoes set Status = 'AG' where Controle = 5001")}
            << QStringLiteral("Doação 5001 (bolsa 300001) com todas as etapas liberadas e STATUS ainda AG.");
        // Status is also set to AG, so the donation agrees with its pending step and the finding
        // is the unit the unfractionated donation still has.
        QTest::newRow("unit of a donation not fractionated")
            << QStringList {QStringLiteral("update Doacoes set SFracionamento = 'AG', Status = 'AG' where Controle = 5001")}
            << QStringLiteral("Unidade de estoque 7001 da doação 5001 (bolsa 300001), que não foi fracionada "
                              "(fracionamento AG).");
        // The link row naming 7001 is deleted before the unit, so no Trans_Produto row is left
        // naming a unit that is gone.
        QTest::newRow("fractionated donation without its units")
            << QStringList {QStringLiteral("delete from Trans_Produto where CodEstoque = 7001"),
                            QStringLiteral("delete from Estoque where CodEstoque = 7001")}
            << QStringLiteral("Doação 5001 (bolsa 300001) fracionada (fracionamento L) sem nenhuma unidade de estoque.");
        // "FK" is not SQL. The loop below reads it as the order to drop Estoque's foreign key on
        // CodDoacao. The update then points unit 7001 at donation 5999, which no fixture row has.
        QTest::newRow("unit without its donation")
            << QStringList {QStringLiteral("FK"), QStringLiteral("update Estoque set CodDoacao = 5999 where CodEstoque = 7001")}
            << QStringLiteral("Unidade de estoque 7001 sem a sua doação (5999).");
        // Record 8002 and link 9002 add a second Trans_Produto row for unit 7001, so the unit
        // counts 2 transfusions.
        QTest::newRow("unit issued to two records")
            << QStringList {QStringLiteral("insert into Transfusoes (Controle, CodPaciente, DataSolicitacao, Situacao) "
                                           "values (8002, 4001, current_date, 'Pendente')"),
                            QStringLiteral("insert into Trans_Produto (CodTransProd, CodTransfusao, CodEstoque, Situacao) "
                                           "values (9002, 8002, 7001, 'Reservado')")}
            << QStringLiteral("Unidade 7001 emitida para 2 transfusões.");
        // Link 9001 still names 8001, but the unit's CodTransfusao becomes null; the message names
        // that side as nenhuma.
        QTest::newRow("record holding a unit the stock gives to none")
            << QStringList {QStringLiteral("update Estoque set CodTransfusao = null where CodEstoque = 7001")}
            << QStringLiteral("Unidade 7001 emitida na transfusão 8001, mas o estoque a atribui à transfusão nenhuma.");
        // A result for sample 2 with Imunolab_Rotina set is added to 5002, and that donation's
        // DataSorologia2 is cleared.
        QTest::newRow("analyser import without its date")
            << QStringList {QStringLiteral("update Doacoes set DataSorologia2 = null where Controle = 5002"),
                            QStringLiteral("insert into SorologiaResposta (CodSorologiaResposta, CodDoacao, CodSorologia, "
                                           "Amostra, VlrDO, VlrCO, Imunolab_Rotina) values (9200, 5002, 9, 2, 0.1, 0.3, current_date)")}
            << QStringLiteral("Doação 5002 (bolsa 300002): resultados importados da 2ª amostra sem a data da sorologia "
                              "dessa amostra.");
        // Only the two results of 5003 go away. The file still lists four, so 2 of 4 remain in the
        // database.
        QTest::newRow("reader file entered in part")
            << QStringList {QStringLiteral("delete from SorologiaResposta where CodDoacao = 5003")}
            << QStringLiteral("Arquivo R1.ENV importado pela metade: 2 de 4 resultados estão no banco.");
    }

    // Every row starts from a new TestEnv, with R1.ENV written in its own leitor folder. The
    // fixture is committed first, then each row statement is committed on its own.
    void consistentAndEachContradiction()
    {
        QFETCH(QStringList, sql);
        QFETCH(QString, achado);
        TestEnv env;
        const QString pasta = env.dir + QStringLiteral("/leitor");
        QVERIFY(QDir().mkpath(pasta));
        escreveArquivo(pasta);
        {
            db::Database d;
            d.connect({env.dbPath});
            db::Transaction tr(d, QStringLiteral("t"));
            monta(d, tr);
            tr.commit();
            for (const QString &s : sql) {
                // Recognises the "FK" sentinel of the "unit without its donation" row; every other
                // entry is run as SQL.
                if (s == QLatin1String("FK")) {
                    // the database refuses such a unit: its reference is taken away for the fixture
                    db::Query q(tr, QStringLiteral(
                        "select trim(rc.rdb$constraint_name) from rdb$relation_constraints rc join rdb$index_segments s "
                        "on s.rdb$index_name = rc.rdb$index_name where rc.rdb$relation_name = 'ESTOQUE' "
                        "and rc.rdb$constraint_type = 'FOREIGN KEY' and trim(s.rdb$field_name) = 'CODDOACAO'"));
                    // The constraint is looked up in Firebird's system tables by table ESTOQUE and
                    // indexed column CODDOACAO, written in upper case. trim removes the padding of
                    // the stored names.
                    q.open();
                    const QString nome = q.value(0).toString();
                    q.close();
                    // Fails here if no such constraint is found, instead of running "drop
                    // constraint" with no name.
                    QVERIFY(!nome.isEmpty());
                    d.executeImmediate(QStringLiteral("alter table Estoque drop constraint ") + nome, tr);
                } else {
                    d.executeImmediate(s, tr);
                }
                // The commit after each statement makes the constraint drop final before the
                // update that needs it.
                tr.commit();
            }
            // The check is a separate process on the same file, and the embedded engine lets only
            // one process at a time open it.
            d.disconnect();
        }
        // --matrix-folder points the check at the folder holding R1.ENV, which the half-imported
        // file row depends on.
        const Result r = check(env, {QStringLiteral("--matrix-folder"), pasta});
        if (achado.isEmpty()) {
            QCOMPARE(r.code, 0);
            QVERIFY2(r.out.contains(QStringLiteral("Banco consistente")), qPrintable(r.out + r.err));
            return;
        }
        // A finding means exit 1. Each finding is printed on standard error as "- ", the message
        // and a newline, so the whole message must match up to the line end.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("- ") + achado + QLatin1Char('\n')), qPrintable(r.err));
    }

    // The special fractionation and the stock windows add and move units of a fractionated
    // donation: a paediatric split, a cryoprecipitate (its plasma born discarded), transfers to
    // another transfusion unit and to an outside agency, a discard and a storage entry, each
    // through the code the windows call, leave a database the check finds consistent.
    void consistentAfterSplitsAndStockMoves()
    {
        TestEnv env;
        // Unlike the rows above, this test writes through the same data module and transaction
        // that the windows' code uses.
        TDM *dm = env.startDM();
        db::Transaction &tr = dm->Transacao1;
        monta(dm->Cruorix, tr);
        // Donation 5004 has every step L and a blood group. Four units of it follow; all but 7104
        // have an exit time one hour back.
        roda(dm->Cruorix, tr, QStringLiteral(
            "insert into Doacoes (Controle, CodDoador, DataDoacao, CodMotivoDoacao, CodPaciente, Status, STriagem, SColeta, "
            "STipagem, SFracionamento, SSorologia, SoroLib, GrupoSanguineo, FatorRh, NBolsa) values "
            "(5004, 4001, current_date, 1, 0, 'L', 'L', 'L', 'L', 'L', 'L', 1, 1, 1, 300004)"));
        // 7101 red cells, 7102 plasma, 7103 and 7104 red cells (7104 never stored)
        for (const auto &[cod, produto, saida] : {std::tuple {7101, 2, true}, std::tuple {7102, 4, true},
                                                  std::tuple {7103, 2, true}, std::tuple {7104, 2, false}})
            roda(dm->Cruorix, tr, QStringLiteral(
                "insert into Estoque (CodEstoque, CodDoacao, CodProduto, Situacao, SeqFraciona, DataLanc, Validade, Sistema, "
                "Peso, Volume, Liberacao, Liberacao2, DataLib, Id_Und_Transf, Saida_Estoque) values (%1, 5004, %2, "
                "'Liberada', 1, current_date, dateadd(20 day to current_timestamp), 'F', 320, 300, 1, 1, current_date, 1, %3)")
                     .arg(cod).arg(produto).arg(saida ? QStringLiteral("dateadd(-1 hour to current_timestamp)")
                                                      : QStringLiteral("null")));
        tr.commit();

        // Server time: agora is what refusals, plans and storage moves are judged against, and
        // hoje dates the writes.
        const QDateTime agora = dm->DataHoraServidor();
        const QDate hoje = agora.date();
        // Reads the source unit, asks for its refusal and its plan, and writes only when both
        // allow it. Any refusal or a plan that is not ok is logged and returns an empty list, so
        // the size comparisons below fail with the reason in the log.
        auto fraciona = [&](OpcaoEsp op, int cod, const EntradaEsp &e) {
            FonteEsp f;
            if (!LeFonteEsp(tr, cod, f))
                return QList<int> {};
            const QString recusa = recusaFonteEsp(op, f, agora);
            const PlanoEsp plano = planejaFracEsp(op, f, e, agora);
            if (!recusa.isEmpty() || !plano.ok) {
                qWarning() << "refused:" << recusa << plano.mensagem;
                return QList<int> {};
            }
            return GravaFracionamentoEsp(tr, f, plano, 1, hoje);
        };
        EntradaEsp pediatrica;
        pediatrica.sistemaFechado = true;
        pediatrica.volumePediatrico = 60;
        // divisao.last() is the new paediatric split, which is stored and transferred below.
        const QList<int> divisao = fraciona(OpcaoEsp::Pediatrico, 7101, pediatrica);
        QCOMPARE(divisao.size(), 2);   // the source's label, then the split's
        EntradaEsp crio;
        crio.sistemaFechado = true;
        crio.peso = 80;
        // Product 4 is the product code of the plasma unit 7102 in the fixture.
        crio.calculado = volumeFracEsp(crio.peso, 4, 0);
        QCOMPARE(fraciona(OpcaoEsp::Crio, 7102, crio).size(), 2);
        tr.commit();

        // One transfer record is reused for two transfers; only agency and unit change between
        // them. situacaoLida and unidadeLida repeat what the units hold (Liberada, unit 1).
        estoque::MovimentoTransferencia m;
        m.agencia = {2, QStringLiteral("Agência Hospital Geral"), 2};
        m.operacao = estoque::kTransferencia;
        m.situacaoLida = QStringLiteral("Liberada");
        m.unidadeLida = 1;
        m.operador = 1;
        m.data = hoje;
        m.codEstoque = divisao.last();
        // the storage as the maintenance window reads it
        auto armazenamento = [&](int cod) {
            const QVariantHash b = estoque::leBolsa(tr, 300004, cod);
            return estoque::ArmazenamentoLido {b.value(QStringLiteral("ID_UND_TRANSF")).toInt(),
                                               b.value(QStringLiteral("SITUACAO")).toString(),
                                               b.value(QStringLiteral("ID_EQUIPAMENTO_ESTOQUE")),
                                               b.value(QStringLiteral("ENTRADA_ESTOQUE")).toDateTime(),
                                               b.value(QStringLiteral("SAIDA_ESTOQUE")).toDateTime()};
        };
        // the split is stored and taken out, then goes to the other unit
        estoque::MovimentaArmazenamento(tr, estoque::Operacao::Entrada, m.codEstoque, armazenamento(m.codEstoque), 1, agora);
        // The exit is dated one minute after the entry, so the two storage times keep their order.
        estoque::MovimentaArmazenamento(tr, estoque::Operacao::Saida, m.codEstoque, armazenamento(m.codEstoque), 0,
                                        agora.addSecs(60));
        estoque::RegistraTransferencia(tr, m);
        m.agencia = {5, QStringLiteral("Hemocentro Coordenador - Salvador"), 0};
        m.codEstoque = 7101;
        // The second transfer moves the source 7101 itself to agency 5.
        estoque::RegistraTransferencia(tr, m);
        // Discards 7103, passing the situation and unit it was read with.
        estoque::DescartaBolsa(tr, 7103, {QStringLiteral("Liberada"), 1}, 100, 1, hoje);
        // 7104 was inserted with no exit time, and now gets a storage entry.
        estoque::MovimentaArmazenamento(tr, estoque::Operacao::Entrada, 7104, armazenamento(7104), 1, agora);
        tr.commit();

        // every write took: seven units of the donation, each where the moves put it
        db::Query q(tr, QStringLiteral("select Situacao, Id_Und_Transf, count(*) from Estoque where CodDoacao = 5004 "
                                       "group by Situacao, Id_Und_Transf order by Situacao, Id_Und_Transf"));
        QStringList unidades;
        for (q.open(); !q.eof(); q.next())
            unidades << QStringLiteral("%1@%2x%3").arg(q.value(0).toString().trimmed()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
        q.close();
        QCOMPARE(unidades, (QStringList {QStringLiteral("Descartado@1x2"), QStringLiteral("Fracionada@1x1"),
                                         QStringLiteral("Liberada@1x2"), QStringLiteral("Liberada@2x1"),
                                         QStringLiteral("Transferido@1x1")}));
        // Ends the reading transaction before the connection is closed.
        tr.commit();
        dm->Cruorix.disconnect(); // the embedded engine lets one process at a time open the file

        // No --matrix-folder is passed, so only the database itself is checked.
        const Result r = check(env);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Banco consistente")), qPrintable(r.out + r.err));
    }

    void wrongCalls()
    {
        TestEnv env;
        // An unknown option is a wrong call: exit 2.
        QCOMPARE(check(env, {QStringLiteral("--bogus")}).code, 2);
        // An environment built with Options {false, true} gives the check a database it cannot
        // verify. That is also exit 2, with the message on standard error.
        TestEnv vazio(TestEnv::Options {false, true});
        const Result r = check(vazio);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("Não foi possível verificar o banco")), qPrintable(r.err));
    }
};

QTEST_MAIN(TestCheck)
#include "tst_check.moc"
