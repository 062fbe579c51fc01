#pragma once
#include "db/Dataset.h"
#include "IniFile.h"

#include <QDate>
#include <QObject>

// Installation settings read from CRUORIX.INI beside the executable.
struct Configuracao {
    QString iniPath;
    bool iniFound = false;
    QString caminhoBanco;               // [BancodeDados] Caminho
    QString usuarioBanco = QStringLiteral("SYSDBA"); // [BancodeDados] Usuario (ISC_USER overrides)
    QString senhaBanco;                 // [BancodeDados] Senha (ISC_PASSWORD overrides); never shown
    QString caminhoRelatorios;          // [Relatorios] Caminho
    QString caminhoImportarMatrix;      // [ImportarMatrix] Caminho
    QString caminhoImportarImunoLab;    // [ImportarImunoLab] Caminho
    int idUnidadeTransfusional = 1;     // [UNIDADE_TRANSFUSIONAL] ID_UND_TRANSF
    QString chaveEmbaralhamento;        // [Instalacao] ChaveEmbaralhamento
    QString codigoLaboratorio;          // [Instalacao] CodigoLaboratorio (three characters)
    QString codigoEstabelecimento;      // [Instalacao] CodigoEstabelecimento: the blood bank's facility code (five characters)
    QString codigoServico;              // [Instalacao] CodigoServico
    QString codigoEntidade;             // [Instalacao] CodigoEntidade
    QString pastaImpressao;             // [Instalacao] PastaImpressao: printouts go to PDF files there

    static QString defaultIniPath();
    static Configuracao read(const QString &iniPath);
};

extern const QString kDefaultChaveEmbaralhamento;
extern const QString kMsgIniInvalido;
extern const QString kMsgErroAbrirBanco;

// The shared lookup lists of the data module: name, transaction, select. Each is a
// dataset member of TDM under its name (windows reopen one by that name after
// changing its table), opened at start-up in this order. Adding a list is one line.
#define TDM_LISTAS(X)                                                                                              \
    X(qrComboCordaPele, Transacao1, "select Controle, Descricao from CORDAPELE order by Descricao")                \
    X(qrComboEstadoCivil, Transacao1, "select Controle, Descricao from EstadoCivil order by Descricao")            \
    X(qrComboNacionalidade, Transacao1, "select Controle, Descricao from Nacionalidade order by Descricao")        \
    X(qrComboProfissao, Transacao1, "select Controle, Descricao from Profissao order by Descricao")                \
    X(qrComboMedicos, Transacao1, "select Controle, Medico, CRM from Medicos order by Medico")                     \
    X(qrComboEstado, Transacao1, "select Controle, Descricao, Sigla from Estado order by Descricao")               \
    X(qrComboMunicipio, Transacao1,                                                                                \
      "select Municipios.Controle, Municipios.Descricao, Municipios.CodEstado, Estado.Descricao as Estado, "       \
      "Estado.Sigla from Municipios left join Estado on Estado.Controle = Municipios.CodEstado "                   \
      "order by Municipios.Descricao")                                                                             \
    X(qrComboExames, Transacao1, "select Controle, Descricao, Metodo from Exames order by Controle")               \
    X(qrComboCampanha, Transacao1, "select CONTROLE, DESCRICAO from CAMPANHA order by Descricao")                  \
    X(qrComboConvenio, Transacao1, "select CONTROLE, DESCRICAO from CONVENIO order by Descricao")                  \
    X(qrComboHospital, Transacao1, "select HOSPITAL, CONTROLE from HOSPITAL order by Hospital")                    \
    X(qrCboGrupoSanguineo, Transacao1, "select CONTROLE, DESCRICAO from GRUPOSANGUINEO order by Controle")         \
    X(qrCboFatorRH, Transacao1, "select CONTROLE, DESCRICAO, SIGLA from FATORRH order by Controle")                \
    X(qrCboMotivoDoacao, Transacao1,                                                                               \
      "select CONTROLE, DESCRICAO, ESPECIFICAPACIENTE from MOTIVODOACAO order by DESCRICAO")                       \
    X(qrCboPaciente, Transacao1, "select CONTROLE, NOME from PACIENTEDOADOR where Paciente = 'S' order by Nome")   \
    X(qrProdutos, Transacao1,                                                                                      \
      "select CodProduto, Sigla || ' - ' || Descricao as Produto, Validade from Produtos order by Sigla")          \
    X(qrCboAgencias, Transacao2, "select * from Agencias order by Agencia")                                        \
    X(qrCboTipoConvenio, Transacao2, "select * from Convenio_Tipo order by Tipo_Convenio")

// The main data module: the connection, its five transactions, the process-wide
// values and the shared lookup lists.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // Reads the configuration and opens the database. Returns false when the
    // program must end (no usable configuration). A database that cannot be
    // opened is reported and start-up goes on.
    bool startUp(const QString &iniPath = Configuracao::defaultIniPath());
    bool terminateRequested() const { return m_terminate; }
    // Connects, reads the server date and opens the shared lists; throws on failure.
    void abre(const db::ConnectParams &params);
    bool connected() const { return Cruorix.isConnected(); }

    Configuracao config;

    db::Database Cruorix;
    db::Transaction Transacao1;
    db::Transaction Transacao2;
    db::Transaction Transacao3;
    db::Transaction Transacao4;
    db::Transaction Transacao5;

    // process-wide values
    QDate DataSistema;
    QString CaminhoRelatorios;
    QString CaminhoImportarMatrix;
    QString CaminhoImportarImunoLab;
    int IdUnidadeTransfusional = 1;
    int CodQuestionarioAtivo = 0;
    int CodUsuarioLogado = 0;
    int CodUsuarioColeta = 0;
    bool IntercorrenciaSemDoacao = false;

    // shared lookup lists, opened at start-up in the order of TDM_LISTAS (one line each)
#define TDM_LISTA_MEMBRO(nome, transacao, sql) db::Dataset nome{transacao};
    TDM_LISTAS(TDM_LISTA_MEMBRO)
#undef TDM_LISTA_MEMBRO
    QList<db::Dataset *> lookupLists();

    // the logged-in user's row (open for the whole run after a login)
    db::Dataset qrLogon;
    // the users window's dataset
    db::Dataset qrUsuarios;
    // Administrador flag and name of the logged-in user
    bool usuarioAdministrador() const;
    QString usuarioLogado() const;

    // server clock
    QDateTime DataHoraServidor();
    QTime HoraServidor();
    QTime HoraServidorMais(int hours);
    QDate DataServidor();

    // next value of a generator the program knows; throws DbError for any other name
    qint64 GetGenID(const QString &generator);
    static const QStringList &knownGenerators();

    bool ExameHIVAlterado(int codDoacao);
    bool ExameHCVAlterado(int codDoacao);

    // the scrambler with this installation's key
    QString EmbaralhaTexto(const QString &text) const;

    // report folder + separator + template file name
    QString caminhoRelatorio(const QString &fileName) const;

private:
    QVariant serverValue(const QString &sql);
    bool exameAlterado(int codDoacao, const QString &flagColumn);
    bool m_terminate = false;
};

extern TDM *DM;
