// init-db: a new database is built in a temporary file beside the target and takes
// the target's name only once it is complete (every index active, every foreign key
// in place, forced writes on, generators ahead of their keys). A signal or a failure
// on the way leaves the target as it was.
#include "InitDb.h"
#include "AdminDb.h"
#include "Demo.h"
#include "core/DataModule.h"
#include "core/Sinais.h"
#include "db/Query.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr long kAlreadyOpened = 335545107L; // the file is open in another engine instance (another process)

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// A line per phase with its percentage, on a terminal only.
class Andamento {
public:
    Andamento() : m_tty(isatty(STDERR_FILENO)) {}
    ~Andamento() { fim(); }
    void operator()(const QString &fase, qint64 feito, qint64 total)
    {
        if (!m_tty)
            return;
        const int pct = total > 0 ? int(std::clamp<qint64>(feito * 100 / total, 0, 100)) : 100;
        if (fase != m_fase) {
            fim();
            m_fase = fase;
            m_pct = -1;
        }
        if (pct == m_pct)
            return;
        m_pct = pct;
        // padded by characters, not bytes: the phases have accented letters
        std::fprintf(stderr, "\r%s %3d%%", fase.leftJustified(26).toLocal8Bit().constData(), pct);
        std::fflush(stderr);
    }
    void fim()
    {
        if (m_fase.isEmpty())
            return;
        std::fputs("\n", stderr);
        std::fflush(stderr);
        m_fase.clear();
    }

private:
    bool m_tty;
    QString m_fase;
    int m_pct = -1;
};

int usage()
{
    err() << "uso: cruorix-admin init-db CAMINHO [--force] [--demo N]\n";
    err().flush();
    return 2;
}

int statusFor(const Interrompido &i) { return 128 + i.sinal(); }

QString askPassword(const QString &prompt)
{
    err() << prompt;
    err().flush();
    termios old {};
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios noEcho = old;
        noEcho.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &noEcho);
    }
    // a signal interrupts the reading instead of waiting for Enter with the echo off
    Sinais::instala(false);
    QByteArray line;
    char c = 0;
    while (!Sinais::recebido()) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    Sinais::instala(true);
    if (tty)
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
    err() << "\n";
    err().flush();
    return QString::fromLocal8Bit(line);
}

// The administrator's password: from the environment, or typed twice on a terminal.
bool adminPassword(QString &password)
{
    password = qEnvironmentVariable("CRUORIX_ADMIN_PASSWORD");
    if (!password.isEmpty())
        return true;
    if (!isatty(STDIN_FILENO)) {
        err() << "CRUORIX_ADMIN_PASSWORD não está definida e não há terminal para pedir a senha\n";
        return false;
    }
    for (int tries = 0; tries < 3 && !Sinais::recebido(); ++tries) {
        password = askPassword(QStringLiteral("Senha do ADMIN: "));
        if (password.isEmpty())
            continue;
        if (askPassword(QStringLiteral("Repita a senha: ")) == password)
            return true;
        err() << "As senhas não conferem.\n";
    }
    return false;
}

// What an existing database file is.
struct Achado {
    enum Estado { Completo, Incompleto, EmUso, NaoAbre } estado = NaoAbre;
    QString motivo;       // NaoAbre: the engine's reason
    QStringList faltas;   // Incompleto: what it lacks
};

// Attaches to look at a file. With 'manter' the attachment stays open there (it
// then keeps any other process from opening the file meanwhile).
Achado examina(const db::ConnectParams &params, bool inspecionar, db::Database *manter = nullptr)
{
    Achado a;
    db::Database proprio(QStringLiteral("admin-check"));
    db::Database &d = manter ? *manter : proprio;
    try {
        d.connect(params);
    } catch (const db::DbError &e) {
        a.estado = e.hasCode(kAlreadyOpened) ? Achado::EmUso : Achado::NaoAbre;
        a.motivo = e.text().section(QLatin1Char('\n'), 0, 1).simplified();
        return a;
    }
    a.estado = Achado::Completo;
    if (inspecionar) {
        try {
            a.faltas = missingInDatabase(d, foreignKeysOfSchema());
        } catch (const std::exception &e) {
            a.faltas << QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        }
        if (!a.faltas.isEmpty())
            a.estado = Achado::Incompleto;
    }
    return a;
}

bool syncFile(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

struct Pedido {
    QString path;
    bool force = false;
    int demo = 0;
    QString password;
    QString senhaColeta;         // of the demo's collection user
    bool senhaColetaGerada = false; // made here: shown once the database exists
    Configuracao cfg;
};

// The demo's collection user gets CRUORIX_COLETA_PASSWORD, else a new password that the
// run shows once, at its end.
void escolheSenhaColeta(Pedido &p)
{
    if (p.demo <= 0)
        return;
    p.senhaColeta = qEnvironmentVariable("CRUORIX_COLETA_PASSWORD");
    if (p.senhaColeta.isEmpty()) {
        p.senhaColeta = senhaAleatoria(10);
        p.senhaColetaGerada = true;
    }
}

// What the run made that only this run can tell: the generated password, on standard output.
void contaSenhaGerada(const Pedido &p)
{
    if (!p.senhaColetaGerada)
        return;
    out() << "Usuário de coleta " << kUsuarioColetaDemo << ", senha " << p.senhaColeta
          << " (mostrada só desta vez; guarde-a)\n";
    out().flush();
}

// Schema, administrator, demo data; then forced writes on and the whole checked.
void constroi(db::Database &database, db::ConnectParams params, const Pedido &p, Andamento &andamento,
              bool *criado = nullptr)
{
    const Progresso progresso = [&](const QString &f, qint64 feito, qint64 total) { andamento(f, feito, total); };
    QElapsedTimer t;
    t.start();
    params.forcedWrites = 0; // written in bulk; on again before the file takes its name
    try {
        createDatabase(database, params, schemaDir(), progresso);
    } catch (...) {
        if (criado)
            *criado = database.isConnected();
        throw;
    }
    if (criado)
        *criado = true;
    int chaves = 0;
    {
        db::Transaction tr(database, QStringLiteral("count"));
        db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
        q.open();
        chaves = q.value(0).toInt();
    }
    createAdministrator(database, p.password, p.cfg.chaveEmbaralhamento);
    verificaInterrupcao();
    if (p.demo > 0) {
        fillDemo(database, p.demo, progresso, p.senhaColeta);
        andamento.fim();
        out() << "Dados de demonstração: " << p.demo << " pessoas em " << t.elapsed() << " ms\n";
        out().flush();
    }
    verificaInterrupcao();
    andamento(QStringLiteral("Verificação"), 0, 1);
    database.disconnect();
    params.forcedWrites = 1;
    database.connect(params);
    const QStringList faltas = missingInDatabase(database, chaves);
    if (!faltas.isEmpty())
        throw std::runtime_error("o banco novo não está completo: " + faltas.join(QStringLiteral("; ")).toStdString());
    andamento(QStringLiteral("Verificação"), 1, 1);
    andamento.fim();
    verificaInterrupcao();
}

int constroiLocal(const Pedido &p)
{
    const QFileInfo info(p.path);
    const QString alvo = info.absoluteFilePath();
    const QString pasta = info.absolutePath();
    const QString temp = alvo + QStringLiteral(".init-db.tmp");
    db::ConnectParams base {alvo, p.cfg.usuarioBanco, p.cfg.senhaBanco};
    if (!QDir().mkpath(pasta)) {
        err() << "Não foi possível criar a pasta " << pasta << "\n";
        return 1;
    }

    // what an earlier run left
    if (QFileInfo::exists(temp) || QFileInfo(temp).isSymLink()) {
        db::ConnectParams t = base;
        t.path = temp;
        if (examina(t, false).estado == Achado::EmUso) {
            err() << temp << " está em uso: outro init-db está construindo " << alvo << ". Nada foi alterado.\n";
            return 1;
        }
        err() << "Encontrado " << temp << ", o banco inacabado de um init-db interrompido: removendo-o.\n";
        err().flush();
        if (!QFile::remove(temp)) {
            err() << "Não foi possível remover " << temp << "\n";
            return 1;
        }
    }

    // the target: kept attached while the new one is built, so nobody opens it meanwhile
    db::Database guarda(QStringLiteral("admin-target"));
    const bool existia = QFileInfo::exists(alvo) || QFileInfo(alvo).isSymLink();
    if (existia) {
        const Achado a = examina(base, !p.force, p.force ? &guarda : nullptr);
        if (a.estado == Achado::EmUso) {
            err() << alvo << " está aberto em outro programa (uma estação, um servidor ou outra ferramenta): "
                  << (p.force ? "feche-o antes de substituí-lo. " : "") << "Nada foi alterado.\n";
            return 1;
        }
        if (!p.force) {
            if (a.estado == Achado::Incompleto)
                err() << alvo << " já existe, mas está incompleto (" << a.faltas.join(QStringLiteral("; "))
                      << "): restos de um init-db interrompido? Use --force para substituí-lo\n";
            else if (a.estado == Achado::NaoAbre)
                err() << alvo << " já existe e não abre como banco de dados (" << a.motivo
                      << "); use --force para substituí-lo\n";
            else
                err() << alvo << " já existe (use --force para substituí-lo)\n";
            return 1;
        }
        if (a.estado == Achado::NaoAbre)
            err() << alvo << " não abre como banco de dados (" << a.motivo << "); substituindo-o\n";
    }

    Andamento andamento;
    QElapsedTimer t;
    t.start();
    try {
        {
            db::Database database(QStringLiteral("admin"));
            db::ConnectParams params = base;
            params.path = temp;
            constroi(database, params, p, andamento);
            database.disconnect();
        }
        if (!syncFile(temp, false))
            throw std::runtime_error("não foi possível gravar " + temp.toStdString() + " no disco");
        verificaInterrupcao();
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(alvo).constData()) != 0)
            throw std::runtime_error("não foi possível renomear " + temp.toStdString() + " para " + alvo.toStdString()
                                     + ": " + std::strerror(errno));
        syncFile(pasta, true);
        guarda.disconnect(); // the file it held was replaced
    } catch (const Interrompido &i) {
        andamento.fim();
        QFile::remove(temp);
        err() << "init-db " << i.what() << ": " << alvo << (existia ? " ficou como estava" : " não foi criado")
              << "\n";
        return statusFor(i);
    } catch (const std::exception &e) {
        andamento.fim();
        QFile::remove(temp);
        if (const int s = Sinais::recebido()) {
            // the signal came while the client's own handler was still in place: it cut the attachment
            err() << "init-db " << Interrompido(s).what() << ": " << alvo
                  << (existia ? " ficou como estava" : " não foi criado") << "\n";
            return 128 + s;
        }
        err() << "init-db falhou: " << e.what() << "\n"
              << alvo << (existia ? " ficou como estava" : " não foi criado") << "\n";
        return 1;
    }
    out() << "Criado " << alvo << " em " << t.elapsed() << " ms\n";
    out().flush();
    contaSenhaGerada(p);
    return 0;
}

// A database on a server: built where it will stay, dropped again when the work stops.
int constroiRemoto(const Pedido &p)
{
    Andamento andamento;
    QElapsedTimer t;
    t.start();
    db::Database database(QStringLiteral("admin"));
    const db::ConnectParams params {p.path, p.cfg.usuarioBanco, p.cfg.senhaBanco};
    auto descarta = [&] {
        try {
            if (!database.isConnected())
                database.connect(params);
            database.drop();
        } catch (const std::exception &) {
        }
    };
    bool criado = false; // the server refuses to create over a database; only what this run made is dropped
    try {
        verificaInterrupcao();
        constroi(database, params, p, andamento, &criado);
        database.disconnect();
    } catch (const Interrompido &i) {
        andamento.fim();
        if (criado)
            descarta();
        err() << "init-db " << i.what() << ": " << p.path << " não foi criado\n";
        return statusFor(i);
    } catch (const std::exception &e) {
        andamento.fim();
        if (criado)
            descarta();
        if (const int s = Sinais::recebido()) {
            err() << "init-db " << Interrompido(s).what() << ": " << p.path << " não foi criado\n";
            return 128 + s;
        }
        err() << "init-db falhou: " << e.what() << "\n";
        return 1;
    }
    out() << "Criado " << p.path << " em " << t.elapsed() << " ms\n";
    out().flush();
    contaSenhaGerada(p);
    return 0;
}

} // namespace

int parseDemoPersons(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return -1;
    const qint64 n = text.toLongLong();
    return n <= kMaxDemoPersons ? int(n) : -1;
}

int runInitDbCommand(const QStringList &args)
{
    Pedido p;
    bool demoSeen = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--force")) {
            p.force = true;
        } else if (args[i] == QLatin1String("--demo")) {
            if (demoSeen || i + 1 >= args.size())
                return usage();
            demoSeen = true;
            const QString n = args[++i];
            p.demo = parseDemoPersons(n);
            if (p.demo < 0) {
                err() << "--demo recebe um número inteiro de pessoas de 0 a " << kMaxDemoPersons << ", não \"" << n
                      << "\"\n";
                return 2;
            }
        } else if (p.path.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            p.path = args[i];
        } else {
            return usage();
        }
    }
    if (p.path.isEmpty())
        return usage();
    if (!adminPassword(p.password)) {
        if (const int s = Sinais::recebido())
            return 128 + s;
        return 1;
    }
    if (const int s = Sinais::recebido())
        return 128 + s;
    try {
        escolheSenhaColeta(p);
    } catch (const std::exception &e) {
        err() << "init-db falhou: " << e.what() << "\n";
        return 1;
    }
    p.cfg = Configuracao::read(Configuracao::defaultIniPath());
    return db::Database::isRemotePath(p.path) ? constroiRemoto(p) : constroiLocal(p);
}
