// The transfusion record's writes on the shared stock: issuing a bag (checks run again, one
// conditional claim), two workstations issuing one bag at once, a line's situation reaching
// the stock row only from the situation it expects, returns, and finishing and reopening.
#include "AuxTransfusao.h"
#include "support/TestEnv.h"

#include "core/GuardedWrite.h"
#include "transfusion/TransfusaoBanco.h"

#include <QTest>

using namespace auxtr;

namespace {

struct OutraEstacao {
    explicit OutraEstacao(const QString &path) : tr(db, QStringLiteral("estacao2"))
    {
        db.connect({path, QStringLiteral("SYSDBA"), QString()});
    }
    db::Database db;
    db::Transaction tr;
};

const QDate kBaixa(2025, 3, 12);

ContextoEmissao ctx(db::Transaction &tr, int codTransfusao)
{
    return ContextoDaTransfusao(tr, codTransfusao, 1, QDateTime::currentDateTime());
}

std::optional<RecusaEmissao> grava(db::Transaction &tr, const Bolsa &b, int codTransfusao, const QString &antes,
                                   const QString &depois)
{
    return GravaSituacaoEstoque(tr, b.codEstoque, codTransfusao, antes, depois, kBaixa, ctx(tr, codTransfusao));
}

} // namespace

class TestTransfusaoBanco : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
    }
    void cleanup()
    {
        env.reset();
        DM = nullptr;
    }

    void linhaLevaSituacaoAoEstoque()
    {
        const int pac = pessoa(QStringLiteral("PACIENTE A"), kGrupoA, kRhPositivo);
        const int t = transfusao(pac);
        const Bolsa b = bolsa();
        db::Transaction &tr = DM->Transacao1;

        QVERIFY(!grava(tr, b, t, QStringLiteral("Pendente"), QStringLiteral("Reservado")));
        tr.commitRetaining();
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Reservado"));
        QCOMPARE(estoque(b.codEstoque, "CODTRANSFUSAO").toInt(), t);
        QCOMPARE(estoque(b.codEstoque, "DTBAIXA").toDate(), kBaixa);

        QVERIFY(!grava(tr, b, t, QStringLiteral("Reservado"), QStringLiteral("Utilizado")));
        tr.commitRetaining();
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Utilizado"));

        // a return gives the bag back to stock at once
        QVERIFY(!grava(tr, b, t, QStringLiteral("Utilizado"), QStringLiteral("Devolvido")));
        tr.commitRetaining();
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Liberada"));
        QVERIFY(estoque(b.codEstoque, "CODTRANSFUSAO").isNull());
        QVERIFY(estoque(b.codEstoque, "DTBAIXA").isNull());

        // taken again by another record: the first record's line no longer moves it
        const int t2 = transfusao(pac);
        QVERIFY(!grava(tr, b, t2, QString(), QStringLiteral("RInterna")));
        tr.commitRetaining();
        QVERIFY(!grava(tr, b, t, QStringLiteral("Devolvido"), QStringLiteral("Dev Aberto")));
        DevolveBolsaDaLinha(tr, b.codEstoque, t, QStringLiteral("Utilizado"));
        tr.commitRetaining();
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("RInterna"));
        QCOMPARE(estoque(b.codEstoque, "CODTRANSFUSAO").toInt(), t2);

        // the line deleted on its own record gives it back
        DevolveBolsaDaLinha(tr, b.codEstoque, t2, QStringLiteral("RInterna"));
        tr.commitRetaining();
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Liberada"));
    }

    // The stock row moved under the line (e.g. discarded from the stock window): the line's
    // write finds it not in the situation it expects and changes nothing.
    void situacaoInesperadaNoEstoqueRecusada()
    {
        const int pac = pessoa(QStringLiteral("PACIENTE B"), kGrupoO, kRhPositivo);
        const int t = transfusao(pac);
        const Bolsa b = bolsa();
        db::Transaction &tr = DM->Transacao1;
        QVERIFY(!grava(tr, b, t, QString(), QStringLiteral("RExterna")));
        tr.commitRetaining();
        exec(QStringLiteral("update Estoque set Situacao = 'Utilizado' where CodEstoque = :c"), {{"c", b.codEstoque}});
        try {
            grava(tr, b, t, QStringLiteral("RExterna"), QStringLiteral("Devolvido"));
            QFAIL("the return went through");
        } catch (const db::DbError &e) {
            QVERIFY(isConcurrentChange(e));
        }
        tr.rollbackRetaining();
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Utilizado"));
        QCOMPARE(estoque(b.codEstoque, "CODTRANSFUSAO").toInt(), t);
    }

    // The checks run again on the row as it is at save time: a bag that changed after it was
    // typed on the line is refused with its message and nothing is written.
    void checagensDeNovoAoSalvar_data()
    {
        QTest::addColumn<QString>("mudanca");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("rotina 2 desfeita") << "update Estoque set Liberacao2 = 0 where CodEstoque = :c" << kMsgSemLiberacao2;
        QTest::newRow("descartada") << "update Estoque set Situacao = 'Descartado' where CodEstoque = :c" << kMsgNaoDisponivel;
        QTest::newRow("voltou ao armazenamento") << "update Estoque set Saida_Estoque = null where CodEstoque = :c" << kMsgSemSaidaEstoque;
        QTest::newRow("transferida") << "update Estoque set Id_Und_Transf = 2 where CodEstoque = :c" << kMsgOutraUnidade;
        QTest::newRow("vencida") << "update Estoque set Validade = dateadd(-1 hour to current_timestamp) where CodEstoque = :c"
                                 << kMsgVencidaAgora;
    }
    void checagensDeNovoAoSalvar()
    {
        QFETCH(QString, mudanca);
        QFETCH(QString, mensagem);
        const int pac = pessoa(QStringLiteral("PACIENTE C"), kGrupoA, kRhPositivo);
        const int t = transfusao(pac);
        const Bolsa b = bolsa();
        exec(mudanca, {{"c", b.codEstoque}});
        const QString antes = estoque(b.codEstoque, "SITUACAO").toString();
        const auto r = grava(DM->Transacao1, b, t, QString(), QStringLiteral("Utilizado"));
        QVERIFY(r);
        QCOMPARE(r->mensagem, mensagem);
        DM->Transacao1.rollbackRetaining();
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), antes);
        QVERIFY(estoque(b.codEstoque, "CODTRANSFUSAO").isNull());
    }

    // An ABO/Rh disagreement is a question: unanswered, the claim writes nothing; with the
    // user's "Sim" for these very groups it goes through; the bag retyped since, it asks again.
    void incompativelSoComConfirmacao()
    {
        const int pac = pessoa(QStringLiteral("PACIENTE D"), kGrupoO, kRhNegativo);
        const int t = transfusao(pac);
        Unidade u;
        u.grupo = kGrupoA;
        u.rh = kRhNegativo;
        const Bolsa b = bolsa(u);
        db::Transaction &tr = DM->Transacao1;
        ContextoEmissao c = ctx(tr, t);
        const auto r = GravaSituacaoEstoque(tr, b.codEstoque, t, QString(), QStringLiteral("Reservado"), kBaixa, c);
        QVERIFY(r);
        QVERIFY(r->pergunta);
        QCOMPARE(r->mensagem, kMsgIncompativelABORh.arg(QString::number(b.nBolsa), QStringLiteral("A-"),
                                                        QStringLiteral("PACIENTE D"), QStringLiteral("O-")));
        tr.rollbackRetaining();
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Liberada"));

        // confirmed, then the bag retyped AB- at another workstation: asked again
        c.aboRhConfirmado = r->confirmacao;
        exec(QStringLiteral("update Doacoes set GrupoSanguineo = :g where Controle = :d"), {{"g", int(kGrupoAB)}, {"d", b.codDoacao}});
        const auto outra = GravaSituacaoEstoque(tr, b.codEstoque, t, QString(), QStringLiteral("Reservado"), kBaixa, c);
        QVERIFY(outra && outra->pergunta);
        tr.rollbackRetaining();
        QVERIFY(estoque(b.codEstoque, "CODTRANSFUSAO").isNull());

        exec(QStringLiteral("update Doacoes set GrupoSanguineo = :g where Controle = :d"), {{"g", int(kGrupoA)}, {"d", b.codDoacao}});
        QVERIFY(!GravaSituacaoEstoque(tr, b.codEstoque, t, QString(), QStringLiteral("Reservado"), kBaixa, c));
        tr.commitRetaining();
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Reservado"));
        QCOMPARE(estoque(b.codEstoque, "CODTRANSFUSAO").toInt(), t);
    }

    void autologaSoParaOProprioDoador()
    {
        const int pac = pessoa(QStringLiteral("PACIENTE AUTOLOGO"), kGrupoB, kRhPositivo);
        const int outro = pessoa(QStringLiteral("OUTRO PACIENTE"), kGrupoB, kRhPositivo);
        Unidade u;
        u.motivo = kDoacaoAutologa;
        u.codDoador = pac;
        u.grupo = kGrupoB;
        u.rh = kRhPositivo;
        const Bolsa b = bolsa(u);
        QCOMPARE(BolsasAutologasDisponiveis(DM->Transacao1, pac), QList<int>{b.nBolsa});
        const int tOutro = transfusao(outro);
        QCOMPARE(grava(DM->Transacao1, b, tOutro, QString(), QStringLiteral("Reservado"))->mensagem, kMsgAutologaOutroPaciente);
        const int tProprio = transfusao(pac);
        QVERIFY(!grava(DM->Transacao1, b, tProprio, QString(), QStringLiteral("Reservado")));
        DM->Transacao1.commitRetaining();
        QVERIFY(BolsasAutologasDisponiveis(DM->Transacao1, pac).isEmpty());
    }

    // Two workstations issue the same bag at the same moment: the second one's claim meets
    // the first one's write and changes nothing; once the first committed, the second's
    // checks refuse the bag as no longer available.
    void duasEstacoesEmitemAMesmaBolsa()
    {
        const int pac1 = pessoa(QStringLiteral("PACIENTE E1"), kGrupoO, kRhPositivo);
        const int pac2 = pessoa(QStringLiteral("PACIENTE E2"), kGrupoO, kRhPositivo);
        const int t1 = transfusao(pac1);
        const int t2 = transfusao(pac2);
        const Bolsa b = bolsa();
        DM->Transacao1.commit();

        OutraEstacao outra(env->dbPath);
        // both read the bag as free
        QVERIFY(LeBolsaEstoque(outra.tr, b.nBolsa, b.codEstoque)->situacao == QStringLiteral("Liberada"));
        QVERIFY(!grava(DM->Transacao1, b, t1, QString(), QStringLiteral("Utilizado")));
        try {
            const auto r = grava(outra.tr, b, t2, QString(), QStringLiteral("Utilizado"));
            QFAIL(r ? qPrintable(r->mensagem) : "the second workstation's claim went through");
        } catch (const db::DbError &e) {
            QVERIFY2(isConcurrentChange(e), qPrintable(e.text()));
        }
        outra.tr.rollback();
        DM->Transacao1.commit();

        const auto r = grava(outra.tr, b, t2, QString(), QStringLiteral("Utilizado"));
        QVERIFY(r);
        QCOMPARE(r->mensagem, kMsgNaoDisponivel);
        outra.tr.rollback();
        QCOMPARE(estoque(b.codEstoque, "CODTRANSFUSAO").toInt(), t1);
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Utilizado"));
    }

    void finalizaEDesfaz()
    {
        const int pac = pessoa(QStringLiteral("PACIENTE F"), kGrupoO, kRhPositivo);
        const int t = transfusao(pac);
        db::Transaction &tr = DM->Transacao1;
        QCOMPARE(FinalizaTransfusao(tr, t), Finalizacao::SemProdutos);
        const Bolsa b = bolsa();
        exec(QStringLiteral("insert into Trans_Produto (CodTransProd, CodTransfusao, CodEstoque, Situacao, Pool) "
                            "values (gen_id(CodTransProd, 1), :t, :e, 'RInterna', 0)"),
             {{"t", t}, {"e", b.codEstoque}});
        QCOMPARE(FinalizaTransfusao(tr, t), Finalizacao::ItensPendentes);
        QCOMPARE(valor(QStringLiteral("select Situacao from Transfusoes where Controle = :x"), t).toString(), QStringLiteral("Pendente"));
        exec(QStringLiteral("update Trans_Produto set Situacao = 'Utilizado' where CodTransfusao = :t"), {{"t", t}});
        QCOMPARE(FinalizaTransfusao(tr, t), Finalizacao::Pode);
        tr.commitRetaining();
        QCOMPARE(valor(QStringLiteral("select Situacao from Transfusoes where Controle = :x"), t).toString(), QStringLiteral("Concluida"));
        // finishing twice (another workstation did it first) changes nothing and says so
        try {
            FinalizaTransfusao(tr, t);
            QFAIL("finished twice");
        } catch (const db::DbError &e) {
            QVERIFY(isConcurrentChange(e));
        }
        tr.rollbackRetaining();
        DesfazFinalizacao(tr, t);
        tr.commitRetaining();
        QCOMPARE(valor(QStringLiteral("select Situacao from Transfusoes where Controle = :x"), t).toString(), QStringLiteral("Pendente"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, DesfazFinalizacao(tr, t));
        tr.rollbackRetaining();
        // stock is not touched by finishing or reopening
        QCOMPARE(estoque(b.codEstoque, "SITUACAO").toString(), QStringLiteral("Liberada"));
    }
};

QTEST_GUILESS_MAIN(TestTransfusaoBanco)
#include "tst_transfusaobanco.moc"
