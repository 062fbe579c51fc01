/*
 * Reception rules with no database or widgets: the desk's age count, reading of the masked birth
 * date, the person checks that stop at the first failure, the donation gate decided from the
 * latest donation, and the donation checks. Each check returns a struct whose default means
 * success; on failure it names the field to fix and the message to show.
 */
#include "RegrasRecepcao.h"

#include "core/Funcoes.h"

const QString kMsgRGDuplicado = QStringLiteral("Atenção! Já existe doador com este nº de RG!");
const QString kMsgCpfSemPreencher = QStringLiteral("Campo CPF sem preencher, continuar assim mesmo?");

// Integer division of the day count drops leap days and the remainder: 5843 days gives 16, and a
// birth date 100 days after the system date gives 0, not -1.
int IdadeRecepcao(const QDate &nascimento, const QDate &dataSistema)
{
    // truncated toward zero, as the whole part of a real number
    return int(nascimento.daysTo(dataSistema) / 365);
}

// The empty mask "__/__/____" gives true; a partly typed "1_/__/____" gives false and is left for
// DataDoTexto to reject.
bool TextoDataVazio(const QString &texto)
{
    for (const QChar c : texto)
        if (c.isDigit())
            return false;
    return true;
}

// Day and month need two digits each, so a partly filled mask gives an invalid date.
QDate DataDoTexto(const QString &texto)
{
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

namespace {
// Severity defaults to Aviso; only the unreadable birth date and the patient's incomplete CPF use
// another.
Verificacao falha(CampoPessoa campo, const QString &mensagem, Verificacao::Tipo tipo = Verificacao::Tipo::Aviso)
{
    Verificacao v;
    v.tipo = tipo;
    v.campo = campo;
    v.mensagem = mensagem;
    return v;
}
} // namespace

Verificacao VerificaPessoa(const DadosPessoa &d, const QDate &dataSistema, bool cpfIncompletoAceito)
{
    using C = CampoPessoa;
    if (d.rgDuplicado)
        return falha(C::RG, kMsgRGDuplicado);
    if (d.rg.trimmed().isEmpty())
        return falha(C::RG, QStringLiteral("O Campo Registro Geral deve ser preenchido!"));
    if (d.nome.trimmed().isEmpty())
        return falha(C::Nome, QStringLiteral("O Campo Paciente/Doador deve ser preenchido!"));
    if (!d.temNaturalidade)
        return falha(C::Naturalidade, QStringLiteral("O Campo Naturalidade deve ser preenchido!"));
    if (!d.temNacionalidade)
        return falha(C::Nacionalidade, QStringLiteral("O Campo Nacionalidade deve ser preenchido!"));
    if (TextoDataVazio(d.dataNascTexto))
        return falha(C::DataNasc, QStringLiteral("O Campo Nascimento deve ser preenchido!"));
    const QDate nascimento = DataDoTexto(d.dataNascTexto);
    if (!nascimento.isValid()) // a date that cannot be read stops the save, for patients too
        return falha(C::DataNasc, QStringLiteral("'%1' não é uma data válida!").arg(d.dataNascTexto.trimmed()),
                     Verificacao::Tipo::Alerta);
    // Age limits apply only when the patient box is unchecked, so a person who is both patient and
    // donor skips them.
    if (!d.paciente) {
        const int idade = IdadeRecepcao(nascimento, dataSistema);
        if (idade < kIdadeMinimaDoador)
            return falha(C::DataNasc, QStringLiteral("Doador com idade menor de 14 anos!"));
        if (idade > kIdadeMaximaDoador)
            return falha(C::DataNasc, QStringLiteral("Doador, com idade superior a 67 anos!"));
    }
    if (!d.temCorDaPele)
        return falha(C::CorDaPele, QStringLiteral("O Campo CordaPele deve ser preenchido!"));
    if (!d.temEstadoCivil)
        return falha(C::EstadoCivil, QStringLiteral("O Campo Estado Civil deve ser preenchido!"));
    if (d.sexo.trimmed().isEmpty())
        return falha(C::Sexo, QStringLiteral("O Campo Sexo deve ser preenchido!"));
    if (!d.temProfissao)
        return falha(C::Profissao, QStringLiteral("O Campo Profissao deve ser preenchido!"));
    if (d.endereco.trimmed().isEmpty())
        return falha(C::Endereco, QStringLiteral("O Campo Endereco deve ser preenchido!"));
    if (d.bairro.trimmed().isEmpty())
        return falha(C::Bairro, QStringLiteral("O Campo Bairro deve ser preenchido!"));
    if (!d.temMunicipio)
        return falha(C::Municipio, QStringLiteral("O Campo Municipio deve ser preenchido!"));
    if (!d.paciente && !d.doador)
        return falha(C::Doador, QStringLiteral("Campo Paciente e/ou Doador deve ser preenchido!"));
    // The empty mask trims to 9 characters and a complete CPF fills 14. A patient with fewer than
    // 14 gets the question, a non-patient passes, and ValidaCPF runs only on exactly 14
    // characters.
    const QString cpf = d.cpfTexto.trimmed();
    if (d.paciente && cpf.size() < 14 && !cpfIncompletoAceito)
        return falha(C::CPF, kMsgCpfSemPreencher, Verificacao::Tipo::Pergunta);
    if (cpf.size() == 14 && !ValidaCPF(cpf))
        return falha(C::CPF, QStringLiteral("Número de CPF invalido!"));
    return {};
}

DecisaoPortao PortaoDoacao(const std::optional<UltimaDoacao> &ultima, const QDate &dataSistema)
{
    DecisaoPortao d;
    // With no donation on record the donor is let through and both labels stay empty.
    if (!ultima || ultima->controle <= 0) {
        d.permitida = true;
        return d;
    }
    // an empty release date counts as one already reached
    const bool liberado = !ultima->dataLiberado.isValid() || ultima->dataLiberado <= dataSistema;
    // Allowed when the release date is reached and the status is L or IP, or for an autologous
    // donation whatever its status and date.
    if ((liberado && ultima->status == QLatin1String("L")) || ultima->codMotivoDoacao == kMotivoAutologa
        || (liberado && ultima->status == QLatin1String("IP"))) {
        d.permitida = true;
        return d;
    }
    // Being blocked with status L or IP means the release date is valid and still ahead, so for
    // those two statuses the label always shows a date.
    const QString liberacao =
        QStringLiteral("Data Liberação : ") + ultima->dataLiberado.toString(QStringLiteral("dd/MM/yyyy"));
    if (ultima->status == QLatin1String("L")) {
        d.rotuloStatus = QStringLiteral("Intervalo de Doação Insuficiente");
        d.rotuloLiberacao = liberacao;
    } else if (ultima->status == QLatin1String("IP")) {
        d.rotuloStatus = QStringLiteral("IP");
        d.rotuloLiberacao = liberacao;
    } else {
        // Any other status blocks regardless of dates and leaves the release label empty.
        d.rotuloStatus = ultima->status;
    }
    return d;
}

VerificacaoDoacao VerificaDoacao(const DadosDoacao &d)
{
    auto falha = [](CampoDoacao c, const QString &m) {
        VerificacaoDoacao v;
        v.campo = c;
        v.mensagem = m;
        return v;
    };
    // The first failing check is returned; a default result means the donation may be saved.
    if (!d.temMotivo)
        return falha(CampoDoacao::Motivo, QStringLiteral("O Campo Motivo da Doação deve ser preenchido!"));
    if (d.motivoEspecificaPaciente && d.codPaciente <= 0)
        return falha(CampoDoacao::Paciente, QStringLiteral("O Campo Paciente deve ser preenchido!"));
    // Autologous is matched here by the description text. With no patient chosen (code 0) it fails
    // for any donor with a positive code.
    if (d.descricaoMotivo == QStringLiteral("Autóloga") && d.codPaciente != d.codDoador)
        return falha(CampoDoacao::Paciente, QStringLiteral("Para doações Autóloga, o Paciente deve ser o mesmo Doador!"));
    // Campaign code and date are required only for campaign donations.
    if (d.campanha) {
        if (d.codCampanha <= 0)
            return falha(CampoDoacao::Campanha, QStringLiteral("O Campo Campanha deve ser preenchido!"));
        if (!d.temDataCampanha)
            return falha(CampoDoacao::DataCampanha, QStringLiteral("O Campo Data da Campanha deve ser preenchido!"));
    }
    return {};
}
