// The stock's reads and conditional writes on a real database: the card's procedure and
// detail, the expiry write-off's candidates, storage moves, transfers, discards and
// autoclaving batches; and two workstations acting on one unit: one wins, the other is
// refused with the shared message and nothing of his is written.
#include "AuxEstoque.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "core/GuardedWrite.h"
#include "core/TextoErro.h"
#include "stock/EstoqueBanco.h"
#include "stock/PainelBolsa.h"

using namespace est;
using namespace estoque;

namespace {
enum class Escrita { Baixa, Descarte, Autoclave };
}
Q_DECLARE_METATYPE(Escrita)

class TestEstoqueBanco : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MessageRecorder> rec;

    // A write at this workstation that must be refused because the other one acted first.
    void recusada(const std::function<void()> &escrita)
    {
        rec->expect(MsgKind::Alerta, kMsgOutraEstacao);
        QVERIFY(!guardedWrite(DM->Transacao1, QStringLiteral("Erro"), escrita));
        CHECK_MESSAGES(*rec);
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        rec = std::make_unique<MessageRecorder>();
        env->startDM();
    }
    void cleanup()
    {
        rec.reset();
        env.reset();
        DM = nullptr;
    }

    // The card sums per product and type; apheresis, unit and equipment narrow it; the
    // detail lists the bags of a cell by bag number, with their equipment.
    void fichaEDetalhe()
    {
        const int geladeira = equipamento(QStringLiteral("Geladeira 1"), QStringLiteral("L"));
        const int c1 = doacaoApta(4, 1), c2 = doacaoApta(4, 1), c3 = doacaoApta(3, 2, 5), c4 = doacaoApta(1, 1);
        Unidade guardada;
        guardada.equipamento = geladeira;
        guardada.entrada = QDateTime(DM->DataSistema, QTime(8, 0));
        const int u1 = unidade(c1, guardada);
        const int u2 = unidade(c2);
        unidade(c3);
        Unidade outra;
        outra.unidade = 2;
        unidade(c4, outra);
        Unidade pf;
        pf.produto = 4;
        unidade(c1, pf);
        Unidade pend;
        pend.situacao = QStringLiteral("Pendente");
        unidade(c2, pend);

        auto ch = [](const QList<LinhaResumo> &r) {
            for (const LinhaResumo &l : r)
                if (l.produto.startsWith(QLatin1String("Concentrado de Hem")))
                    return l;
            return LinhaResumo {};
        };
        QList<LinhaResumo> r = ResumoEstoque(DM->Transacao1, {QStringLiteral("Liberada"), false, 0, 0});
        QCOMPARE(r.size(), 2);
        QCOMPARE(ch(r).n, (std::array<int, 8> {1, 0, 0, 0, 0, 1, 2, 0}));
        QCOMPARE(totais(r)[8], 5);
        QCOMPARE(ch(ResumoEstoque(DM->Transacao1, {QStringLiteral("Liberada"), true, 0, 0})).n,
                 (std::array<int, 8> {0, 0, 0, 0, 0, 1, 0, 0}));
        QCOMPARE(ch(ResumoEstoque(DM->Transacao1, {QStringLiteral("Liberada"), false, 1, 0})).n,
                 (std::array<int, 8> {0, 0, 0, 0, 0, 1, 2, 0}));
        QCOMPARE(ch(ResumoEstoque(DM->Transacao1, {QStringLiteral("Liberada"), false, 1, geladeira})).n,
                 (std::array<int, 8> {0, 0, 0, 0, 0, 0, 1, 0}));
        QCOMPARE(totais(ResumoEstoque(DM->Transacao1, {QStringLiteral("Pendente"), false, 0, 0}))[8], 1);
        // the situation is a value: a quote in it finds nothing and breaks nothing
        QVERIFY(ResumoEstoque(DM->Transacao1, {QStringLiteral("Liberada' or '1'='1"), false, 0, 0}).isEmpty());

        const QString produto = ch(r).produto;
        auto detalhe = [&](const QString &sit, int und, const QString &titulo, const QString &motivo) {
            db::Query q(DM->Transacao1, sqlDetalheEstoque());
            const Tipagem t = separaTipagem(titulo);
            q.bind(QStringLiteral("xSituacao"), sit).bind(QStringLiteral("xUnidade"), und)
                .bind(QStringLiteral("xProduto"), produto).bind(QStringLiteral("xGrupo"), t.grupo)
                .bind(QStringLiteral("xRh"), t.rh).bind(QStringLiteral("xMotivo"), motivo).open();
            QList<QPair<int, QString>> out;
            for (; !q.eof(); q.next())
                out << qMakePair(q.value(QStringLiteral("CODESTOQUE")).toInt(), q.value(QStringLiteral("EQUIPAMENTO")).toString());
            return out;
        };
        const auto o = detalhe(QStringLiteral("Liberada"), 1, QStringLiteral("O+"), QStringLiteral("%"));
        QCOMPARE(o.size(), 2);
        QCOMPARE(o[0], qMakePair(u1, QStringLiteral("Geladeira 1")));
        QCOMPARE(o[1], qMakePair(u2, QString()));
        QVERIFY(detalhe(QStringLiteral("Liberada"), 1, QStringLiteral("O+"), QStringLiteral("5")).isEmpty());
        QCOMPARE(detalhe(QStringLiteral("Liberada"), 1, QStringLiteral("AB-"), QStringLiteral("5")).size(), 1);
        QVERIFY(detalhe(QStringLiteral("Liberada"), 1, QStringLiteral("Total"), QStringLiteral("%")).isEmpty());
        QVERIFY(detalhe(QStringLiteral("Liberada"), 1, QStringLiteral("A+"), QStringLiteral("%")).isEmpty());
        QCOMPARE(detalhe(QStringLiteral("Liberada"), 2, QStringLiteral("A+"), QStringLiteral("%")).size(), 1);
        QCOMPARE(detalhe(QStringLiteral("Liberada"), 0, QStringLiteral("A+"), QStringLiteral("%")).size(), 1);
    }

    // Candidates: expired before the day, in a write-off situation ("Liberada" included),
    // by bag number; a unit expiring on the day is not listed. Writing off one by its
    // number leaves the others; a unit written off or renewed meanwhile is refused.
    void baixaDeVencidas()
    {
        const int c1 = doacaoApta(), c2 = doacaoApta(), c3 = doacaoApta();
        Unidade v;
        v.diasValidade = -1;
        const int lib = unidade(c2, v);
        v.situacao = QStringLiteral("Pendente");
        const int pend = unidade(c1, v);
        v.situacao = QStringLiteral("Disponivel");
        const int disp = unidade(c3, v);
        v.situacao = QStringLiteral("Descartado");
        unidade(c1, v);
        v.situacao = QStringLiteral("Utilizado");
        unidade(c1, v);
        Unidade hoje;
        hoje.diasValidade = 0;
        unidade(c1, hoje);

        const QList<CandidataBaixa> cands = CandidatasBaixa(DM->Transacao1, DM->DataSistema);
        QList<int> cods;
        for (const CandidataBaixa &c : cands)
            cods << c.codEstoque;
        QCOMPARE(cods, (QList<int> {pend, lib, disp}));
        QCOMPARE(cands[1].gs, QStringLiteral("O+"));
        QCOMPARE(cands[1].situacao, QStringLiteral("Liberada"));
        QCOMPARE(cands[1].nBolsa, nBolsa(c2));

        QVERIFY(guardedWrite(DM->Transacao1, QStringLiteral("Erro"),
                             [&] { BaixaVencida(DM->Transacao1, lib, {QStringLiteral("Liberada"), 1}, DM->DataSistema); }));
        QVariantHash e = linhaEstoque(lib);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Descartado"));
        QCOMPARE(e.value("DTBAIXA").toDate(), DM->DataSistema);
        QCOMPARE(linhaEstoque(pend).value("SITUACAO").toString(), QStringLiteral("Pendente"));

        // another workstation wrote it off, or its date was renewed: refused, all rolled back
        OutraEstacao b(env->dbPath);
        BaixaVencida(b.tr, pend, {QStringLiteral("Pendente"), 1}, DM->DataSistema);
        b.tr.commit();
        exec(QStringLiteral("update ESTOQUE set VALIDADE = :v where CODESTOQUE = :c"),
             {{"v", QDateTime(DM->DataSistema, QTime(23, 0))}, {"c", disp}});
        recusada([&] { BaixaVencida(DM->Transacao1, pend, {QStringLiteral("Pendente"), 1}, DM->DataSistema); });
        recusada([&] { BaixaVencida(DM->Transacao1, disp, {QStringLiteral("Disponivel"), 1}, DM->DataSistema); });
        QCOMPARE(linhaEstoque(disp).value("SITUACAO").toString(), QStringLiteral("Disponivel"));
    }

    // Entry, transfer and exit write the storage columns as the state table says; a
    // second workstation that read the unit before is refused each time.
    void armazenamento()
    {
        const int g1 = equipamento(QStringLiteral("Geladeira 1"), QStringLiteral("L"));
        const int g2 = equipamento(QStringLiteral("Geladeira 2"), QStringLiteral("L"));
        const int u = unidade(doacaoApta());
        const QDateTime t1(DM->DataSistema, QTime(8, 0, 1)), t2(DM->DataSistema, QTime(9, 30)),
            t3(DM->DataSistema, QTime(11, 15, 30));
        const ArmazenamentoLido nunca {1, QStringLiteral("Liberada"), QVariant(), {}, {}};

        OutraEstacao b(env->dbPath);
        MovimentaArmazenamento(b.tr, Operacao::Entrada, u, nunca, g1, t1);
        b.tr.commit();
        recusada([&] { MovimentaArmazenamento(DM->Transacao1, Operacao::Entrada, u, nunca, g2, t2); });
        QVariantHash e = linhaEstoque(u);
        QCOMPARE(e.value("ID_EQUIPAMENTO_ESTOQUE").toInt(), g1);
        QCOMPARE(e.value("ENTRADA_ESTOQUE").toDateTime(), t1);
        QVERIFY(e.value("SAIDA_ESTOQUE").isNull());

        const ArmazenamentoLido naG1 {1, QStringLiteral("Liberada"), g1, t1, {}};
        MovimentaArmazenamento(b.tr, Operacao::Transferencia, u, naG1, g2, t2);
        b.tr.commit();
        recusada([&] { MovimentaArmazenamento(DM->Transacao1, Operacao::Saida, u, naG1, 0, t3); });
        e = linhaEstoque(u);
        QCOMPARE(e.value("ID_EQUIPAMENTO_ESTOQUE").toInt(), g2);
        QCOMPARE(e.value("ENTRADA_ESTOQUE").toDateTime(), t2);

        const ArmazenamentoLido naG2 {1, QStringLiteral("Liberada"), g2, t2, {}};
        QVERIFY(guardedWrite(DM->Transacao1, QStringLiteral("Erro"),
                             [&] { MovimentaArmazenamento(DM->Transacao1, Operacao::Saida, u, naG2, 0, t3); }));
        e = linhaEstoque(u);
        QVERIFY(e.value("ID_EQUIPAMENTO_ESTOQUE").isNull());
        QCOMPARE(e.value("ENTRADA_ESTOQUE").toDateTime(), t2);
        QCOMPARE(e.value("SAIDA_ESTOQUE").toDateTime(), t3);

        // entered again after its exit: the exit time is cleared
        const ArmazenamentoLido fora {1, QStringLiteral("Liberada"), QVariant(), t2, t3};
        const QDateTime t4 = t3.addSecs(600);
        QVERIFY(guardedWrite(DM->Transacao1, QStringLiteral("Erro"),
                             [&] { MovimentaArmazenamento(DM->Transacao1, Operacao::Entrada, u, fora, g1, t4); }));
        e = linhaEstoque(u);
        QCOMPARE(e.value("ID_EQUIPAMENTO_ESTOQUE").toInt(), g1);
        QCOMPARE(e.value("ENTRADA_ESTOQUE").toDateTime(), t4);
        QVERIFY(e.value("SAIDA_ESTOQUE").isNull());

        // a unit moved to another transfusion unit meanwhile is not touched
        exec(QStringLiteral("update ESTOQUE set ID_UND_TRANSF = 3 where CODESTOQUE = :c"), {{"c", u}});
        const ArmazenamentoLido naG1b {1, QStringLiteral("Liberada"), g1, t4, {}};
        recusada([&] { MovimentaArmazenamento(DM->Transacao1, Operacao::Saida, u, naG1b, 0, t4.addSecs(60)); });
    }

    // Each kind of movement: the log row and the unit after it. Two workstations moving
    // one unit: one log row and one change; the loser's insert is rolled back too.
    void transferencias()
    {
        const int at = agencia(QStringLiteral("AT Hospital Geral"), 2);
        const int clinica = agencia(QStringLiteral("Clínica São Lucas"), 0);
        const int g1 = equipamento(QStringLiteral("Geladeira 1"), QStringLiteral("L"));
        const QDateTime entrou(DM->DataSistema.addDays(-1), QTime(8, 0)), saiu(DM->DataSistema, QTime(7, 0));
        Unidade fora;
        fora.entrada = entrou;
        fora.saida = saiu;
        const int u1 = unidade(doacaoApta(), fora), u2 = unidade(doacaoApta(), fora);
        const QDate dia = DM->DataSistema;
        MovimentoTransferencia m {u1, {at, QStringLiteral("AT Hospital Geral"), 2}, kTransferencia,
                                  QStringLiteral("Liberada"), 1, QVariant(), 7, dia};

        OutraEstacao b(env->dbPath);
        MovimentoTransferencia m2 = m;
        m2.agencia = {clinica, QStringLiteral("Clínica São Lucas"), 0};
        m2.operacao = kReserva;
        m2.operador = 8;
        RegistraTransferencia(b.tr, m2);
        b.tr.commit();
        recusada([&] { RegistraTransferencia(DM->Transacao1, m); });
        QCOMPARE(conta(QStringLiteral("select count(*) from TRANSFERENCIAS where CODESTOQUE = :x"), u1), 1);
        QVariantHash e = linhaEstoque(u1);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Transferido"));
        QCOMPARE(e.value("DTBAIXA").toDate(), dia);
        QCOMPARE(e.value("ID_UND_TRANSF").toInt(), 1);

        // returned: "Liberada" again, storage times kept, origin logged
        MovimentoTransferencia dev = m2;
        dev.operacao = kDevolucao;
        dev.situacaoLida = QStringLiteral("Transferido");
        dev.operador = 7;
        QVERIFY(guardedWrite(DM->Transacao1, QStringLiteral("Erro"), [&] { RegistraTransferencia(DM->Transacao1, dev); }));
        e = linhaEstoque(u1);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Liberada"));
        QCOMPARE(e.value("ENTRADA_ESTOQUE").toDateTime(), entrou);
        QCOMPARE(e.value("SAIDA_ESTOQUE").toDateTime(), saiu);

        // to a network unit: held by it, no storage times, still "Liberada"
        m.codEstoque = u2;
        m.equipamentoLido = g1;
        QVERIFY(guardedWrite(DM->Transacao1, QStringLiteral("Erro"), [&] { RegistraTransferencia(DM->Transacao1, m); }));
        e = linhaEstoque(u2);
        QCOMPARE(e.value("SITUACAO").toString(), QStringLiteral("Liberada"));
        QCOMPARE(e.value("ID_UND_TRANSF").toInt(), 2);
        QVERIFY(e.value("ENTRADA_ESTOQUE").isNull());
        QVERIFY(e.value("SAIDA_ESTOQUE").isNull());
        QVERIFY(e.value("DTBAIXA").isNull());
        db::Query q(DM->Transacao1, QStringLiteral("select DATA, CODAGENCIA, TIPOMOV, OP_TRANSFERENCIA, ID_UND_TRANSF_ORIGEM, "
                                                   "ID_UND_TRANSF_DESTINO, ID_EQUIP_ORIGEM from TRANSFERENCIAS "
                                                   "where CODESTOQUE = :x"));
        q.bind(QStringLiteral("x"), u2).open();
        QCOMPARE(q.row(), (QVariantList {dia, at, QStringLiteral("Transferencia"), 7, 1, 2, g1}));
        // the other unit now holds it: this one cannot move it again
        recusada([&] { RegistraTransferencia(DM->Transacao1, m); });
    }

    // Discard: one of two workstations; a unit back in storage is refused. Autoclaving:
    // only the day's discarded units not yet autoclaved; one autoclaved meanwhile by
    // another workstation rolls the whole batch back.
    void descarteEAutoclave()
    {
        const QDateTime saiu(DM->DataSistema, QTime(7, 0));
        Unidade fora;
        fora.saida = saiu;
        fora.entrada = saiu.addDays(-1);
        const int c = doacaoApta(4, 1, 1, QStringLiteral("ANA MARIA PEREIRA"));
        const int u1 = unidade(c, fora), u2 = unidade(c, fora), u3 = unidade(c, fora);
        const QDate dia = DM->DataSistema;

        OutraEstacao b(env->dbPath);
        DescartaBolsa(b.tr, u1, {QStringLiteral("Liberada"), 1}, 102, 8, dia);
        b.tr.commit();
        recusada([&] { DescartaBolsa(DM->Transacao1, u1, {QStringLiteral("Liberada"), 1}, 101, 7, dia); });
        QVariantHash e = linhaEstoque(u1);
        QCOMPARE(e.value("MOTIVODESCARTE").toInt(), 102);
        QCOMPARE(e.value("OP_DESCARTE").toInt(), 8);
        exec(QStringLiteral("update ESTOQUE set SAIDA_ESTOQUE = null where CODESTOQUE = :c"), {{"c", u3}});
        recusada([&] { DescartaBolsa(DM->Transacao1, u3, {QStringLiteral("Liberada"), 1}, 101, 7, dia); });
        QVERIFY(guardedWrite(DM->Transacao1, QStringLiteral("Erro"),
                             [&] { DescartaBolsa(DM->Transacao1, u2, {QStringLiteral("Liberada"), 1}, 101, 7, dia); }));
        // discarded the day before, and one already autoclaved: not in the batch
        Unidade velha;
        velha.situacao = QStringLiteral("Descartado");
        const int ontem = unidade(c, velha);
        exec(QStringLiteral("update ESTOQUE set DTBAIXA = :d where CODESTOQUE = :c"), {{"d", dia.addDays(-1)}, {"c", ontem}});
        const int feita = unidade(c, velha);
        exec(QStringLiteral("update ESTOQUE set DTBAIXA = :d, AUTOCLAVE = :t where CODESTOQUE = :c"),
             {{"d", dia}, {"t", saiu}, {"c", feita}});

        auto lote = [&] {
            db::Query q(DM->Transacao1, sqlAutoclave());
            q.bind(QStringLiteral("xData"), dia).open();
            QList<int> out;
            for (; !q.eof(); q.next())
                out << q.value(QStringLiteral("CODESTOQUE")).toInt();
            return out;
        };
        QCOMPARE(lote(), (QList<int> {u1, u2}));
        const QDateTime instante(dia, QTime(15, 4, 3));
        Autoclava(b.tr, {{u2, 1}}, dia, instante.addSecs(-60), 8);
        b.tr.commit();
        recusada([&] { Autoclava(DM->Transacao1, {{u1, 1}, {u2, 1}}, dia, instante, 7); });
        QVERIFY(linhaEstoque(u1).value("AUTOCLAVE").isNull());
        QCOMPARE(lote(), (QList<int> {u1}));
        QVERIFY(guardedWrite(DM->Transacao1, QStringLiteral("Erro"), [&] { Autoclava(DM->Transacao1, {{u1, 1}}, dia, instante, 7); }));
        e = linhaEstoque(u1);
        QCOMPARE(e.value("AUTOCLAVE").toDateTime(), instante);
        QCOMPARE(e.value("OP_AUTOCLAVE").toInt(), 7);
        QVERIFY(lote().isEmpty());
    }
    // A unit moved to another transfusion unit by another workstation between the list (or
    // the search) and the confirmation: the write-off, the discard and the autoclaving leave
    // it as it is and the user is told. Stated with the unit now holding it, the same write
    // goes through: the unit was the only thing that had changed.
    void unidadeMovidaEntreLeituraEEscrita_data()
    {
        QTest::addColumn<Escrita>("escrita");
        QTest::addColumn<QString>("coluna");     // a column the write sets
        QTest::addColumn<QString>("escrito");    // its value once written
        QTest::newRow("expiry write-off") << Escrita::Baixa << "SITUACAO" << "Descartado";
        QTest::newRow("discard") << Escrita::Descarte << "MOTIVODESCARTE" << "101";
        QTest::newRow("autoclaving") << Escrita::Autoclave << "OP_AUTOCLAVE" << "7";
    }
    void unidadeMovidaEntreLeituraEEscrita()
    {
        QFETCH(Escrita, escrita);
        QFETCH(QString, coluna);
        QFETCH(QString, escrito);
        const QDate dia = DM->DataSistema;
        const int c = doacaoApta();
        Unidade u;
        u.saida = QDateTime(dia, QTime(7, 0));
        u.entrada = u.saida.addDays(-1);
        if (escrita == Escrita::Baixa)
            u.diasValidade = -1;
        if (escrita == Escrita::Autoclave)
            u.situacao = QStringLiteral("Descartado");
        const int cod = unidade(c, u);
        if (escrita == Escrita::Autoclave)
            exec(QStringLiteral("update ESTOQUE set DTBAIXA = :d where CODESTOQUE = :c"), {{"d", dia}, {"c", cod}});

        // what the window read: the write-off list, the discard's search, the autoclaving batch
        EstadoLido lido;
        switch (escrita) {
        case Escrita::Baixa:
            for (const CandidataBaixa &cb : CandidatasBaixa(DM->Transacao1, dia))
                if (cb.codEstoque == cod)
                    lido = {cb.situacao, cb.unidade};
            break;
        case Escrita::Descarte: {
            const QVariantHash h = leBolsa(DM->Transacao1, nBolsa(c), cod);
            lido = {h.value(QStringLiteral("SITUACAO")).toString(), h.value(QStringLiteral("ID_UND_TRANSF")).toInt()};
            break;
        }
        case Escrita::Autoclave: {
            db::Query q(DM->Transacao1, sqlAutoclave());
            for (q.bind(QStringLiteral("xData"), dia).open(); !q.eof(); q.next())
                if (q.value(QStringLiteral("CODESTOQUE")).toInt() == cod)
                    lido = {QStringLiteral("Descartado"), q.value(QStringLiteral("ID_UND_TRANSF")).toInt()};
            break;
        }
        }
        QCOMPARE(lido.unidade, 1);
        auto escreve = [&](const EstadoLido &l) {
            switch (escrita) {
            case Escrita::Baixa:
                BaixaVencida(DM->Transacao1, cod, l, dia);
                break;
            case Escrita::Descarte:
                DescartaBolsa(DM->Transacao1, cod, l, 101, 7, dia);
                break;
            case Escrita::Autoclave:
                Autoclava(DM->Transacao1, {{cod, l.unidade}}, dia, QDateTime(dia, QTime(15, 4, 3)), 7);
                break;
            }
        };

        OutraEstacao b(env->dbPath);
        exec(QStringLiteral("update ESTOQUE set ID_UND_TRANSF = 2 where CODESTOQUE = :c"), {{"c", cod}}, &b.tr);
        const QVariantHash antes = linhaEstoque(cod);
        QCOMPARE(antes.value(QStringLiteral("ID_UND_TRANSF")).toInt(), 2);
        QVERIFY(antes.value(coluna).toString() != escrito);
        recusada([&] { escreve(lido); });
        QCOMPARE(linhaEstoque(cod), antes);

        QVERIFY(guardedWrite(DM->Transacao1, QStringLiteral("Erro"), [&] { escreve({lido.situacao, 2}); }));
        QCOMPARE(linhaEstoque(cod).value(coluna).toString(), escrito);
    }
};

QTEST_MAIN(TestEstoqueBanco)
#include "tst_estoquebanco.moc"
