/*
 * Reads the installation settings from an INI file, with environment variables able to override
 * the database login, and implements the data module TDM. TDM holds one database connection with
 * five transactions, the lookup datasets generated from the TDM_LISTAS macro, and helper queries
 * for the server clock, generators and serology results. startUp must run first: it fills config
 * and the process-wide fields, then abre connects, stores the transfusion unit in the session
 * context, reads the server date and opens every lookup list. The destructor closes the datasets
 * before disconnecting.
 */
#include "DataModule.h"
#include "Funcoes.h"
#include "Messages.h"
#include "db/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Global pointer to the data module; it starts null, and the destructor resets it only while it
// still points at the instance being destroyed.
TDM *DM = nullptr;

// Key used by the scrambler when the INI has no [Instalacao] ChaveEmbaralhamento entry.
const QString kDefaultChaveEmbaralhamento = QStringLiteral("SANGU");
const QString kMsgIniInvalido = QStringLiteral(
    "Leitura do arquivo Cruorix.INI invalida! Verifique existencia do arquivo e sua configuração.");
const QString kMsgErroAbrirBanco = QStringLiteral(
    "Erro ao abrir banco de dados! Verifique a existência do arquivo de Banco de dados ou a sua correta "
    "configuração no arquivo INI.");

// Tries, in order, a non-empty CRUORIX_INI variable, the exact name beside the executable, then
// any file there whose name matches without regard to case. When none is found it still returns
// the exact path, so read reports iniFound as false instead of failing here.
QString Configuracao::defaultIniPath()
{
    const QString env = qEnvironmentVariable("CRUORIX_INI");
    if (!env.isEmpty())
        return env;
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString exact = dir.filePath(QStringLiteral("CRUORIX.INI"));
    if (QFileInfo::exists(exact))
        return exact;
    // the file name is matched without regard to case, as on the workstations it came from
    const auto entries = dir.entryList(QDir::Files);
    for (const QString &e : entries)
        if (e.compare(QLatin1String("CRUORIX.INI"), Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return exact;
}

// A missing file still yields a complete Configuracao built from the defaults: both import folders
// default to the filesystem root, the unit to 1 and the user to SYSDBA. caminhoBanco stays empty,
// and startUp treats that as an unusable configuration.
Configuracao Configuracao::read(const QString &iniPath)
{
    Configuracao c;
    c.iniPath = iniPath;
    IniFile ini;
    c.iniFound = ini.load(iniPath);
    const QString root = QDir::rootPath();
    c.caminhoBanco = ini.readString(QStringLiteral("BancodeDados"), QStringLiteral("Caminho"));
    c.caminhoRelatorios = ini.readString(QStringLiteral("Relatorios"), QStringLiteral("Caminho"));
    c.caminhoImportarMatrix = ini.readString(QStringLiteral("ImportarMatrix"), QStringLiteral("Caminho"), root);
    c.caminhoImportarImunoLab = ini.readString(QStringLiteral("ImportarImunoLab"), QStringLiteral("Caminho"), root);
    c.idUnidadeTransfusional = ini.readInteger(QStringLiteral("UNIDADE_TRANSFUSIONAL"), QStringLiteral("ID_UND_TRANSF"), 1);
    c.usuarioBanco = ini.readString(QStringLiteral("BancodeDados"), QStringLiteral("Usuario"), QStringLiteral("SYSDBA"));
    c.senhaBanco = ini.readString(QStringLiteral("BancodeDados"), QStringLiteral("Senha"));
    // The environment is read after the INI, so a non-empty ISC_USER or ISC_PASSWORD wins over the
    // file's value; an empty variable leaves the file's value in place.
    if (!qEnvironmentVariableIsEmpty("ISC_USER"))
        c.usuarioBanco = qEnvironmentVariable("ISC_USER");
    if (!qEnvironmentVariableIsEmpty("ISC_PASSWORD"))
        c.senhaBanco = qEnvironmentVariable("ISC_PASSWORD");
    c.chaveEmbaralhamento = ini.readString(QStringLiteral("Instalacao"), QStringLiteral("ChaveEmbaralhamento"),
                                           kDefaultChaveEmbaralhamento);
    c.codigoLaboratorio = ini.readString(QStringLiteral("Instalacao"), QStringLiteral("CodigoLaboratorio"));
    c.codigoEstabelecimento = ini.readString(QStringLiteral("Instalacao"), QStringLiteral("CodigoEstabelecimento"));
    c.codigoServico = ini.readString(QStringLiteral("Instalacao"), QStringLiteral("CodigoServico"));
    c.codigoEntidade = ini.readString(QStringLiteral("Instalacao"), QStringLiteral("CodigoEntidade"));
    c.pastaImpressao = ini.readString(QStringLiteral("Instalacao"), QStringLiteral("PastaImpressao"));
    return c;
}

// Members are built in their declaration order, so Cruorix exists before the transactions that
// reference it. The lookup lists, created by their default member initializers, come after
// Transacao1 and Transacao2, which they use.
TDM::TDM(QObject *parent)
    : QObject(parent),
      Transacao1(Cruorix, QStringLiteral("Transacao1")),
      Transacao2(Cruorix, QStringLiteral("Transacao2")),
      Transacao3(Cruorix, QStringLiteral("Transacao3")),
      Transacao4(Cruorix, QStringLiteral("Transacao4")),
      Transacao5(Cruorix, QStringLiteral("Transacao5")),
      qrLogon(Transacao1), qrUsuarios(Transacao1)
{
    qrLogon.setSelectSql(QStringLiteral("select * from Usuarios where Usuario = :xUsuario"));
    qrUsuarios.setSelectSql(QStringLiteral("select * from Usuarios order by Usuario"));
    // qrUsuarios is the one editable dataset here: table USUARIOS, with CODUSUARIO as both its key
    // column and its key generator.
    qrUsuarios.setTable(QStringLiteral("USUARIOS"), {QStringLiteral("CODUSUARIO")});
    qrUsuarios.setKeyGenerator(QStringLiteral("CODUSUARIO"), QStringLiteral("CODUSUARIO"));
// Expands to one setSelectSql per TDM_LISTAS entry; only the SQL is set here, and the lists are
// opened later by abre.
#define TDM_LISTA_SQL(nome, transacao, sql) nome.setSelectSql(QStringLiteral(sql));
    TDM_LISTAS(TDM_LISTA_SQL)
#undef TDM_LISTA_SQL
}

// Datasets are closed before the connection goes down, so none is left reading from a closed
// database.
TDM::~TDM()
{
    for (db::Dataset *d : lookupLists())
        d->close();
    qrLogon.close();
    qrUsuarios.close();
    Cruorix.disconnect(); // open transactions roll back
    if (DM == this)
        DM = nullptr;
}

// The X-macro expands to one address per list, followed by a comma, inside the braces. The
// resulting order is the TDM_LISTAS order in which abre opens them.
QList<db::Dataset *> TDM::lookupLists()
{
#define TDM_LISTA_ENDERECO(nome, transacao, sql) &nome,
    return {TDM_LISTAS(TDM_LISTA_ENDERECO)};
#undef TDM_LISTA_ENDERECO
}

// The process-wide fields are copied before any check, so they hold the INI values even when
// start-up stops. IdUnidadeTransfusional in particular must be set before abre, which binds it
// into the session context.
bool TDM::startUp(const QString &iniPath)
{
    config = Configuracao::read(iniPath);
    CaminhoRelatorios = config.caminhoRelatorios;
    CaminhoImportarMatrix = config.caminhoImportarMatrix;
    CaminhoImportarImunoLab = config.caminhoImportarImunoLab;
    IdUnidadeTransfusional = config.idUnidadeTransfusional;
    if (config.caminhoBanco.isEmpty()) {
        msgAlerta(kMsgIniInvalido);
        m_terminate = true;
        return false;
    }
    // Only std::exception is caught. A failed connection is logged with the path, the user and the
    // engine's text, never the password, then shown to the user. startUp still returns true, so
    // callers must check connected().
    try {
        abre({config.caminhoBanco, config.usuarioBanco, config.senhaBanco});
    } catch (const std::exception &e) {
        // the engine's reason, for the administrator: a wrong password, a stopped server, a missing file
        qCWarning(lcDb).noquote() << QStringLiteral("Cannot open the database %1 as %2: %3")
                                         .arg(config.caminhoBanco, config.usuarioBanco, QString::fromUtf8(e.what()));
        msgAlerta(kMsgErroAbrirBanco);
    }
    return true;
}

// Disconnecting first lets abre be called again to reconnect with other parameters. If connect
// throws, nothing after it runs and no list is opened.
void TDM::abre(const db::ConnectParams &params)
{
    Cruorix.disconnect();
    Cruorix.connect(params);
    // components made by this workstation belong to its transfusion unit (the stock trigger reads it)
    db::Query unidade(Transacao1, QStringLiteral("select rdb$set_context('USER_SESSION', 'ID_UND_TRANSF', "
                                                 "cast(:xUnidade as varchar(10))) from RDB$DATABASE"));
    // The unit number is cast to varchar(10) because session context values are text; it goes
    // through Transacao1.
    unidade.bind(QStringLiteral("xUnidade"), IdUnidadeTransfusional).exec();
    // The system date comes from the server clock, not the workstation's, so every workstation
    // uses the same date.
    DataSistema = DataServidor();
    CodQuestionarioAtivo = 2;
    for (db::Dataset *d : lookupLists())
        d->open();
}

// Runs a one-row query on Transacao1 and returns the first column; each server clock helper below
// passes its own select.
QVariant TDM::serverValue(const QString &sql)
{
    db::Query qrDataHora(Transacao1, sql);
    qrDataHora.open();
    return qrDataHora.value(0);
}

QDateTime TDM::DataHoraServidor()
{
    return serverValue(QStringLiteral("Select current_timestamp as DataHoraServer From RDB$DATABASE")).toDateTime();
}

QTime TDM::HoraServidor()
{
    return serverValue(QStringLiteral("Select Current_Time as HoraServer From RDB$DATABASE")).toTime();
}

QTime TDM::HoraServidorMais(int hours)
{
    // The database adds seconds to a TIME, so hours are converted first: 2 becomes "Current_Time +
    // 7200". The qint64 keeps a large hour count from overflowing int.
    return serverValue(QStringLiteral("Select Current_Time + %1 as HoraServer From RDB$DATABASE").arg(qint64(hours) * 3600))
        .toTime();
}

QDate TDM::DataServidor()
{
    return serverValue(QStringLiteral("Select Current_Date as DataServer From RDB$DATABASE")).toDate();
}

// Allow-list checked by GetGenID; the names are upper case because callers' names are trimmed and
// upper-cased before the lookup.
const QStringList &TDM::knownGenerators()
{
    static const QStringList names = {
        QStringLiteral("PACIENTEDOADOR"), QStringLiteral("CAMPANHA"), QStringLiteral("NBOLSA"),
        QStringLiteral("ID_INTERCORRENCIA"), QStringLiteral("CODSOROLOGIARESPOSTA"), QStringLiteral("CODCUTOFF"),
        QStringLiteral("CODESTOQUE"), QStringLiteral("CODTRANSF"), QStringLiteral("CODSOLICITACAO"),
        QStringLiteral("TRANSFUSOES"), QStringLiteral("CODTRANSPROD"), QStringLiteral("CORDAPELE"),
        QStringLiteral("ESTADOCIVIL"), QStringLiteral("NACIONALIDADE"), QStringLiteral("PROFISSAO"),
        QStringLiteral("MEDICOS"), QStringLiteral("ESTADO"), QStringLiteral("MUNICIPIO"), QStringLiteral("HOSPITAL"),
        QStringLiteral("TABELAREJEICAO"), QStringLiteral("EXAMES"), QStringLiteral("CONVENIO"),
        QStringLiteral("ID_TIPO_CONVENIO"), QStringLiteral("CODUSUARIO")};
    return names;
}

// " codusuario " is accepted as CODUSUARIO, and that normalized name is passed to genId on
// Transacao1. An unknown name throws DbError quoting the text as it was given.
qint64 TDM::GetGenID(const QString &generator)
{
    if (!knownGenerators().contains(generator.trimmed().toUpper()))
        throw db::DbError(QStringLiteral("Gerador desconhecido: %1").arg(generator));
    return Cruorix.genId(generator.trimmed().toUpper(), Transacao1);
}

// Reads the first-sample (amostra = 1) results of active tests flagged 'S' in flagColumn, on
// Transacao4. It returns true at the first result that is not one of the three negative texts. The
// comparison is exact and case-sensitive, so "não reagente" or an empty result counts as altered.
// With no rows it returns false.
bool TDM::exameAlterado(int codDoacao, const QString &flagColumn)
{
    // flagColumn comes from the two fixed callers below, never from input
    db::Query qrUtil4(Transacao4,
                      QStringLiteral("select r.coddoacao, r.codsorologia, r.resultado from SorologiaResposta r "
                                     "join Sorologia s on s.codsorologia = r.codsorologia "
                                     "where r.coddoacao = :xCodDoacao and r.amostra = 1 and s.%1 = 'S' "
                                     "and s.situacao = 'A'")
                          .arg(flagColumn));
    qrUtil4.setParam(QStringLiteral("xCodDoacao"), codDoacao);
    static const QStringList negativos = {QStringLiteral("Não Reagente"), QStringLiteral("NÃO DETECTÁVEL"),
                                          QStringLiteral("Negativo")};
    for (qrUtil4.open(); !qrUtil4.eof(); qrUtil4.next())
        if (!negativos.contains(qrUtil4.value(QStringLiteral("resultado")).toString()))
            return true;
    return false;
}

bool TDM::ExameHIVAlterado(int codDoacao) { return exameAlterado(codDoacao, QStringLiteral("exame_hiv")); }
bool TDM::ExameHCVAlterado(int codDoacao) { return exameAlterado(codDoacao, QStringLiteral("exame_hcv")); }

// Uses the key that startUp read from the INI, or kDefaultChaveEmbaralhamento when the entry is
// absent.
QString TDM::EmbaralhaTexto(const QString &text) const
{
    return ::EmbaralhaTexto(text, config.chaveEmbaralhamento);
}

QString TDM::caminhoRelatorio(const QString &fileName) const
{
    // Joins with the native separator and no check for a trailing one: "Rel" and "Ficha.fr3" give
    // "Rel\Ficha.fr3" on Windows.
    return CaminhoRelatorios + QDir::separator() + fileName;
}

bool TDM::usuarioAdministrador() const
{
    // Both checks come first, so before a login, or on a table without the column, this gives
    // false instead of reading a missing field; usuarioLogado gives an empty name the same way.
    return qrLogon.isOpen() && qrLogon.fieldIndex(QStringLiteral("ADMINISTRADOR")) >= 0
        && qrLogon.value(QStringLiteral("ADMINISTRADOR")).toInt() == 1;
}

QString TDM::usuarioLogado() const
{
    return qrLogon.isOpen() && qrLogon.fieldIndex(QStringLiteral("USUARIO")) >= 0
        ? qrLogon.value(QStringLiteral("USUARIO")).toString()
        : QString();
}
