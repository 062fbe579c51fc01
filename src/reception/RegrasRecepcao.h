#pragma once
#include <QDate>
#include <QString>
#include <optional>

// The decisions of the reception desk, free of widgets: the checks of a person
// before saving, the gate that decides from a donor's latest donation whether a
// new one may be registered, and the checks of a donation.

// Age as reception counts it: whole part of the days lived divided by 365.
int IdadeRecepcao(const QDate &nascimento, const QDate &dataSistema);

// Donor age limits (a donor of exactly 16 or 69 passes).
inline constexpr int kIdadeMinimaDoador = 16;
inline constexpr int kIdadeMaximaDoador = 69;

// ---------------------------------------------------------------- person

enum class CampoPessoa {
    Nenhum, RG, Nome, Naturalidade, Nacionalidade, DataNasc, CorDaPele, EstadoCivil, Sexo, Profissao,
    Endereco, Bairro, Municipio, Doador, CPF
};

// What the person window holds when "F11 - Salvar" is pressed.
struct DadosPessoa {
    bool rgDuplicado = false;
    QString rg;
    QString nome;
    bool temNaturalidade = false;
    bool temNacionalidade = false;
    QString dataNascTexto;      // the masked text as shown ("__/__/____" when empty)
    bool paciente = false;
    bool doador = false;
    bool temCorDaPele = false;
    bool temEstadoCivil = false;
    QString sexo;
    bool temProfissao = false;
    QString endereco;
    QString bairro;
    bool temMunicipio = false;
    QString cpfTexto;           // the masked text as shown ("   .   .   -  " when empty)
};

struct Verificacao {
    enum class Tipo { Ok, Aviso, Alerta, Pergunta };
    Tipo tipo = Tipo::Ok;
    CampoPessoa campo = CampoPessoa::Nenhum;
    QString mensagem;
    bool ok() const { return tipo == Tipo::Ok; }
};

// Birth date of the masked text, invalid when the text is empty or not a date.
QDate DataDoTexto(const QString &texto);
// The masked text carries no digit at all.
bool TextoDataVazio(const QString &texto);

// The person checks in their fixed order; the first failure is returned.
// A patient without a complete CPF gives a Pergunta: ask it, and on "Yes" run the
// checks again with cpfIncompletoAceito set.
Verificacao VerificaPessoa(const DadosPessoa &d, const QDate &dataSistema, bool cpfIncompletoAceito = false);

extern const QString kMsgRGDuplicado;
extern const QString kMsgCpfSemPreencher;

// ---------------------------------------------------------------- donation gate

// Donation kinds with a fixed meaning.
inline constexpr int kMotivoAutologa = 2;
inline constexpr int kMotivoAferese = 5;

struct UltimaDoacao {
    int controle = 0;
    QString status;
    QDate dataLiberado;         // invalid when empty
    int codMotivoDoacao = 0;
};

struct DecisaoPortao {
    bool permitida = false;
    QString rotuloStatus;       // blocked view: why
    QString rotuloLiberacao;    // blocked view: "Data Liberação : dd/mm/yyyy" or empty
};

// May a donor whose latest donation is 'ultima' (none: nullopt) register a new one today?
DecisaoPortao PortaoDoacao(const std::optional<UltimaDoacao> &ultima, const QDate &dataSistema);

// ---------------------------------------------------------------- donation

enum class CampoDoacao { Nenhum, Motivo, Paciente, Campanha, DataCampanha };

struct DadosDoacao {
    bool temMotivo = false;
    bool motivoEspecificaPaciente = false;
    QString descricaoMotivo;
    int codPaciente = 0;        // 0 when none
    int codDoador = 0;
    bool campanha = false;      // DOACAOCAMPANHA = "S"
    int codCampanha = 0;        // 0 when none
    bool temDataCampanha = false;
};

struct VerificacaoDoacao {
    CampoDoacao campo = CampoDoacao::Nenhum;
    QString mensagem;
    bool ok() const { return campo == CampoDoacao::Nenhum; }
};

VerificacaoDoacao VerificaDoacao(const DadosDoacao &d);
