// The transfusion record's decisions: the issue checks of a bag in their order, ABO/Rh,
// the record's and the line's validations, finishing, and the label's marks.
#include "transfusion/RegrasTransfusao.h"

#include <QTest>
#include <functional>

// Declaring both function types as metatypes lets QTest hold them in data columns. Each row can
// then carry the change it applies to the good bag.
Q_DECLARE_METATYPE(std::function<void(BolsaEstoque &)>)
Q_DECLARE_METATYPE(std::function<void(BolsaEstoque &, ContextoEmissao &)>)

namespace {

// The request day is 10 March and now is 12 March at 10:00. The expiry rows are built around these
// two dates.
const QDate kInicio(2025, 3, 10);
const QDateTime kAgora(QDate(2025, 3, 12), QTime(10, 0));

// This patient has code 10, group A+ and transfusion unit 1. Every emission check runs against it
// unless a row changes it.
ContextoEmissao contexto()
{
    ContextoEmissao c;
    c.codPaciente = 10;
    c.nomePaciente = QStringLiteral("MARIA RECEPTORA");
    c.dataSolicitacao = kInicio;
    c.agora = kAgora;
    c.idUnidadeTransfusional = 1;
    c.grupoPaciente = kGrupoA;
    c.rhPaciente = kRhPositivo;
    return c;
}

// A bag that passes every check for the patient of contexto().
BolsaEstoque boa()
{
    BolsaEstoque b;
    b.codEstoque = 7;
    b.nBolsa = 1234;
    // Donation reason 1 with donor 20, not patient 10. Only when a row sets reason 2 does this
    // become someone else's autologous bag.
    b.codMotivoDoacao = 1;
    b.codDoador = 20;
    // Routine 2 released, situation Liberada and a stock exit on 11 March are the states the
    // checks need before dates are looked at.
    b.liberacao2 = 1;
    b.situacao = QStringLiteral("Liberada");
    b.saidaEstoque = QDateTime(QDate(2025, 3, 11), QTime(9, 0));
    // The bag is valid until 1 April, after both the request day and now.
    b.validade = QDateTime(QDate(2025, 4, 1), QTime(23, 59));
    b.idUndTransf = 1;
    // O- red cells (CH) at unit 1 go to the A+ patient without raising the ABO/Rh question.
    b.grupo = kGrupoO;
    b.rh = kRhNegativo;
    b.sigla = QStringLiteral("CH");
    return b;
}

} // namespace

class TestRegrasTransfusao : public QObject {
    Q_OBJECT
private slots:
    // An empty mensagem means the bag passes. Otherwise the three flags tell whether the result is
    // only informative, whether typed numbers are kept, and whether it is a question rather than a
    // refusal.
    void emissao_data()
    {
        QTest::addColumn<bool>("encontrada");
        QTest::addColumn<std::function<void(BolsaEstoque &)>>("muda");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("informacao");
        QTest::addColumn<bool>("mantemNumeros");
        QTest::addColumn<bool>("pergunta");
        using F = std::function<void(BolsaEstoque &)>;
        const F nada = [](BolsaEstoque &) {};
        // an ABO/Rh disagreement of bag 1234 with the patient: asked, never refused
        const auto pergunta = [](const char *bolsa) {
            // The expected question is filled with bag 1234, the bag's group text, the patient's
            // name and the patient's A+.
            return kMsgIncompativelABORh.arg("1234", QLatin1String(bolsa), "MARIA RECEPTORA", "A+");
        };
        QTest::newRow("passa") << true << nada << QString() << false << false << false;
        // A bag not found gives an informative result that keeps the numbers the user typed.
        QTest::newRow("nao encontrada") << false << nada << kMsgProdutoNaoEncontrado << true << true << false;
        QTest::newRow("autologa de outro") << true << F([](BolsaEstoque &b) { b.codMotivoDoacao = 2; })
                                           << kMsgAutologaOutroPaciente << false << false << false;
        // Donor 10 is the patient, so this autologous bag goes to its own donor and passes.
        QTest::newRow("autologa do proprio") << true << F([](BolsaEstoque &b) { b.codMotivoDoacao = 2; b.codDoador = 10; })
                                             << QString() << false << false << false;
        // the first failing check wins: autologous before routine 2, before the situation...
        QTest::newRow("autologa antes da rotina 2")
            << true << F([](BolsaEstoque &b) { b.codMotivoDoacao = 2; b.liberacao2 = 0; b.situacao = "Utilizado"; })
            << kMsgAutologaOutroPaciente << false << false << false;
        // Routine 2 and the situation both fail here. The routine 2 message wins, so that check
        // comes before the situation's.
        QTest::newRow("sem rotina 2") << true << F([](BolsaEstoque &b) { b.liberacao2 = 0; b.situacao = "Reservado"; })
                                      << kMsgSemLiberacao2 << false << false << false;
        // The situation and the stock exit both fail, and the situation is reported.
        QTest::newRow("nao liberada") << true << F([](BolsaEstoque &b) { b.situacao = "Reservado"; b.saidaEstoque = {}; })
                                      << kMsgNaoDisponivel << false << false << false;
        // The stock exit and the validity are both missing, and the stock exit is reported first.
        QTest::newRow("sem saida") << true << F([](BolsaEstoque &b) { b.saidaEstoque = {}; b.validade = {}; })
                                   << kMsgSemSaidaEstoque << false << false << false;
        // The bag expired on 9 March at 23:00, the day before the request. Another unit is set
        // too, but the expiry is reported, so validity is checked before the unit.
        QTest::newRow("vencida antes do inicio")
            << true << F([](BolsaEstoque &b) { b.validade = QDateTime(QDate(2025, 3, 9), QTime(23, 0)); b.idUndTransf = 2; })
            << kMsgValidadeVencida << false << false << false;
        // Expiry at noon of the request day passes the request-day comparison. It still lies
        // before now (12 March 10:00), which gives the second expiry message.
        QTest::newRow("vence no dia do inicio passa no inicio, mas ja venceu agora")
            << true << F([](BolsaEstoque &b) { b.validade = QDateTime(kInicio, QTime(12, 0)); })
            << kMsgVencidaAgora << false << false << false;
        // A missing validity is reported as expired.
        QTest::newRow("sem validade") << true << F([](BolsaEstoque &b) { b.validade = {}; })
                                      << kMsgValidadeVencida << false << false << false;
        // Another unit wins over the group B disagreement, and the result is only informative.
        QTest::newRow("outra unidade") << true << F([](BolsaEstoque &b) { b.idUndTransf = 2; b.grupo = kGrupoB; })
                                       << kMsgOutraUnidade << true << false << false;
        // B- red cells for an A+ patient raise the question instead of a refusal.
        QTest::newRow("hemacias B para A") << true << F([](BolsaEstoque &b) { b.grupo = kGrupoB; })
                                           << pergunta("B-") << false << false << true;
        QTest::newRow("hemacias AB para A") << true << F([](BolsaEstoque &b) { b.grupo = kGrupoAB; b.rh = kRhPositivo; })
                                            << pergunta("AB+") << false << false << true;
        // Whole blood O- for A asks as well.
        QTest::newRow("sangue total O para A") << true << F([](BolsaEstoque &b) { b.sigla = "ST"; })
                                               << pergunta("O-") << false << false << true;
        QTest::newRow("hemacias A+ para A+") << true << F([](BolsaEstoque &b) { b.grupo = kGrupoA; b.rh = kRhPositivo; })
                                             << QString() << false << false << false;
        // Plasma runs the other way: O plasma for A asks, while AB plasma for A passes.
        QTest::newRow("plasma O para A") << true << F([](BolsaEstoque &b) { b.sigla = "PFC"; })
                                         << pergunta("O-") << false << false << true;
        QTest::newRow("plasma AB para A") << true << F([](BolsaEstoque &b) { b.sigla = "PFC"; b.grupo = kGrupoAB; })
                                          << QString() << false << false << false;
        // B+ platelets for A pass with no question.
        QTest::newRow("plaquetas B para A") << true << F([](BolsaEstoque &b) { b.sigla = "CP"; b.grupo = kGrupoB; b.rh = kRhPositivo; })
                                            << QString() << false << false << false;
    }
    void emissao()
    {
        QFETCH(bool, encontrada);
        QFETCH(std::function<void(BolsaEstoque &)>, muda);
        QFETCH(QString, mensagem);
        QFETCH(bool, informacao);
        QFETCH(bool, mantemNumeros);
        QFETCH(bool, pergunta);
        BolsaEstoque b = boa();
        muda(b);
        // An empty optional stands for a bag not found in stock.
        const auto r = verificaEmissao(encontrada ? std::optional<BolsaEstoque>(b) : std::nullopt, contexto());
        // With no expected message no result may come back. If one does, its text is printed.
        if (mensagem.isEmpty()) {
            QVERIFY2(!r, r ? qPrintable(r->mensagem) : "");
            return;
        }
        QVERIFY(r);
        QCOMPARE(r->mensagem, mensagem);
        QCOMPARE(r->informacao, informacao);
        QCOMPARE(r->mantemNumeros, mantemNumeros);
        QCOMPARE(r->pergunta, pergunta);
    }

    // A "Sim" confirms that bag against that patient with the groups shown: the same check
    // passes afterwards; the bag or the patient retyped, or another bag, asks again.
    void confirmacaoDoABORh_data()
    {
        QTest::addColumn<std::function<void(BolsaEstoque &, ContextoEmissao &)>>("depois");
        QTest::addColumn<bool>("perguntaDeNovo");
        using F = std::function<void(BolsaEstoque &, ContextoEmissao &)>;
        QTest::newRow("a mesma") << F([](BolsaEstoque &, ContextoEmissao &) {}) << false;
        QTest::newRow("bolsa retipada") << F([](BolsaEstoque &b, ContextoEmissao &) { b.grupo = kGrupoAB; }) << true;
        QTest::newRow("Rh da bolsa retipado") << F([](BolsaEstoque &b, ContextoEmissao &) { b.rh = kRhPositivo; }) << true;
        QTest::newRow("paciente retipado") << F([](BolsaEstoque &, ContextoEmissao &c) { c.grupoPaciente = kGrupoO; }) << true;
        QTest::newRow("outra bolsa") << F([](BolsaEstoque &b, ContextoEmissao &) { b.codEstoque = 8; }) << true;
    }
    void confirmacaoDoABORh()
    {
        QFETCH(std::function<void(BolsaEstoque &, ContextoEmissao &)>, depois);
        QFETCH(bool, perguntaDeNovo);
        BolsaEstoque b = boa();
        // A B- bag for the A+ patient means the first check must ask.
        b.grupo = kGrupoB;
        ContextoEmissao c = contexto();
        const auto primeira = verificaEmissao(b, c);
        QVERIFY(primeira && primeira->pergunta);
        // The first result's confirmation is stored in the context as a "Sim" would store it. Then
        // the row alters the bag or the patient.
        c.aboRhConfirmado = primeira->confirmacao;
        depois(b, c);
        const auto r = verificaEmissao(b, c);
        // Only the unchanged bag and patient pass silently. Any retyped group or Rh, or another
        // stock code, asks again.
        QCOMPARE(bool(r), perguntaDeNovo);
        if (r)
            QVERIFY(r->pergunta);
        // a confirmation never lets a refused bag through
        b.situacao = QStringLiteral("Utilizado");
        QCOMPARE(verificaEmissao(b, c)->mensagem, kMsgNaoDisponivel);
    }

    void rhNegativoNaoRecebeHemaciasPositivas_data()
    {
        QTest::addColumn<QString>("sigla");
        QTest::addColumn<int>("gb");
        QTest::addColumn<int>("rb");
        QTest::addColumn<int>("gp");
        QTest::addColumn<int>("rp");
        QTest::addColumn<bool>("ok");
        // Rh-negative patients refuse Rh-positive red cells, washed ones (CHL) too, while O- red
        // cells suit AB+.
        QTest::newRow("CH O+ para O-") << "CH" << int(kGrupoO) << int(kRhPositivo) << int(kGrupoO) << int(kRhNegativo) << false;
        QTest::newRow("CHL O+ para AB-") << "CHL" << int(kGrupoO) << int(kRhPositivo) << int(kGrupoAB) << int(kRhNegativo) << false;
        QTest::newRow("CH O- para AB+") << "CH" << int(kGrupoO) << int(kRhNegativo) << int(kGrupoAB) << int(kRhPositivo) << true;
        // Whole blood fits only an identical group.
        QTest::newRow("ST O para A: so identico") << "ST" << int(kGrupoO) << int(kRhNegativo) << int(kGrupoA) << int(kRhPositivo) << false;
        QTest::newRow("ST A para A") << "ST" << int(kGrupoA) << int(kRhPositivo) << int(kGrupoA) << int(kRhPositivo) << true;
        // A plasma fits an O patient, but O plasma does not fit B.
        QTest::newRow("PFC A para O") << "PFC" << int(kGrupoA) << int(kRhPositivo) << int(kGrupoO) << int(kRhNegativo) << true;
        QTest::newRow("PFC O para B") << "PFC" << int(kGrupoO) << int(kRhPositivo) << int(kGrupoB) << int(kRhNegativo) << false;
        // Cryo passes whatever the groups and Rh.
        QTest::newRow("CRIO qualquer") << "CRIO" << int(kGrupoB) << int(kRhPositivo) << int(kGrupoA) << int(kRhNegativo) << true;
        // With group and Rh 0 for the patient, B+ red cells pass.
        QTest::newRow("paciente sem tipagem") << "CH" << int(kGrupoB) << int(kRhPositivo) << 0 << 0 << true;
    }
    void rhNegativoNaoRecebeHemaciasPositivas()
    {
        QFETCH(QString, sigla);
        QFETCH(int, gb);
        QFETCH(int, rb);
        QFETCH(int, gp);
        QFETCH(int, rp);
        QFETCH(bool, ok);
        QCOMPARE(compativelABORh(sigla, gb, rb, gp, rp), ok);
    }

    // Each call returns the first empty field with its exact message. Filling that field moves the
    // result to the next one, and nothing comes back once all are filled.
    void validaFichaNaOrdem()
    {
        FichaTransfusao f;
        QCOMPARE(validaFicha(f)->first, CampoFicha::Convenio);
        QCOMPARE(validaFicha(f)->second, QStringLiteral("O Campo Convenio Deve ser preenchido!"));
        f.convenio = "1";
        QCOMPARE(validaFicha(f)->second, QStringLiteral("O Campo Hospital Deve ser preenchido!"));
        f.hospital = "1";
        QCOMPARE(validaFicha(f)->second, QStringLiteral("O Campo Médico Deve ser preenchido!"));
        f.medico = "1";
        QCOMPARE(validaFicha(f)->second, QStringLiteral("O Data da Transfusão Deve ser preenchido!"));
        f.dataTransfusao = kInicio;
        QCOMPARE(validaFicha(f)->second, QStringLiteral("O Campo Pesquina Anti-Corpo Irregular I Deve ser preenchido!"));
        f.anticorpo1 = "Negativo";
        QCOMPARE(validaFicha(f)->first, CampoFicha::Anticorpo2);
        f.anticorpo2 = "Negativo";
        QVERIFY(!validaFicha(f));
    }

    // The second argument is the record type. With 1 the cross-match technician is asked first;
    // with 5 the release person and then the transfusion person.
    void validaLinhaEConsistencia()
    {
        LinhaTransfusao l;
        QCOMPARE(validaResponsaveis(l, 1)->second, QStringLiteral("Selecione o responsável pela Prova de Compatibilidade!"));
        QCOMPARE(validaResponsaveis(l, 5)->second, QStringLiteral("Selecione o responsável pela Liberação!"));
        l.respLiberacao = 3;
        QCOMPARE(validaResponsaveis(l, 5)->second, QStringLiteral("Selecione o responsável pela Transfusão!"));
        l.respTransf = 4;
        QVERIFY(!validaResponsaveis(l, 5));
        // The line needs a found product first, then the cross-match, the hemolysis test, and a
        // situation other than Pendente.
        QCOMPARE(validaLinha(l)->second, QStringLiteral("Não há produto selecionado! Não é possível salvar."));
        l.produtoEncontrado = true;
        QCOMPARE(validaLinha(l)->first, CampoLinha::ProvaCruzada);
        l.provaCruzada = "Positivo";
        QCOMPARE(validaLinha(l)->first, CampoLinha::TesteHemolise);
        l.testeHemolise = "Negativo";
        l.situacao = "Pendente";
        QCOMPARE(validaLinha(l)->second, QStringLiteral("O Campo Situação deve ser preenchido!"));
        l.situacao = "Utilizado";
        QVERIFY(!validaLinha(l));
        // a positive cross-match forces a return
        QVERIFY(verificaConsistenciaLinha(l, 1)->contains("[Devolvido] ou [Dev Aberto]"));
        // Dev Aberto satisfies the rule that a positive cross-match must be returned.
        l.situacao = "Dev Aberto";
        QVERIFY(!verificaConsistenciaLinha(l, 1));
        // without pre-transfusion tests the cross-match stays "-" with no technician
        l.provaCruzada = "-";
        // With type 5, a "-" cross-match and no technician is consistent. Naming a technician then
        // gives the warning about transfusions without tests.
        QVERIFY(!verificaConsistenciaLinha(l, 5));
        l.respPC = 2;
        QVERIFY(verificaConsistenciaLinha(l, 5)->startsWith("Atenção! Transfusões sem testes"));
    }

    void finalizacao()
    {
        // A record with no products cannot be finished. Lines in RInterna, Reservado or RExterna
        // keep it pending, while Utilizado, Devolvido and Dev Aberto together allow it.
        QCOMPARE(podeFinalizar({}), Finalizacao::SemProdutos);
        QCOMPARE(podeFinalizar({"Utilizado", "RInterna"}), Finalizacao::ItensPendentes);
        QCOMPARE(podeFinalizar({"Reservado"}), Finalizacao::ItensPendentes);
        QCOMPARE(podeFinalizar({"RExterna", "Devolvido"}), Finalizacao::ItensPendentes);
        QCOMPARE(podeFinalizar({"Utilizado", "Devolvido", "Dev Aberto"}), Finalizacao::Pode);
    }

    // The inputs are the record's filtering flag, its type, the product sigla and the donation
    // reason. The outputs are the three label marks.
    void marcasDaEtiqueta_data()
    {
        QTest::addColumn<int>("filtrada");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("sigla");
        QTest::addColumn<int>("motivo");
        QTest::addColumn<bool>("mFiltrada");
        QTest::addColumn<bool>("mUrgencia");
        QTest::addColumn<bool>("mAferese");
        QTest::newRow("nenhuma") << 0 << 1 << "CH" << 1 << false << false << false;
        QTest::newRow("filtrada") << 1 << 3 << "CH" << 5 << true << false << false;
        QTest::newRow("extrema urgencia") << 0 << 4 << "PFC" << 1 << false << true << false;
        // Type 5 is not extreme urgency; in these rows only type 4 gives that mark.
        QTest::newRow("sem testes nao e urgencia") << 0 << 5 << "CH" << 1 << false << false << false;
        // Platelets with reason 5 are marked as apheresis. Platelets from reason 1, or red cells
        // with reason 5, are not.
        QTest::newRow("plaquetas de aferese") << 0 << 2 << "CP" << 5 << false << false << true;
        QTest::newRow("plaquetas de doacao comum") << 0 << 2 << "CP" << 1 << false << false << false;
        QTest::newRow("tudo") << 1 << 4 << "CP" << 5 << true << true << true;
    }
    void marcasDaEtiqueta()
    {
        QFETCH(int, filtrada);
        QFETCH(int, tipo);
        QFETCH(QString, sigla);
        QFETCH(int, motivo);
        const MarcasEtiqueta m = marcasEtiqueta(filtrada, tipo, sigla, motivo);
        // QTEST compares each mark with the named column of the current row.
        QTEST(m.filtrada, "mFiltrada");
        QTEST(m.extremaUrgencia, "mUrgencia");
        QTEST(m.aferese, "mAferese");
    }

    void textosDaUrgencia()
    {
        QCOMPARE(textoTipoTransfusao(4), QStringLiteral("Extrema Urgência"));
        QCOMPARE(textoTipoTransfusao(5), QStringLiteral("Sem Realização de Testes Pré-Transfusionais"));
        QCOMPARE(textoTipoTransfusao2(2), QStringLiteral("Bolsa Incompatível ++"));
        QCOMPARE(textoGSRh(kGrupoAB, kRhNegativo), QStringLiteral("AB-"));
    }
};

// The slots call only the rule functions and build no widgets, so the non-GUI test main runs them.
QTEST_GUILESS_MAIN(TestRegrasTransfusao)
#include "tst_regrastransfusao.moc"
