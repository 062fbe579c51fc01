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

    // shared lookup lists, opened at start-up in this order
    db::Dataset qrComboCordaPele;
    db::Dataset qrComboEstadoCivil;
    db::Dataset qrComboNacionalidade;
    db::Dataset qrComboProfissao;
    db::Dataset qrComboMedicos;
    db::Dataset qrComboEstado;
    db::Dataset qrComboMunicipio;
    db::Dataset qrComboExames;
    db::Dataset qrComboCampanha;
    db::Dataset qrComboConvenio;
    db::Dataset qrComboHospital;
    db::Dataset qrCboGrupoSanguineo;
    db::Dataset qrCboFatorRH;
    db::Dataset qrCboMotivoDoacao;
    db::Dataset qrCboPaciente;
    db::Dataset qrProdutos;
    db::Dataset qrCboAgencias;
    db::Dataset qrCboTipoConvenio;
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
