// The reception decisions as tables of cases: the person checks in their order,
// the donation gate and the donation checks.
#include "reception/RegrasRecepcao.h"

#include <QTest>

Q_DECLARE_METATYPE(CampoPessoa)
Q_DECLARE_METATYPE(Verificacao::Tipo)
Q_DECLARE_METATYPE(CampoDoacao)

namespace {
// A fixed "today" keeps every age and release-date case independent of the real clock; nascidoHa
// and the gate's release dates are all counted from it.
const QDate kHoje(2024, 6, 15);

// Builds a person who passes every check as a donor of adult age, so each table row only needs to
// break the one or two rules it exercises.
DadosPessoa pessoaValida()
{
    DadosPessoa d;
    d.rg = QStringLiteral("MG1234567");
    d.nome = QStringLiteral("MARIA DA SILVA");
    d.temNaturalidade = d.temNacionalidade = true;
    d.dataNascTexto = QStringLiteral("15/03/1990");
    d.doador = true;
    d.temCorDaPele = d.temEstadoCivil = d.temProfissao = d.temMunicipio = true;
    d.sexo = QStringLiteral("Feminino");
    d.endereco = QStringLiteral("RUA A, 10");
    d.bairro = QStringLiteral("CENTRO");
    // The CPF holds only the input mask's punctuation and spaces, which the rules treat as not
    // filled in; as a donor, that passes without a question.
    d.cpfTexto = QStringLiteral("   .   .   -  ");
    return d;
}

// Writes the birth date in the same dd/MM/yyyy text form that dataNascTexto holds, so the age
// comes from IdadeRecepcao through the parsed date.
QString nascidoHa(int dias) { return kHoje.addDays(-dias).toString(QStringLiteral("dd/MM/yyyy")); }
} // namespace

class TestRegrasRecepcao : public QObject {
    Q_OBJECT
private slots:
    void idade()
    {
        // 16 * 365 = 5840 days before today gives exactly 16, and one day fewer gives 15, so the
        // age is whole 365-day blocks rounded down.
        QCOMPARE(IdadeRecepcao(kHoje.addDays(-16 * 365), kHoje), 16);
        QCOMPARE(IdadeRecepcao(kHoje.addDays(-16 * 365 + 1), kHoje), 15);
        // 365-day years: the 16th birthday by the calendar is still days ahead, yet he counts 16
        QVERIFY(kHoje.addDays(-16 * 365) > kHoje.addYears(-16));
        // A birth date after today is not rejected here; it just yields age 0.
        QCOMPARE(IdadeRecepcao(kHoje.addDays(10), kHoje), 0); // a birth date ahead counts as 0
    }

    void verificaPessoa_data()
    {
        QTest::addColumn<std::function<void(DadosPessoa &)>>("muda");
        QTest::addColumn<Verificacao::Tipo>("tipo");
        QTest::addColumn<CampoPessoa>("campo");
        QTest::addColumn<QString>("mensagem");
        using T = Verificacao::Tipo;
        using C = CampoPessoa;
        // Each row carries a mutation applied to pessoaValida plus the expected kind, field and
        // exact message, so one helper keeps the rows short.
        auto caso = [](const char *nome, std::function<void(DadosPessoa &)> f, T t, C c, const QString &m) {
            QTest::newRow(nome) << f << t << c << m;
        };
        // An Ok verdict is expected to carry no message, so the Ok rows compare against an empty
        // string.
        const QString ok;
        caso("valid donor", [](DadosPessoa &) {}, T::Ok, C::Nenhum, ok);
        // the first failing rule wins, in the fixed order
        caso("duplicate RG before everything", [](DadosPessoa &d) { d = DadosPessoa(); d.rgDuplicado = true; },
             T::Aviso, C::RG, QStringLiteral("Atenção! Já existe doador com este nº de RG!"));
        // Besides the rule under test, most rows also break the next rule in order, here the name.
        // Getting the RG message proves that the earlier check is reported first.
        caso("RG empty", [](DadosPessoa &d) { d.rg = QStringLiteral("  "); d.nome.clear(); },
             T::Aviso, C::RG, QStringLiteral("O Campo Registro Geral deve ser preenchido!"));
        caso("name empty", [](DadosPessoa &d) { d.nome.clear(); d.temNaturalidade = false; },
             T::Aviso, C::Nome, QStringLiteral("O Campo Paciente/Doador deve ser preenchido!"));
        caso("place of birth", [](DadosPessoa &d) { d.temNaturalidade = false; d.temNacionalidade = false; },
             T::Aviso, C::Naturalidade, QStringLiteral("O Campo Naturalidade deve ser preenchido!"));
        caso("nationality", [](DadosPessoa &d) { d.temNacionalidade = false; d.dataNascTexto = QStringLiteral("__/__/____"); },
             T::Aviso, C::Nacionalidade, QStringLiteral("O Campo Nacionalidade deve ser preenchido!"));
        caso("birth date empty", [](DadosPessoa &d) { d.dataNascTexto = QStringLiteral("__/__/____"); d.sexo.clear(); },
             T::Aviso, C::DataNasc, QStringLiteral("O Campo Nascimento deve ser preenchido!"));
        // An impossible date is an Alerta rather than an Aviso, and the message quotes the typed
        // text back.
        caso("birth date not a date", [](DadosPessoa &d) { d.dataNascTexto = QStringLiteral("31/02/1990"); },
             T::Alerta, C::DataNasc, QStringLiteral("'31/02/1990' não é uma data válida!"));
        // Month 13 shows the text is read day first, and being a patient does not skip the date
        // check.
        caso("not a date, patient too", [](DadosPessoa &d) { d.paciente = true; d.dataNascTexto = QStringLiteral("12/13/1990"); },
             T::Alerta, C::DataNasc, QStringLiteral("'12/13/1990' não é uma data válida!"));
        // Per the rows below, the donor limits fall between 15 and 16 and between 69 and 70,
        // whatever the message wording says.
        const QString menor = QStringLiteral("Doador com idade menor de 14 anos!");
        const QString maior = QStringLiteral("Doador, com idade superior a 67 anos!");
        // 16 * 365 - 1 days gives age 15, one day short of the lower limit.
        caso("donor 15", [](DadosPessoa &d) { d.dataNascTexto = nascidoHa(16 * 365 - 1); d.temCorDaPele = false; },
             T::Aviso, C::DataNasc, menor);
        caso("donor 16", [](DadosPessoa &d) { d.dataNascTexto = nascidoHa(16 * 365); }, T::Ok, C::Nenhum, ok);
        caso("donor 69", [](DadosPessoa &d) { d.dataNascTexto = nascidoHa(70 * 365 - 1); }, T::Ok, C::Nenhum, ok);
        // 70 * 365 days gives age 70, the first rejected age.
        caso("donor 70", [](DadosPessoa &d) { d.dataNascTexto = nascidoHa(70 * 365); }, T::Aviso, C::DataNasc, maior);
        // A patient who is not a donor is not held to the donor age limits; a valid CPF is given
        // so the CPF question does not fire.
        caso("patient 15", [](DadosPessoa &d) { d.paciente = true; d.doador = false; d.cpfTexto = QStringLiteral("529.982.247-25"); d.dataNascTexto = nascidoHa(15 * 365); },
             T::Ok, C::Nenhum, ok);
        // At age 80 a person who is both patient and donor still passes, so the age limits apply
        // only to donors who are not also patients.
        caso("patient and donor 70", [](DadosPessoa &d) { d.paciente = true; d.cpfTexto = QStringLiteral("529.982.247-25"); d.dataNascTexto = nascidoHa(80 * 365); },
             T::Ok, C::Nenhum, ok);
        caso("skin colour", [](DadosPessoa &d) { d.temCorDaPele = false; d.temEstadoCivil = false; },
             T::Aviso, C::CorDaPele, QStringLiteral("O Campo CordaPele deve ser preenchido!"));
        caso("marital status", [](DadosPessoa &d) { d.temEstadoCivil = false; d.sexo.clear(); },
             T::Aviso, C::EstadoCivil, QStringLiteral("O Campo Estado Civil deve ser preenchido!"));
        caso("sex", [](DadosPessoa &d) { d.sexo.clear(); d.temProfissao = false; },
             T::Aviso, C::Sexo, QStringLiteral("O Campo Sexo deve ser preenchido!"));
        caso("profession", [](DadosPessoa &d) { d.temProfissao = false; d.endereco.clear(); },
             T::Aviso, C::Profissao, QStringLiteral("O Campo Profissao deve ser preenchido!"));
        caso("address", [](DadosPessoa &d) { d.endereco.clear(); d.bairro.clear(); },
             T::Aviso, C::Endereco, QStringLiteral("O Campo Endereco deve ser preenchido!"));
        caso("district", [](DadosPessoa &d) { d.bairro.clear(); d.temMunicipio = false; },
             T::Aviso, C::Bairro, QStringLiteral("O Campo Bairro deve ser preenchido!"));
        caso("municipality", [](DadosPessoa &d) { d.temMunicipio = false; d.doador = false; },
             T::Aviso, C::Municipio, QStringLiteral("O Campo Municipio deve ser preenchido!"));
        // With neither role set, the role message comes out even though a CPF is typed, so the
        // role check runs before the CPF is looked at.
        caso("neither patient nor donor", [](DadosPessoa &d) { d.doador = false; d.cpfTexto = QStringLiteral("111.111.111-12"); },
             T::Aviso, C::Doador, QStringLiteral("Campo Paciente e/ou Doador deve ser preenchido!"));
        // CPF
        caso("patient without CPF is asked", [](DadosPessoa &d) { d.paciente = true; },
             T::Pergunta, C::CPF, QStringLiteral("Campo CPF sem preencher, continuar assim mesmo?"));
        // A half-typed CPF counts as empty for a patient and leads to the same question, not to an
        // invalid-CPF warning.
        caso("patient with half a CPF is asked", [](DadosPessoa &d) { d.paciente = true; d.cpfTexto = QStringLiteral("529.982.24 -  "); },
             T::Pergunta, C::CPF, QStringLiteral("Campo CPF sem preencher, continuar assim mesmo?"));
        caso("donor without CPF passes", [](DadosPessoa &) {}, T::Ok, C::Nenhum, ok);
        // For a donor an incomplete CPF is neither asked about nor validated.
        caso("donor with half a CPF is not checked", [](DadosPessoa &d) { d.cpfTexto = QStringLiteral("123.456.7  -  "); },
             T::Ok, C::Nenhum, ok);
        // Once complete, a donor's CPF is validated; changing only the last digit of the CPF that
        // the table treats as valid makes it fail.
        caso("donor with a wrong CPF", [](DadosPessoa &d) { d.cpfTexto = QStringLiteral("529.982.247-26"); },
             T::Aviso, C::CPF, QStringLiteral("Número de CPF invalido!"));
        // Validation depends on the CPF being complete, not on the role.
        caso("patient with a wrong CPF", [](DadosPessoa &d) { d.paciente = true; d.doador = false; d.cpfTexto = QStringLiteral("123.456.789-00"); },
             T::Aviso, C::CPF, QStringLiteral("Número de CPF invalido!"));
        caso("patient with a right CPF", [](DadosPessoa &d) { d.paciente = true; d.cpfTexto = QStringLiteral("529.982.247-25"); },
             T::Ok, C::Nenhum, ok);
    }

    void verificaPessoa()
    {
        QFETCH(std::function<void(DadosPessoa &)>, muda);
        QFETCH(Verificacao::Tipo, tipo);
        QFETCH(CampoPessoa, campo);
        QFETCH(QString, mensagem);
        // Each row starts from the same valid person and applies only its own change, so rows
        // cannot leak state into each other.
        DadosPessoa d = pessoaValida();
        muda(d);
        const Verificacao v = VerificaPessoa(d, kHoje);
        QCOMPARE(v.mensagem, mensagem);
        QCOMPARE(v.tipo, tipo);
        QCOMPARE(v.campo, campo);
    }

    // The third argument means the CPF question was already answered yes: an empty CPF then
    // passes, but a complete one is still validated.
    void cpfQuestionAnsweredYesGoesOn()
    {
        DadosPessoa d = pessoaValida();
        d.paciente = true;
        QCOMPARE(VerificaPessoa(d, kHoje).tipo, Verificacao::Tipo::Pergunta);
        QVERIFY(VerificaPessoa(d, kHoje, true).ok());
        // a complete CPF is still checked after the answer
        d.cpfTexto = QStringLiteral("529.982.247-26");
        QCOMPARE(VerificaPessoa(d, kHoje, true).mensagem, QStringLiteral("Número de CPF invalido!"));
    }

    void portao_data()
    {
        QTest::addColumn<bool>("temDoacao");
        QTest::addColumn<QString>("status");
        // 9999 is a sentinel for "no release date", turned into a null QDate below.
        QTest::addColumn<int>("liberadoEm"); // days from today; 9999: empty
        QTest::addColumn<int>("motivo");
        QTest::addColumn<bool>("permitida");
        QTest::addColumn<QString>("rotuloStatus");
        QTest::addColumn<QString>("rotuloLiberacao");
        const QString amanha = QStringLiteral("Data Liberação : 16/06/2024");
        const QString intervalo = QStringLiteral("Intervalo de Doação Insuficiente");
        // With no previous donation the gate always opens and shows no labels.
        QTest::newRow("no donation") << false << QString() << 9999 << 1 << true << QString() << QString();
        QTest::newRow("L released today") << true << "L" << 0 << 1 << true << QString() << QString();
        QTest::newRow("L released long ago") << true << "L" << -200 << 1 << true << QString() << QString();
        QTest::newRow("L without release date") << true << "L" << 9999 << 1 << true << QString() << QString();
        // Status L blocks only while its release date is still ahead. It then shows the interval
        // label plus the release date, here today plus one day.
        QTest::newRow("L released tomorrow") << true << "L" << 1 << 1 << false << intervalo << amanha;
        // Rows named autologous use motivo 2 and open the gate even with statuses that block other
        // motivos, AG and ID.
        QTest::newRow("autologous still AG") << true << "AG" << 9999 << 2 << true << QString() << QString();
        QTest::newRow("autologous ID") << true << "ID" << 30 << 2 << true << QString() << QString();
        // An IP donation opens the gate once its release date is today or past; a future date
        // blocks it and shows the status with the date.
        QTest::newRow("IP reached") << true << "IP" << -1 << 1 << true << QString() << QString();
        QTest::newRow("IP released today") << true << "IP" << 0 << 5 << true << QString() << QString();
        QTest::newRow("IP ahead") << true << "IP" << 1 << 1 << false << "IP" << amanha;
        // ID blocks for motivos 1 and 3 whatever the date, showing the status and no release
        // label.
        QTest::newRow("ID") << true << "ID" << -30 << 1 << false << "ID" << QString();
        QTest::newRow("ID without date") << true << "ID" << 9999 << 3 << false << "ID" << QString();
        // AG blocks for motivos 1 and 5.
        QTest::newRow("AG in process") << true << "AG" << 9999 << 1 << false << "AG" << QString();
        QTest::newRow("apheresis AG") << true << "AG" << 9999 << 5 << false << "AG" << QString();
    }

    void portao()
    {
        QFETCH(bool, temDoacao);
        QFETCH(QString, status);
        QFETCH(int, liberadoEm);
        QFETCH(int, motivo);
        // An empty optional stands for a donor with no previous donation; otherwise each row's
        // status, date and motivo fill a donation with a non-zero control number.
        std::optional<UltimaDoacao> u;
        if (temDoacao) {
            u = UltimaDoacao{};
            u->controle = 1234;
            u->status = status;
            u->dataLiberado = liberadoEm == 9999 ? QDate() : kHoje.addDays(liberadoEm);
            u->codMotivoDoacao = motivo;
        }
        const DecisaoPortao d = PortaoDoacao(u, kHoje);
        // QTEST compares each field with the column of the same name in the current row.
        QTEST(d.permitida, "permitida");
        QTEST(d.rotuloStatus, "rotuloStatus");
        QTEST(d.rotuloLiberacao, "rotuloLiberacao");
    }

    // A control number of 0 stands for "no donations", so even a blocking status like ID lets the
    // donation through.
    void portaoMaximoVazio()
    {
        // "Max(Controle)" of a donor without donations: nothing above 0
        UltimaDoacao u;
        u.controle = 0;
        u.status = QStringLiteral("ID");
        QVERIFY(PortaoDoacao(u, kHoje).permitida);
    }

    void verificaDoacao_data()
    {
        QTest::addColumn<bool>("temMotivo");
        QTest::addColumn<bool>("especifica");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<int>("paciente");
        QTest::addColumn<bool>("campanha");
        QTest::addColumn<int>("codCampanha");
        QTest::addColumn<bool>("temData");
        QTest::addColumn<CampoDoacao>("campo");
        QTest::addColumn<QString>("mensagem");
        const QString autologa = QStringLiteral("Autóloga");
        // Must match the codDoador set in verificaDoacao, so the "for himself" row gives a patient
        // equal to the donor.
        const int doador = 77;
        // The missing motivo is reported even though the campaign fields are also incomplete, so
        // the motivo check comes first.
        QTest::newRow("no kind") << false << false << QString() << 0 << true << 0 << false << CampoDoacao::Motivo
                                 << "O Campo Motivo da Doação deve ser preenchido!";
        QTest::newRow("spontaneous") << true << false << "Espontânea" << 0 << false << 0 << false << CampoDoacao::Nenhum << QString();
        // A motivo that names a patient needs a patient code other than 0.
        QTest::newRow("replacement without patient") << true << true << "Reposição" << 0 << false << 0 << false
                                                     << CampoDoacao::Paciente << "O Campo Paciente deve ser preenchido!";
        QTest::newRow("replacement for a patient") << true << true << "Reposição" << 12 << false << 0 << false
                                                   << CampoDoacao::Nenhum << QString();
        QTest::newRow("autologous without patient") << true << true << autologa << 0 << false << 0 << false
                                                    << CampoDoacao::Paciente << "O Campo Paciente deve ser preenchido!";
        // For the autologous description, a filled patient is still rejected unless it equals the
        // donor's own code.
        QTest::newRow("autologous for another patient") << true << true << autologa << 12 << false << 0 << false
                                                        << CampoDoacao::Paciente
                                                        << "Para doações Autóloga, o Paciente deve ser o mesmo Doador!";
        QTest::newRow("autologous for himself") << true << true << autologa << doador << false << 0 << false
                                                << CampoDoacao::Nenhum << QString();
        // Inside a campaign, campaign code 0 means no campaign chosen; the date is checked only
        // after a campaign is set.
        QTest::newRow("campaign without campaign") << true << false << "Espontânea" << 0 << true << 0 << false
                                                   << CampoDoacao::Campanha << "O Campo Campanha deve ser preenchido!";
        QTest::newRow("campaign without date") << true << false << "Espontânea" << 0 << true << 2 << false
                                               << CampoDoacao::DataCampanha
                                               << "O Campo Data da Campanha deve ser preenchido!";
        QTest::newRow("campaign complete") << true << false << "Espontânea" << 0 << true << 2 << true
                                           << CampoDoacao::Nenhum << QString();
        // With the campaign flag off, an empty campaign and date raise nothing.
        QTest::newRow("campaign fields ignored outside campaigns") << true << false << "Espontânea" << 0 << false << 0
                                                                   << false << CampoDoacao::Nenhum << QString();
    }

    void verificaDoacao()
    {
        DadosDoacao d;
        QFETCH(bool, temMotivo);
        QFETCH(bool, especifica);
        QFETCH(QString, descricao);
        QFETCH(int, paciente);
        QFETCH(bool, campanha);
        QFETCH(int, codCampanha);
        QFETCH(bool, temData);
        d.temMotivo = temMotivo;
        d.motivoEspecificaPaciente = especifica;
        d.descricaoMotivo = descricao;
        d.codPaciente = paciente;
        // The donor code is fixed at 77 for every row; only the patient code varies.
        d.codDoador = 77;
        d.campanha = campanha;
        d.codCampanha = codCampanha;
        d.temDataCampanha = temData;
        const VerificacaoDoacao v = VerificaDoacao(d);
        QTEST(v.campo, "campo");
        QTEST(v.mensagem, "mensagem");
    }
};

// The rules need no application object, so the test runs without one.
QTEST_APPLESS_MAIN(TestRegrasRecepcao)
#include "tst_regrasrecepcao.moc"
