// The rules of donation administration: which undo each set of statuses allows, what each
// undo writes and leaves alone, stock units that left the bank, a change made by another
// workstation between reading and undoing, and the number of the next bag.
#include "AuxAdm.h"
#include "support/MessageRecorder.h"
#include "support/TestEnv.h"

#include "collection/ColetaBanco.h"
#include "core/GuardedWrite.h"
#include "core/TextoErro.h"
#include "reports/RegrasADMDoacoes.h"
#include "stock/EstoqueBanco.h"

#include <QTest>
#include <algorithm>

using namespace auxadm;

// Registering both types lets QTest data columns hold a Desfazer and an EstadoDoacao, which the
// QFETCH calls below read back.
Q_DECLARE_METATYPE(Desfazer)
Q_DECLARE_METATYPE(EstadoDoacao)

namespace {
// Returns a copy of a with every entry of b inserted, and a key present in both takes b's value;
// for example mais(feita, {{"NBOLSA", 700101}}) is feita with bag 700101 in place of 700100.
QVariantHash mais(QVariantHash a, const QVariantHash &b)
{
    a.insert(b);
    return a;
}

// The five statuses go in the order screening, collection, typing, fractionation, serology,
// followed by the second-sample flag (default "N"); the seventh field is fixed at "AG" for every
// state built here.
EstadoDoacao estado(const QString &tri, const QString &col, const QString &tip, const QString &fra,
                    const QString &sor, const QString &segunda = QStringLiteral("N"))
{
    return {tri, col, tip, fra, sor, segunda, QStringLiteral("AG")};
}

// Runs an undo as the window does; returns the text shown, empty when it was committed.
QString desfaz(Desfazer passo, int controle, const EstadoDoacao &visto)
{
    // allowAny keeps any message shown during the write from failing the test, so the caller can
    // compare the recorded text instead.
    MessageRecorder rec;
    rec.allowAny();
    // guardedWrite returns false when the lambda's write fails; in that case the last text the
    // recorder saw is returned, which is what the callers compare against kMsgOutraEstacao or
    // kMsgComponenteForaEstoque.
    const bool ok = guardedWrite(DM->Transacao1, QStringLiteral("Erro !  Operação cancelada."),
                                 [&] { DesfazPasso(DM->Transacao1, passo, controle, visto); });
    return ok ? QString() : rec.lastText();
}
} // namespace

// Each test function gets a fresh environment from init and drops it in cleanup, so no donation,
// unit or bag number carries over from one test to the next.
class TestRegrasADMDoacoes : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startDM();
        // Every test runs with user code 1 set on the data module before anything is written.
        DM->CodUsuarioLogado = 1;
    }
    void cleanup()
    {
        env.reset();
        // The global data modules are cleared after the environment is destroyed, so the next init
        // starts without a pointer to the old one.
        DM = nullptr;
        DMRel = nullptr;
    }

    // Each row pairs an undo step with a set of statuses and the refusal text recusaDesfazer must
    // return, an empty text meaning the undo is allowed.
    void regraDeCadaPasso_data()
    {
        QTest::addColumn<Desfazer>("passo");
        QTest::addColumn<EstadoDoacao>("e");
        QTest::addColumn<QString>("recusa");
        const QString AG = QStringLiteral("AG"), L = QStringLiteral("L"), IP = QStringLiteral("IP");
        const QString triagem = QStringLiteral("Doação não passou pela Triagem ou já foi passou pela Coleta!");
        const QString coleta = QStringLiteral(
            "Doação não passou pela Coleta ou já foi lançada sua Tipagem/Fracionamento/Sorologia!");
        // Screening can be undone only while it is "IP" and collection is still "AG"; both "AG"
        // and "L" for screening are refused with the same text.
        QTest::newRow("screening done, collection waiting") << Desfazer::Triagem << estado(IP, AG, AG, AG, AG) << QString();
        QTest::newRow("screening waiting") << Desfazer::Triagem << estado(AG, AG, AG, AG, AG) << triagem;
        QTest::newRow("screening after collection") << Desfazer::Triagem << estado(L, L, AG, AG, AG) << triagem;
        // Collection can be undone when it is "L" and typing, fractionation and serology are all
        // still "AG"; a serology of "IP" counts as launched and refuses it too.
        QTest::newRow("collection, no lab step") << Desfazer::Coleta << estado(L, L, AG, AG, AG) << QString();
        QTest::newRow("collection waiting") << Desfazer::Coleta << estado(L, AG, AG, AG, AG) << coleta;
        QTest::newRow("collection after typing") << Desfazer::Coleta << estado(L, L, L, AG, AG) << coleta;
        QTest::newRow("collection after fractionation") << Desfazer::Coleta << estado(L, L, AG, L, AG) << coleta;
        QTest::newRow("collection after serology") << Desfazer::Coleta << estado(L, L, AG, AG, IP) << coleta;
        // Typing is refused when typing is "AG", even though the rest of the chain is released.
        QTest::newRow("typing done") << Desfazer::Tipagem << estado(L, L, L, L, L) << QString();
        QTest::newRow("typing waiting") << Desfazer::Tipagem << estado(L, L, AG, L, L)
                                        << QStringLiteral("Doação não passou pela Tipagem ou esta Fracionada!");
        // Fractionation is allowed in the row where typing and serology are both "AG"; with
        // fractionation itself at "AG" it is refused.
        QTest::newRow("fractionation done") << Desfazer::Fracionamento << estado(L, L, AG, L, AG) << QString();
        QTest::newRow("fractionation waiting")
            << Desfazer::Fracionamento << estado(L, L, L, AG, L)
            << QStringLiteral("Doação não passou pelo Fracionamento ou já lançou Sorologia!");
        // Serology can be undone when it is "IP", and also when it is still "AG" but a second
        // sample was asked ("S"); "AG" with "N" is refused.
        QTest::newRow("serology done") << Desfazer::Sorologia << estado(L, L, L, L, IP) << QString();
        QTest::newRow("serology waiting, second sample asked")
            << Desfazer::Sorologia << estado(L, L, L, L, AG, QStringLiteral("S")) << QString();
        QTest::newRow("serology waiting") << Desfazer::Sorologia << estado(L, L, L, L, AG)
                                          << QStringLiteral("Doação não passou pelo Sorologia!");
        // Deleting is allowed only while every status is "AG"; once screening is "IP" the delete
        // is refused.
        QTest::newRow("delete before screening") << Desfazer::Exclusao << estado(AG, AG, AG, AG, AG) << QString();
        QTest::newRow("delete after screening") << Desfazer::Exclusao << estado(IP, AG, AG, AG, AG)
                                                << QStringLiteral("Doação já passou pela Triagem!");
    }
    // recusaDesfazer is checked on its own here, with no database access, so these rows test only
    // the rule and not the write.
    void regraDeCadaPasso()
    {
        QFETCH(Desfazer, passo);
        QFETCH(EstadoDoacao, e);
        QFETCH(QString, recusa);
        QCOMPARE(recusaDesfazer(passo, e), recusa);
    }

    // Each undo writes its own columns and leaves the others as they were; a refused one
    // writes nothing.
    void oQueCadaPassoEscreve()
    {
        // Uses an existing rejection code, the smallest in TabelaRejeicao, to fill REJEICAOTRIAGEM
        // and REJEICAOCOLETA in the cases below.
        const int p = doador(QStringLiteral("MARTA ALVES"));
        const int rejeicao = valor(QStringLiteral("select min(Controle) from TabelaRejeicao")).toInt();
        // A donation with every step released; the typing, fractionation and serology cases start
        // from it.
        const QVariantHash completa {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"STIPAGEM", "L"}, {"SFRACIONAMENTO", "L"},
                                     {"SSOROLOGIA", "L"}, {"STATUS", "L"}, {"SOROLIB", 1}, {"NBOLSA", 700001},
                                     {"COLVOLUME", 450}, {"GRUPOSANGUINEO", 1}, {"FATORRH", 1}, {"PESO", 70},
                                     {"DFRACO", "Negativo"}};

        // colunas are the values the donation is created with, escritas the values expected after
        // the undo (a null QVariant meaning the column must be null), and intactas the columns
        // that must equal their value before the undo.
        struct Caso {
            const char *nome;
            Desfazer passo;
            QVariantHash colunas;
            QVariantHash escritas;     // expected after the undo
            QStringList intactas;      // left as they were
        };
        // The screening undo keeps the weight of 48 and the "IP" overall status. The collection
        // undo nulls the times and rejection, zeroes the numbers and empties the bag texts. The
        // serology undo also turns SEGUNDAAMOSTRA from "S" back to "N".
        const QList<Caso> casos {
            {"screening", Desfazer::Triagem,
             {{"STRIAGEM", "IP"}, {"STATUS", "IP"}, {"REJEICAOTRIAGEM", rejeicao}, {"PESO", 48}},
             {{"STRIAGEM", "AG"}, {"REJEICAOTRIAGEM", QVariant()}},
             {"STATUS", "PESO", "SCOLETA"}},
            {"collection", Desfazer::Coleta,
             {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"REJEICAOCOLETA", rejeicao}, {"COLINICIO", QTime(8, 0)},
              {"COLTERMINO", QTime(8, 9)}, {"COLVOLUME", 450}, {"COLCADEIRA", 2}, {"NBOLSA", 700002},
              {"TEMPOFLUXO", 9}, {"BOLSAFABRICACAO", "0124"}, {"BOLSASEGUIMENTO", "S1"}, {"PESO", 70},
              {"TIPOBOLSA", "TRIPLA"}},
             {{"SCOLETA", "AG"}, {"REJEICAOCOLETA", QVariant()}, {"COLINICIO", QVariant()}, {"COLTERMINO", QVariant()},
              {"COLVOLUME", 0.0}, {"COLCADEIRA", 0}, {"NBOLSA", 0}, {"TEMPOFLUXO", 0}, {"BOLSAFABRICACAO", ""},
              {"BOLSASEGUIMENTO", ""}},
             {"STRIAGEM", "PESO", "TIPOBOLSA", "STATUS"}},
            {"typing", Desfazer::Tipagem, completa,
             {{"STIPAGEM", "AG"}, {"GRUPOSANGUINEO", 0}, {"FATORRH", 0}, {"STATUS", "AG"}},
             {"SCOLETA", "NBOLSA", "DFRACO", "SFRACIONAMENTO", "SSOROLOGIA", "SOROLIB"}},
            {"fractionation", Desfazer::Fracionamento, completa,
             {{"SFRACIONAMENTO", "AG"}, {"STATUS", "AG"}},
             {"STIPAGEM", "SSOROLOGIA", "SOROLIB", "NBOLSA", "GRUPOSANGUINEO"}},
            {"serology", Desfazer::Sorologia, mais(completa, {{"SEGUNDAAMOSTRA", "S"}}),
             {{"SSOROLOGIA", "AG"}, {"STATUS", "AG"}, {"SEGUNDAAMOSTRA", "N"}, {"SOROLIB", 0}},
             {"STIPAGEM", "SFRACIONAMENTO", "NBOLSA", "GRUPOSANGUINEO", "TERCEIRAAMOSTRA"}},
        };
        // Three cases share completa's bag 700001, so every case that sets NBOLSA is given the
        // next number instead: collection gets 700011, typing 700012, fractionation 700013 and
        // serology 700014, while screening, which sets no bag, is skipped.
        int bolsa = 700010;
        for (const Caso &c : casos) {
            QVariantHash colunas = c.colunas;
            if (colunas.contains(QStringLiteral("NBOLSA")))
                colunas.insert(QStringLiteral("NBOLSA"), ++bolsa); // bag numbers are unique
            const int d = doacao(p, colunas);
            const QVariantMap antes = linha(d);
            // The state is read from the database just as the window reads it, and then handed to
            // the undo, so the undo's own check against the database agrees with what was seen.
            const std::optional<EstadoDoacao> visto = LeEstadoDoacao(DM->Transacao1, d);
            QVERIFY(visto);
            QVERIFY2(desfaz(c.passo, d, *visto).isEmpty(), c.nome);
            const QVariantMap depois = linha(d);
            for (auto i = c.escritas.cbegin(); i != c.escritas.cend(); ++i) {
                const QVariant v = depois.value(i.key());
                // Non-null expectations are compared as text, so an expected 0.0 and a stored 0
                // both read as "0" and match.
                if (i.value().isNull())
                    QVERIFY2(v.isNull(), qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(c.nome), i.key())));
                else
                    QVERIFY2(v.toString() == i.value().toString(),
                             qPrintable(QStringLiteral("%1 %2: %3").arg(QLatin1String(c.nome), i.key(), v.toString())));
            }
            // Untouched columns are compared as QVariant values taken before and after, so any
            // change of type or value shows up.
            for (const QString &k : c.intactas)
                QVERIFY2(depois.value(k) == antes.value(k), qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(c.nome), k)));
        }

        // a donation not yet screened is deleted
        const int nova = doacao(p);
        // A donation created with no columns is still unscreened, so the delete is allowed; an
        // empty linha afterwards means the row is gone.
        QVERIFY(desfaz(Desfazer::Exclusao, nova, *LeEstadoDoacao(DM->Transacao1, nova)).isEmpty());
        QVERIFY(linha(nova).isEmpty());
    }

    // A refused undo (its rule no longer holds) writes nothing.
    void passoRecusadoNaoEscreve_data()
    {
        // Each row holds a status set that breaks the step's rule, given as comma-separated
        // COLUMN=value pairs.
        QTest::addColumn<Desfazer>("passo");
        QTest::addColumn<QString>("colunas");
        QTest::newRow("screening after collection") << Desfazer::Triagem << "STRIAGEM=L,SCOLETA=L";
        QTest::newRow("collection after typing") << Desfazer::Coleta << "STRIAGEM=L,SCOLETA=L,STIPAGEM=L";
        QTest::newRow("typing not done") << Desfazer::Tipagem << "STRIAGEM=L,SCOLETA=L";
        QTest::newRow("fractionation not done") << Desfazer::Fracionamento << "STRIAGEM=L,SCOLETA=L,STIPAGEM=L";
        QTest::newRow("serology not done") << Desfazer::Sorologia << "STRIAGEM=L,SCOLETA=L,SFRACIONAMENTO=L";
        QTest::newRow("delete screened") << Desfazer::Exclusao << "STRIAGEM=IP";
    }
    void passoRecusadoNaoEscreve()
    {
        QFETCH(Desfazer, passo);
        QFETCH(QString, colunas);
        QVariantHash v;
        // Each pair is split at its first '='; section(u'=', 1) keeps everything after it as the
        // value.
        for (const QString &par : colunas.split(u','))
            v.insert(par.section(u'=', 0, 0), par.section(u'=', 1));
        const int d = doacao(doador(QStringLiteral("JOANA LIMA")), v);
        const QVariantMap antes = linha(d);
        // Although the state passed in is read just before the call, a step whose rule fails is
        // reported with kMsgOutraEstacao, and the row must match its earlier copy column for
        // column.
        QCOMPARE(desfaz(passo, d, *LeEstadoDoacao(DM->Transacao1, d)), kMsgOutraEstacao);
        QCOMPARE(linha(d), antes);
    }

    // Fractionation undone removes every unit of the donation; serology undone puts the units
    // still in the bank back to pending without any release mark and removes every result line.
    void unidadesDaDoacao()
    {
        // All units are created on two donations of the same donor, so the counts show that each
        // undo touches only the donation it is given.
        const int p = doador(QStringLiteral("ANA CRUZ"));
        const QVariantHash feita {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"STIPAGEM", "L"}, {"SFRACIONAMENTO", "L"},
                                  {"SSOROLOGIA", "L"}, {"STATUS", "L"}, {"SOROLIB", 1}, {"NBOLSA", 700100}};
        const int f = doacao(p, feita);
        unidade(f, QStringLiteral("Pendente"));
        unidade(f, QStringLiteral("Liberada"), 1, 1);
        const int outra = doacao(p, mais(feita, {{"NBOLSA", 700101}}));
        const int daOutra = unidade(outra, QStringLiteral("Liberada"), 1, 1);
        // The fractionation undo of f deletes f's pending unit and its released unit alike, while
        // the released unit of outra is kept.
        QVERIFY(desfaz(Desfazer::Fracionamento, f, *LeEstadoDoacao(DM->Transacao1, f)).isEmpty());
        QCOMPARE(conta(QStringLiteral("select count(*) from Estoque where CodDoacao = :x"), f), 0);
        QCOMPARE(conta(QStringLiteral("select count(*) from Estoque where CodDoacao = :x"), outra), 1);

        // This donation has pending, released and discarded units plus two result lines; a result
        // line of outra is added so the count for outra stays 1.
        const int s = doacao(p, mais(feita, {{"NBOLSA", 700102}}));
        const int pendente1 = unidade(s, QStringLiteral("Pendente"), 1, 0);   // passed release routine 1 only
        const int liberada = unidade(s, QStringLiteral("Liberada"), 1, 1);
        const int descartada = unidade(s, QStringLiteral("Descartado"), 1, 0);
        linhaSorologia(s, 8, 1);
        linhaSorologia(s, 9, 2);
        linhaSorologia(outra, 8, 1);
        QVERIFY(desfaz(Desfazer::Sorologia, s, *LeEstadoDoacao(DM->Transacao1, s)).isEmpty());
        // coalesce turns a null operator into 0 and a null release date into "-", since || with a
        // null operand would make the whole text null.
        const QString un = QStringLiteral("select Situacao || '/' || Liberacao || '/' || Liberacao2 || '/' || "
                                          "coalesce(Op_Liberacao, 0) || '/' || coalesce(DataLib, '-') "
                                          "from Estoque where CodEstoque = :x");
        // The pending and the released unit both come back as "Pendente" with both release marks,
        // the operator and the date cleared; the discarded unit keeps its situation, its first
        // mark and its operator.
        QCOMPARE(valor(un, {{"x", pendente1}}).toString(), QStringLiteral("Pendente/0/0/0/-"));
        QCOMPARE(valor(un, {{"x", liberada}}).toString(), QStringLiteral("Pendente/0/0/0/-"));
        QCOMPARE(valor(un, {{"x", descartada}}).toString(), QStringLiteral("Descartado/1/0/1/-"));
        // Only situation and the two marks are compared for the other donation's unit.
        QCOMPARE(valor(un, {{"x", daOutra}}).toString().section(u'/', 0, 2), QStringLiteral("Liberada/1/1"));
        QCOMPARE(conta(QStringLiteral("select count(*) from SorologiaResposta where CodDoacao = :x"), s), 0);
        QCOMPARE(conta(QStringLiteral("select count(*) from SorologiaResposta where CodDoacao = :x"), outra), 1);
    }

    // While a unit of the donation is out of the bank, fractionation and serology stay. A unit
    // sent to another transfusion unit of the network is still "Liberada", only held elsewhere;
    // one reserved to an agency and returned has been out as well.
    void unidadeForaDoEstoqueRecusa_data()
    {
        // Two steps times eight rows makes sixteen cases: five situations read straight from the
        // unit, and three where the unit stays "Liberada" but has moved.
        QTest::addColumn<Desfazer>("passo");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("movimento");   // what happened to the unit after it was made
        for (const auto &[passo, nome] : {std::pair {Desfazer::Fracionamento, "fractionation"},
                                          std::pair {Desfazer::Sorologia, "serology"}}) {
            for (const char *s : {"Utilizado", "Reservado", "Transferido", "RInterna", "RExterna"})
                QTest::addRow("%s, %s", nome, s) << passo << QString::fromLatin1(s) << QString();
            QTest::addRow("%s, sent to another transfusion unit", nome)
                << passo << QStringLiteral("Liberada") << QStringLiteral("transferida");
            QTest::addRow("%s, reserved to an agency and returned", nome)
                << passo << QStringLiteral("Liberada") << QStringLiteral("devolvida");
            QTest::addRow("%s, held by another transfusion unit", nome)
                << passo << QStringLiteral("Liberada") << QStringLiteral("outra unidade");
        }
    }
    void unidadeForaDoEstoqueRecusa()
    {
        QFETCH(Desfazer, passo);
        QFETCH(QString, situacao);
        QFETCH(QString, movimento);
        const int d = doacao(doador(QStringLiteral("LUCIA PRADO")),
                             {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"STIPAGEM", "L"}, {"SFRACIONAMENTO", "L"},
                              {"SSOROLOGIA", "L"}, {"STATUS", "L"}, {"SOROLIB", 1}, {"NBOLSA", 700200}});
        // One unit stays in the bank as "Liberada"; the second, saiu, is the one that has left or
        // moved.
        const int emEstoque = unidade(d, QStringLiteral("Liberada"), 1, 1);
        const int saiu = unidade(d, situacao, 1, 1);
        linhaSorologia(d, 8, 1);
        if (!movimento.isEmpty()) {
            // out of storage, as every movement to an agency requires
            exec(QStringLiteral("update Estoque set Saida_Estoque = current_timestamp where CodEstoque = :c"), {{"c", saiu}});
            // Each movement is recorded as the window does it and committed at once, so the next
            // movement and the check below see it.
            auto move = [&](const estoque::Agencia &ag, const QString &operacao, const QString &situacaoLida) {
                estoque::RegistraTransferencia(DM->Transacao1, {saiu, ag, operacao, situacaoLida, 1, QVariant(), 1,
                                                                DM->DataSistema});
                DM->Transacao1.commitRetaining();
            };
            const estoque::Agencia rede {2, QStringLiteral("Agência Hospital Geral"), 2};
            const estoque::Agencia fora {6, QStringLiteral("Hospital São Lucas"), 0};
            // "transferida" is one transfer to rede; "devolvida" is a reservation to fora followed
            // by its return; any other movement only sets Id_Und_Transf to 2 on the unit.
            if (movimento == QLatin1String("transferida")) {
                move(rede, estoque::kTransferencia, QStringLiteral("Liberada"));
            } else if (movimento == QLatin1String("devolvida")) {
                move(fora, estoque::kReserva, QStringLiteral("Liberada"));
                move(fora, estoque::kDevolucao, QStringLiteral("Transferido"));
            } else {
                exec(QStringLiteral("update Estoque set Id_Und_Transf = 2 where CodEstoque = :c"), {{"c", saiu}});
            }
        }
        const QString un = QStringLiteral("select Situacao || '@' || Id_Und_Transf || '/' || Liberacao || '/' || Liberacao2 "
                                          "from Estoque where CodEstoque = :x");
        const QString saiuAntes = valor(un, {{"x", saiu}}).toString();
        // After any movement the situation read back is still "Liberada"; without one it is the
        // situation the unit was created with.
        QCOMPARE(saiuAntes.section(u'@', 0, 0), movimento.isEmpty() ? situacao : QStringLiteral("Liberada"));
        const QVariantMap antes = linha(d);
        // The detection is checked first, so a failure here points at ComponenteForaDoEstoque
        // rather than at the undo.
        QVERIFY(ComponenteForaDoEstoque(DM->Transacao1, d));
        // The refusal leaves everything as it was: the donation row, both units with their
        // situation, transfer unit and marks, and the single result line.
        QCOMPARE(desfaz(passo, d, *LeEstadoDoacao(DM->Transacao1, d)), kMsgComponenteForaEstoque);
        QCOMPARE(linha(d), antes);
        QCOMPARE(conta(QStringLiteral("select count(*) from Estoque where CodDoacao = :x"), d), 2);
        QCOMPARE(valor(un, {{"x", emEstoque}}).toString(), QStringLiteral("Liberada@1/1/1"));
        QCOMPARE(valor(un, {{"x", saiu}}).toString(), saiuAntes);
        QCOMPARE(conta(QStringLiteral("select count(*) from SorologiaResposta where CodDoacao = :x"), d), 1);
    }

    // Another workstation moves the donation between the read and the undo: nothing is written.
    void outraEstacaoEntreLeituraEDesfazer()
    {
        // A collected donation with a bag number and no lab step, so the collection undo is
        // allowed on the state read here.
        const int d = doacao(doador(QStringLiteral("CLARA NUNES")),
                             {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"NBOLSA", 700300}, {"COLVOLUME", 450}});
        // visto is taken through Transacao1 before Transacao2 saves the typing, so it no longer
        // matches the database when the undo runs.
        const EstadoDoacao visto = *LeEstadoDoacao(DM->Transacao1, d);
        QVERIFY(recusaDesfazer(Desfazer::Coleta, visto).isEmpty());
        // the typing is saved elsewhere meanwhile
        exec(QStringLiteral("update Doacoes set STipagem = 'L', GrupoSanguineo = 2 where Controle = :c"), {{"c", d}},
             DM->Transacao2);
        const QVariantMap antes = linha(d);
        // With the stale state the undo is refused with kMsgOutraEstacao, and the bag number
        // 700300 stays in place.
        QCOMPARE(desfaz(Desfazer::Coleta, d, visto), kMsgOutraEstacao);
        QCOMPARE(linha(d), antes);
        QCOMPARE(coluna(d, QStringLiteral("NBOLSA")).toInt(), 700300);

        // a status that the step writes, changed elsewhere, refuses it as well
        const int t = doacao(doador(QStringLiteral("CLARA NUNES")),
                             {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"STIPAGEM", "L"}, {"STATUS", "AG"}, {"GRUPOSANGUINEO", 1}});
        const EstadoDoacao vistoT = *LeEstadoDoacao(DM->Transacao1, t);
        exec(QStringLiteral("update Doacoes set Status = 'ID' where Controle = :c"), {{"c", t}}, DM->Transacao2);
        QCOMPARE(desfaz(Desfazer::Tipagem, t, vistoT), kMsgOutraEstacao);
        QCOMPARE(coluna(t, QStringLiteral("STATUS")).toString(), QStringLiteral("ID"));
        // The refused typing undo leaves the blood group at 1 as well as the status at "ID".
        QCOMPARE(coluna(t, QStringLiteral("GRUPOSANGUINEO")).toInt(), 1);

        // a donation removed elsewhere
        const int x = doacao(doador(QStringLiteral("CLARA NUNES")));
        const EstadoDoacao vistoX = *LeEstadoDoacao(DM->Transacao1, x);
        exec(QStringLiteral("delete from Doacoes where Controle = :c"), {{"c", x}}, DM->Transacao2);
        QCOMPARE(desfaz(Desfazer::Exclusao, x, vistoX), kMsgOutraEstacao);
    }

    // leNumeroBolsa gives no value for a refused entry, and value_or(0) maps that to 0; this
    // cannot be mistaken for an accepted number, because a typed "0" is refused too.
    void numeroDaBolsaDigitado_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("numero"); // 0: refused
        QTest::newRow("number") << "1000" << 1000;
        // Blanks around the digits are dropped. Signs, letters, trailing statements, decimals,
        // numbers beyond the int range (99999999999 is above 2147483647) and non-ASCII digits are
        // all refused.
        QTest::newRow("blanks around") << "  512 " << 512;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("text") << "abc" << 0;
        QTest::newRow("statement") << "1; drop table Doacoes" << 0;
        QTest::newRow("decimal") << "12.5" << 0;
        QTest::newRow("too large") << "99999999999" << 0;
        QTest::newRow("other digits") << QString::fromUtf8("١٢٣") << 0;
    }
    void numeroDaBolsaDigitado()
    {
        QFETCH(QString, digitado);
        QFETCH(int, numero);
        QCOMPARE(leNumeroBolsa(digitado).value_or(0), numero);
    }

    // The next bag number must be above every bag already collected; the collection then
    // gives it to the next donor seated, and the one after gets the number after it.
    void proximaBolsa_data()
    {
        // Each row lists the bags already collected, the number to set and the refusal text, an
        // empty text meaning accepted.
        QTest::addColumn<QList<int>>("coletadas");   // bag numbers already collected
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("recusa");         // empty: accepted
        const QList<int> duas {5000, 4200};
        // The text for a number that is too low ends with the highest collected bag and a period,
        // here "5000.", where 5000 is the larger of 5000 and 4200.
        const QString menor = kMsgBolsaMenorQueColetada + QStringLiteral("5000.");
        // On an empty database the highest bag is 0, so 1 is accepted, while 0 gets
        // kMsgBolsaInvalidaNumero instead of the "below" text.
        QTest::newRow("empty database") << QList<int> {} << 1000 << QString();
        QTest::newRow("empty database, the first number") << QList<int> {} << 1 << QString();
        QTest::newRow("above the highest") << duas << 9000 << QString();
        // The number must be strictly above the highest bag: 5001 passes, but 5000 itself is
        // refused.
        QTest::newRow("just above the highest") << duas << 5001 << QString();
        QTest::newRow("the highest itself") << duas << 5000 << menor;
        QTest::newRow("below the highest") << duas << 4999 << menor;
        QTest::newRow("below every bag") << duas << 3000 << menor;
        QTest::newRow("zero") << QList<int> {} << 0 << kMsgBolsaInvalidaNumero;
    }
    void proximaBolsa()
    {
        QFETCH(QList<int>, coletadas);
        QFETCH(int, numero);
        QFETCH(QString, recusa);
        const int p = doador(QStringLiteral("RITA SOUZA"));
        // Each listed bag becomes a screened and collected donation, so it counts for
        // MaiorBolsaColetada.
        for (int b : coletadas)
            doacao(p, {{"STRIAGEM", "L"}, {"SCOLETA", "L"}, {"NBOLSA", b}});
        // With no collected bag MaiorBolsaColetada returns 0; otherwise it returns the largest
        // listed number.
        QCOMPARE(MaiorBolsaColetada(DM->Transacao1), coletadas.isEmpty() ? 0 : *std::max_element(coletadas.cbegin(), coletadas.cend()));
        QCOMPARE(recusaProximaBolsa(numero, MaiorBolsaColetada(DM->Transacao1)), recusa);

        // The generator value is kept so a refused number can be shown to leave it unchanged.
        const qint64 gerador = geradorBolsa();
        MessageRecorder rec;
        // Only a refused number expects a message, an alert carrying the refusal text; an accepted
        // one expects none.
        if (!recusa.isEmpty())
            rec.expect(MsgKind::Alerta, recusa);
        // guardedWrite returns true exactly when the number was accepted.
        QCOMPARE(guardedWrite(DM->Transacao1, QStringLiteral("Erro durante a operação!"),
                              [&] { DefineProximaBolsa(DM->Transacao1, numero); }),
                 recusa.isEmpty());
        CHECK_MESSAGES(rec);
        if (!recusa.isEmpty()) {
            QCOMPARE(geradorBolsa(), gerador);
            return;
        }
        // two screened donors seated by the collection: their bags are the number set and the next
        int bolsas[2] = {};
        for (int &bolsa : bolsas) {
            const int d = doacao(p, {{"STRIAGEM", "L"}, {"SCOLETA", "AG"}});
            QVERIFY(guardedWrite(DM->Transacao1, QStringLiteral("Erro"), [&] {
                bolsa = SentaDoador(DM->Transacao1, d, 1, QDateTime::currentDateTime(), QTime(8, 0)).nBolsa;
            }));
            QCOMPARE(coluna(d, QStringLiteral("NBOLSA")).toInt(), bolsa);
        }
        // The first seated donor gets the number just set and the second the next one, e.g. 9000
        // and then 9001.
        QCOMPARE(bolsas[0], numero);
        QCOMPARE(bolsas[1], numero + 1);
    }
};

QTEST_MAIN(TestRegrasADMDoacoes)
#include "tst_regrasadmdoacoes.moc"
