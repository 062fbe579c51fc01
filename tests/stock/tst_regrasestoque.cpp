// The stock rules without a database: the card's sums and the blood type of a column, the
// write-off's day boundary and list line, and the checks of maintenance, transfers and
// discards in their order.
#include "stock/RegrasEstoque.h"

#include <QTest>

using namespace estoque;

// Registers Operacao as a metatype so it can be a QTest data column and be read back with QFETCH
// in manutencao.
Q_DECLARE_METATYPE(estoque::Operacao)

namespace {
// Builds one LinhaResumo row from a product, a situation and eight column counts; any other fields
// keep their defaults.
LinhaResumo linha(const QString &p, const QString &s, std::array<int, 8> n)
{
    LinhaResumo l;
    l.produto = p;
    l.situacao = s;
    l.n = n;
    return l;
}
// Stands for any recorded entry or exit time; rows pass either this or a null QDateTime to say
// whether that event happened.
const QDateTime kT(QDate(2024, 6, 1), QTime(10, 0));
} // namespace

class TestRegrasEstoque : public QObject {
    Q_OBJECT
private slots:
    // Expects rows with the same produto and situacao to be merged in order of first appearance,
    // with counts summed column by column. The two CH/Liberada rows {1,0,2,0,0,0,3,1} and
    // {1,1,0,0,1,0,0,0} give {2,1,2,0,1,0,3,1}, totalling 10. CH/Pendente stays a separate third
    // row because its situacao differs.
    void resumoAgrupaESoma()
    {
        const QList<LinhaResumo> r = agrupaResumo({linha("CH", "Liberada", {1, 0, 2, 0, 0, 0, 3, 1}),
                                                   linha("PFC", "Liberada", {0, 1, 0, 0, 0, 0, 0, 0}),
                                                   linha("CH", "Liberada", {1, 1, 0, 0, 1, 0, 0, 0}),
                                                   linha("CH", "Pendente", {0, 0, 0, 0, 0, 0, 5, 0})});
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[0].produto, QStringLiteral("CH"));
        QCOMPARE(r[0].situacao, QStringLiteral("Liberada"));
        QCOMPARE(r[0].n, (std::array<int, 8> {2, 1, 2, 0, 1, 0, 3, 1}));
        QCOMPARE(r[0].total(), 10);
        QCOMPARE(r[1].produto, QStringLiteral("PFC"));
        QCOMPARE(r[2].situacao, QStringLiteral("Pendente"));
        // The nine sums are the eight column sums plus the grand total. Column 2 is 1+1+0=2,
        // column 7 is 3+0+5=8, and the total is 10+1+5=16. An empty list gives nine zeros.
        QCOMPARE(totais(r), (std::array<int, 9> {2, 2, 2, 0, 1, 0, 8, 1, 16}));
        QCOMPARE(totais({}), (std::array<int, 9> {}));
    }

    // Every title from titulosTipagem is expected to split into all but its last character as the
    // group and the last character as the Rh.
    void tipagemDoTitulo_data()
    {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("rh");
        for (const QString &t : titulosTipagem())
            QTest::newRow(qPrintable(t)) << t << t.chopped(1) << t.right(1);
        QTest::newRow("AB-") << "AB-" << "AB" << "-";
        // Titles that are not blood types are split the same blind way. An empty title gives an
        // empty group and an empty Rh.
        QTest::newRow("Total") << "Total" << "Tota" << "l";   // matches no bag
        QTest::newRow("produto") << "Produto/Tipo Sangüíneo" << "Produto/Tipo Sangüíne" << "o";
        QTest::newRow("vazio") << "" << "" << "";
    }
    void tipagemDoTitulo()
    {
        QFETCH(QString, titulo);
        const Tipagem t = separaTipagem(titulo);
        QTEST(t.grupo, "grupo");
        QTEST(t.rh, "rh");
    }

    void filtrosDaFicha()
    {
        // The situation filter list has seven entries, the last of which is an empty string.
        QCOMPARE(situacoesFicha(), (QStringList {"Liberada", "Pendente", "Reservado", "Transferido", "RExterna",
                                                 "RInterna", ""}));
        // padraoMotivo returns "5" for true and "%" for false.
        QCOMPARE(padraoMotivo(true), QStringLiteral("5"));
        QCOMPARE(padraoMotivo(false), QStringLiteral("%"));
    }

    // Expiry is decided by day against the given date, 10 June. A validity of yesterday 23:59 is
    // already expired. Any time today, from 00:00 through 23:59, is not expired, and neither is
    // tomorrow. A null QDateTime never counts as expired.
    void vencimento_data()
    {
        QTest::addColumn<QDateTime>("validade");
        QTest::addColumn<bool>("vencida");
        const QDate hoje(2024, 6, 10);
        QTest::newRow("ontem 23:59") << QDateTime(hoje.addDays(-1), QTime(23, 59)) << true;
        QTest::newRow("hoje 00:00") << QDateTime(hoje, QTime(0, 0)) << false;
        QTest::newRow("hoje 23:59") << QDateTime(hoje, QTime(23, 59)) << false;
        QTest::newRow("amanhã") << QDateTime(hoje.addDays(1), QTime(0, 0)) << false;
        QTest::newRow("sem validade") << QDateTime() << false;
    }
    void vencimento()
    {
        QFETCH(QDateTime, validade);
        QTEST(vencida(validade, QDate(2024, 6, 10)), "vencida");
    }

    void linhaDaBaixa()
    {
        // The leading 7 does not appear in the list line. The 23:59 time of the validity is
        // dropped, and only its date is printed.
        CandidataBaixa c {7, 123456, QDate(2024, 5, 2), QStringLiteral("Concentrado de Hemácias Desleucocitado Filtrado"),
                          QStringLiteral("AB-"), QDateTime(QDate(2024, 6, 5), QTime(23, 59)), QStringLiteral("Liberada")};
        // itemBaixa joins the fields with " | ": number, collection date as dd/MM/yyyy, product
        // cut to 30 characters ("Concentrado de Hemácias Desleu" is 30), blood type, and validity
        // date.
        QCOMPARE(itemBaixa(c), QStringLiteral("123456 | 02/05/2024 | Concentrado de Hemácias Desleu | AB- | "
                                              "05/06/2024 | Liberada"));
        c.produto = QStringLiteral("Plasma");
        c.gs = QStringLiteral("O+");
        // Short values are padded: "Plasma" is widened to 30 characters and "O+" to the width of
        // "AB-".
        QCOMPARE(itemBaixa(c), QStringLiteral("123456 | 02/05/2024 | Plasma                         | O+  | "
                                              "05/06/2024 | Liberada"));
        // The write-off selection includes Liberada bags and leaves Descartado ones out.
        QVERIFY(situacoesBaixa().contains(QStringLiteral("Liberada")));
        QVERIFY(!situacoesBaixa().contains(QStringLiteral("Descartado")));
    }

    // Each row gives the operation, the bag's unit, situation, entry and exit times, the chosen
    // equipment (0 for none) and its type letter. It then gives the expected message and whether
    // focus goes to the equipment field. The work unit is always 1.
    void manutencao_data()
    {
        QTest::addColumn<Operacao>("op");
        QTest::addColumn<int>("unidade");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QDateTime>("entrada");
        QTest::addColumn<QDateTime>("saida");
        QTest::addColumn<int>("equip");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("mensagem");   // empty: accepted
        QTest::addColumn<bool>("focaEquip");
        const QString semEquip = "Selecione o Equipamento de armazenamento!";
        const QString semEntrada = "Bolsa/Produto, sem registro de Entrada em Estoque!";
        const QString tipo = "Situação da Bolsa não esta adequada ao tipo de armazenamento do equipamento escolhido!";
        const QString outra = "Bolsa pertence a outra unidade transfusional.\rNão é possível realizar procedimento!";
        const QDateTime n;
        using O = Operacao;
        // The unit check runs first: this bag has no equipment chosen, yet it gets the other-unit
        // message rather than the equipment one.
        QTest::newRow("outra unidade antes de tudo") << O::Entrada << 2 << "Liberada" << n << n << 0 << "" << outra << false;
        QTest::newRow("entrada sem equipamento") << O::Entrada << 1 << "Liberada" << n << n << 0 << "" << semEquip << true;
        // An entry with no exit means the bag is still stored, so a second entry is refused. The
        // later row with an exit one minute after entry accepts re-entry.
        QTest::newRow("entrada de armazenada") << O::Entrada << 1 << "Liberada" << kT << n << 3 << "L"
                                               << "Bolsa/Produto, já possui registro de Entrada em Estoque!" << false;
        // The rows pair Liberada with type L and Pendente with type P. A mismatch is refused, and
        // the lowercase row shows the comparison ignores case.
        QTest::newRow("entrada tipo errado") << O::Entrada << 1 << "Pendente" << n << n << 3 << "L" << tipo << false;
        QTest::newRow("entrada tipo minúsculo") << O::Entrada << 1 << "liberada" << n << n << 3 << "l" << "" << false;
        QTest::newRow("entrada nunca armazenada") << O::Entrada << 1 << "Liberada" << n << n << 3 << "L" << "" << false;
        QTest::newRow("entrada de retirada") << O::Entrada << 1 << "Pendente" << kT << kT.addSecs(60) << 3 << "P" << ""
                                             << false;
        QTest::newRow("transferência sem equipamento") << O::Transferencia << 1 << "Liberada" << kT << n << 0 << "L"
                                                       << semEquip << true;
        QTest::newRow("transferência sem entrada") << O::Transferencia << 1 << "Liberada" << n << n << 3 << "L"
                                                   << semEntrada << false;
        QTest::newRow("transferência tipo errado") << O::Transferencia << 1 << "Liberada" << kT << n << 3 << "P" << tipo
                                                   << false;
        QTest::newRow("transferência") << O::Transferencia << 1 << "Liberada" << kT << n << 3 << "L" << "" << false;
        // An exit needs a prior entry but no equipment. The unit is still checked, as unit 3
        // shows.
        QTest::newRow("saída sem entrada") << O::Saida << 1 << "Liberada" << n << n << 0 << "" << semEntrada << false;
        QTest::newRow("saída sem equipamento") << O::Saida << 1 << "Liberada" << kT << n << 0 << "" << "" << false;
        QTest::newRow("saída de outra unidade") << O::Saida << 3 << "Liberada" << kT << n << 0 << "" << outra << false;
    }
    void manutencao()
    {
        QFETCH(Operacao, op);
        QFETCH(int, unidade);
        QFETCH(QString, situacao);
        QFETCH(QDateTime, entrada);
        QFETCH(QDateTime, saida);
        QFETCH(int, equip);
        QFETCH(QString, tipo);
        QFETCH(QString, mensagem);
        QFETCH(bool, focaEquip);
        // The bag's unit, situation, entry and exit are passed along with the equipment id and
        // type, plus work unit 1. Acceptance must match an empty message exactly.
        const DecisaoManutencao d = decideManutencao(op, {unidade, situacao, entrada, saida}, {equip, tipo}, 1);
        QCOMPARE(d.mensagem, mensagem);
        QCOMPARE(d.aceita, mensagem.isEmpty());
        QCOMPARE(d.foco == DecisaoManutencao::Foco::Equipamento, focaEquip);
    }

    // The refusals of a transfer in their order: each row breaks exactly one rule of a bag
    // that would otherwise pass, plus the rows that show which rule wins.
    void transferencia_data()
    {
        // The agency's unit; 0 means an agency with no unit of its own.
        QTest::addColumn<int>("agUnidade");   // -1: no agency chosen
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("unidade");
        // The donation reason code is passed through unchanged. Only the rows that use 2 trigger
        // the autologous refusal.
        QTest::addColumn<int>("motivo");
        QTest::addColumn<int>("lib2");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("saiu");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("acao");     // 0 accepted, 1 refused keeping the numbers, 2 refused and reset
        QTest::addColumn<bool>("alerta");
        QTest::addColumn<int>("foco");     // DecisaoTransferencia::Foco
        // Each row builds the bag from unit, motivo, lib2, situacao and an exit time, then expects
        // the message, action, alert flag and focus.
        const QString T = kTransferencia, R = kReserva, D = kDevolucao;
        QTest::newRow("sem agência") << -1 << T << 1 << 1 << 1 << "Liberada" << true << "Selecione uma agência!" << 1
                                     << false << 1;
        QTest::newRow("sem operação") << 0 << "" << 1 << 1 << 1 << "Liberada" << true << "Selecione um tipo de operação!"
                                      << 1 << false << 2;
        QTest::newRow("devolução entre unidades")
            << 2 << D << 1 << 1 << 1 << "Transferido" << true
            << "Não é possível utilizar a opção Devolução para transferências entre unidades transfusionais!" << 1 << false
            << 2;
        // The same-unit refusal wins even though this bag is also autologous, has no Rotina 2
        // release and never left stock. It keeps the numbers (action 1) instead of resetting them.
        QTest::newRow("mesma unidade antes do resto")
            << 1 << T << 1 << 2 << 0 << "Pendente" << false
            << "Selecione outra Agencia Transfusional\rNão é possível realizar operação para a mesma Agencia de trabalho!"
            << 1 << false << 1;
        // A bag from another unit is refused with action 2 and focus 3 but no alert, unlike the
        // later bag refusals.
        QTest::newRow("outra unidade") << 0 << T << 3 << 1 << 1 << "Liberada" << true
                                       << "Bolsa pertence a outra unidade transfusional.\rNão é possível realizar "
                                          "procedimento!"
                                       << 2 << false << 3;
        // With motivo 2 the autologous message wins over the missing Rotina 2 release (lib2 0) in
        // the same row.
        QTest::newRow("autóloga") << 0 << R << 1 << 2 << 0 << "Pendente" << false
                                  << "Atenção! Doação tipo Autóloga, não é possível realizar transferencia." << 2 << true << 3;
        QTest::newRow("sem rotina 2") << 2 << T << 1 << 1 << 0 << "Pendente" << false << "Bolsa sem liberação da Rotina 2!"
                                      << 2 << true << 3;
        // Devolução requires Transferido, and Reserva requires Liberada. Each mismatch raises an
        // alert.
        QTest::newRow("devolução de liberada") << 0 << D << 1 << 1 << 1 << "Liberada" << true
                                               << "Atenção! Situação do Produto diferente de Transferido!" << 2 << true << 3;
        QTest::newRow("reserva de transferida") << 0 << R << 1 << 1 << 1 << "Transferido" << true
                                                << "Atenção! Situação do Produto diferente de Liberada!" << 2 << true << 3;
        QTest::newRow("ainda armazenada") << 2 << T << 1 << 1 << 1 << "Liberada" << false
                                          << "Atenção! Bolsa sem registro de saída em Estoque." << 2 << true << 3;
        // The accepted rows cover a transfer to an agency with unit 2, and a reserve and a return
        // to an external agency. Motivo 5 causes no refusal.
        QTest::newRow("transferência a unidade") << 2 << T << 1 << 1 << 1 << "Liberada" << true << "" << 0 << false << 0;
        QTest::newRow("reserva externa") << 0 << R << 1 << 1 << 1 << "Liberada" << true << "" << 0 << false << 0;
        QTest::newRow("devolução externa") << 0 << D << 1 << 5 << 1 << "Transferido" << true << "" << 0 << false << 0;
    }
    void transferencia()
    {
        QFETCH(int, agUnidade);
        QFETCH(QString, op);
        QFETCH(int, unidade);
        QFETCH(int, motivo);
        QFETCH(int, lib2);
        QFETCH(QString, situacao);
        QFETCH(bool, saiu);
        QFETCH(QString, mensagem);
        QFETCH(int, acao);
        QFETCH(bool, alerta);
        QFETCH(int, foco);
        // The agency's first field is 0 when none is chosen (agUnidade -1) and 9 otherwise. Its
        // unit is agUnidade clamped at 0.
        const Agencia ag {agUnidade < 0 ? 0 : 9, QStringLiteral("AG"), qMax(agUnidade, 0)};
        // The agency and operation filter runs first. The bag is checked only when the filter
        // accepts, so filter refusals can never be hidden by bag refusals.
        DecisaoTransferencia d = verificaFiltroTransferencia(ag, op);
        if (d.acao == DecisaoTransferencia::Acao::Aceita)
            d = verificaBolsaTransferencia(ag, op, {unidade, motivo, lib2, situacao, saiu ? kT : QDateTime()}, 1);
        QCOMPARE(d.mensagem, mensagem);
        QCOMPARE(int(d.acao), acao);
        QCOMPARE(d.alerta, alerta);
        QCOMPARE(int(d.foco), foco);
    }

    // Sending to an agency with a unit (2 here) changes the bag's unit and leaves its situation
    // alone, shown by an empty novaSituacao. An external agency (unit 0) keeps the unit and sets
    // Transferido for transfer and reserve, but Liberada for a return.
    void efeitoEPerguntas()
    {
        const Agencia unidade {4, QStringLiteral("AT-HG"), 2}, externa {5, QStringLiteral("Clínica São Lucas"), 0};
        EfeitoTransferencia e = efeitoTransferencia(unidade, kReserva);
        QVERIFY(e.mudaUnidade);
        QVERIFY(e.novaSituacao.isEmpty());
        e = efeitoTransferencia(externa, kTransferencia);
        QVERIFY(!e.mudaUnidade);
        QCOMPARE(e.novaSituacao, QStringLiteral("Transferido"));
        QCOMPARE(efeitoTransferencia(externa, kReserva).novaSituacao, QStringLiteral("Transferido"));
        QCOMPARE(efeitoTransferencia(externa, kDevolucao).novaSituacao, QStringLiteral("Liberada"));
        // The question wraps the operation and the agency name in brackets, on lines separated by
        // \r.
        QCOMPARE(perguntaTransferencia(kReserva, externa.nome),
                 QStringLiteral("Atenção! Operação de [Reserva]\rPara agência [Clínica São Lucas]\rConfirma?"));
    }

    // Descartado and Utilizado are refused whatever the exit time. A Liberada bag still in stock
    // is refused. After an exit, Liberada, Transferido and Pendente bags are accepted.
    void descarte_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("saiu");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("descartada") << "Descartado" << true << "Atenção! Bolsa já Descartada.";
        QTest::newRow("utilizada") << "Utilizado" << false << "Atenção! Bolsa já Utilizada.";
        QTest::newRow("armazenada") << "Liberada" << false << "Atenção! Bolsa sem registro de saída em Estoque.";
        QTest::newRow("liberada fora") << "Liberada" << true << "";
        QTest::newRow("transferida fora") << "Transferido" << true << "";
        QTest::newRow("pendente fora") << "Pendente" << true << "";
    }
    void descarte()
    {
        QFETCH(QString, situacao);
        QFETCH(bool, saiu);
        QFETCH(QString, mensagem);
        // The exit time is kT when the bag has left stock and null otherwise.
        const DecisaoDescarte d = decideDescarte(situacao, saiu ? kT : QDateTime());
        QCOMPARE(d.mensagem, mensagem);
        QCOMPARE(d.aceita, mensagem.isEmpty());
    }

    void instanteDaAutoclavacao()
    {
        // instanteAutoclave drops the milliseconds, so 14:05:09.873 becomes 14:05:09.
        // textoInstante prints dd/MM/yyyy HH:mm:ss.
        const QDateTime t(QDate(2024, 6, 3), QTime(14, 5, 9, 873));
        QCOMPARE(instanteAutoclave(t), QDateTime(QDate(2024, 6, 3), QTime(14, 5, 9)));
        QCOMPARE(textoInstante(instanteAutoclave(t)), QStringLiteral("03/06/2024 14:05:09"));
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating an application object, since only plain
// functions are exercised.
QTEST_APPLESS_MAIN(TestRegrasEstoque)
#include "tst_regrasestoque.moc"
