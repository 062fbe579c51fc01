/*
 * Wraps the Firebird client's object API. fb::master fetches the master interface once, after
 * preparing a private lock folder when the process is not root. A Database owns one attachment and
 * a list of Transaction objects. Each Transaction starts its server transaction on the first call
 * to handle(), and disconnect and drop roll the listed transactions back before ending the
 * attachment. API failures arrive as DbError through fb::call, and logged writes them to the log
 * with what was being done before rethrowing them.
 */
#include "Database.h"
#include "AttachRole.h"
#include "FbInternal.h"
#include "Log.h"


#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;

namespace db {

namespace {
QString &roleOfAttachments()
{
    // A function-local static shared by the whole process; it stays empty until setAttachRole is
    // called.
    static QString role;
    return role;
}
} // namespace

void setAttachRole(const QString &role) { roleOfAttachments() = role; }
QString attachRole() { return roleOfAttachments(); }

namespace fb {

IMaster *master()
{
    static IMaster *m = [] {
        // A process that is not root cannot use the engine's default lock folder.
        if (geteuid() != 0 && qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
            const QString dir = QDir::tempPath() + QStringLiteral("/cruorix-fblock-%1").arg(getuid());
            const QString refusal = prepareLockFolder(dir, getuid());
            if (!refusal.isEmpty()) {
                qCWarning(lcDb).noquote() << refusal;
                throw DbError(refusal); // tried again on the next use
            }
            qputenv("FIREBIRD_LOCK", dir.toLocal8Bit());
        }
        // The master interface is fetched only after FIREBIRD_LOCK is settled, since the client
        // reads that variable.
        return fb_get_master_interface();
    }();
    return m;
}

IUtil *util() { return master()->getUtilInterface(); }

DbError toError(IStatus *status)
{
    QList<long> codes;
    const intptr_t *v = status->getErrors();
    // The status vector is a run of kind/value pairs ended by isc_arg_end. An isc_arg_cstring
    // entry carries both a length and a pointer, so it takes three slots. Only the isc_arg_gds
    // codes are collected, in the order they appear.
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_gds)
            codes << long(v[1]);
        if (kind == isc_arg_cstring)
            v += 3;
        else
            v += 2;
    }
    // formatStatus writes the readable message, cut to fit the 2048-byte buffer.
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, status);
    return DbError(QString::fromUtf8(buf).trimmed(), codes);
}

} // namespace fb

// Returns an empty string when the folder may be used, and otherwise the reason it may not. mkdir
// accepts an existing path (EEXIST), which is then checked. lstat does not follow a symbolic link,
// so a link fails the S_ISDIR test. For example, mode 0775 fails the 022 test and is reported as
// 775, while mode 0755 passes it and is narrowed to 0700 by chmod.
QString prepareLockFolder(const QString &dir, uint uid)
{
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("Não foi possível criar a pasta de travas do banco %1: %2").arg(dir, QString::fromLocal8Bit(strerror(errno)));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return QStringLiteral("Não foi possível ler a pasta de travas do banco %1: %2").arg(dir, QString::fromLocal8Bit(strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("A pasta de travas do banco %1 não é uma pasta; remova-a ou defina FIREBIRD_LOCK").arg(dir);
    if (st.st_uid != uid)
        return QStringLiteral("A pasta de travas do banco %1 pertence a outro usuário (uid %2); remova-a ou defina FIREBIRD_LOCK")
            .arg(dir).arg(st.st_uid);
    if (st.st_mode & 022)
        return QStringLiteral("A pasta de travas do banco %1 está aberta a outros usuários (modo %2); ela deve ser 0700")
            .arg(dir, QString::number(st.st_mode & 07777, 8));
    // readable by others only (as earlier versions made it): nobody else could put anything inside
    if ((st.st_mode & 077) && ::chmod(path.constData(), 0700) != 0)
        return QStringLiteral("Não foi possível fechar a pasta de travas do banco %1 a outros usuários: %2")
            .arg(dir, QString::fromLocal8Bit(strerror(errno)));
    return QString();
}

bool isValidIdentifier(const QString &name)
{
    // A letter, followed by up to 62 letters, digits, underscores or dollar signs, so at most 63
    // characters. genId checks the name with this before putting it into SQL text.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

namespace {
// Runs f; a database failure is logged under what was being done, then passed on.
template <typename F>
auto logged(const QString &what, F &&f, const QString &statement = {})
{
    try {
        return f();
    } catch (const DbError &e) {
        logDbError(what.toUtf8().constData(), e, statement);
        throw;
    }
}
} // namespace

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database &db, QString name) : m_db(db), m_name(std::move(name))
{
    // Each transaction registers with its Database so that disconnect and drop can end it, and the
    // destructor removes it again. The Database is held by reference, so it must outlive the
    // Transaction.
    m_db.m_transactions.append(this);
}

Transaction::~Transaction()
{
    endQuietly();
    m_db.m_transactions.removeAll(this);
}

ITransaction *Transaction::handle()
{
    // The server transaction is started on demand, so callers get a live handle unless start
    // throws.
    start();
    return m_handle;
}

void Transaction::start()
{
    if (m_handle)
        return;
    if (!m_db.isConnected())
        throw DbError::notConnected(m_db.name());
    // The transaction parameters ask for read-write access, read committed with record versions,
    // and no waiting on locks.
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
    m_handle = logged("start of " + m_name, [&] {
        return fb::call([&](ThrowStatusWrapper *st) { return m_db.m_att->startTransaction(st, sizeof tpb, tpb); });
    });
}

void Transaction::commit()
{
    if (!m_handle)
        return;
    logged("commit of " + m_name, [&] { fb::call([&](ThrowStatusWrapper *st) { m_handle->commit(st); }); });
    m_handle = nullptr; // commit releases the interface
    // m_generation grows each time a commit or rollback ends the transaction. commitRetaining and
    // rollbackRetaining keep the handle and leave m_generation unchanged.
    ++m_generation;
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    logged("rollback of " + m_name, [&] { fb::call([&](ThrowStatusWrapper *st) { m_handle->rollback(st); }); });
    m_handle = nullptr;
    ++m_generation;
}

void Transaction::commitRetaining()
{
    if (!m_handle)
        return;
    logged("commitRetaining of " + m_name, [&] { fb::call([&](ThrowStatusWrapper *st) { m_handle->commitRetaining(st); }); });
}

void Transaction::rollbackRetaining()
{
    if (!m_handle)
        return;
    logged("rollbackRetaining of " + m_name, [&] { fb::call([&](ThrowStatusWrapper *st) { m_handle->rollbackRetaining(st); }); });
}

// Used by the destructor and by disconnect. When the rollback throws a DbError, the interface is
// still released and the handle cleared, and the error goes no further.
void Transaction::endQuietly()
{
    if (!m_handle)
        return;
    try {
        rollback();
    } catch (const DbError &) {
        m_handle->release();
        m_handle = nullptr;
        ++m_generation;
    }
}

// ---------------------------------------------------------------- Database

Database::Database(QString name) : m_name(std::move(name)) {}

Database::~Database() { disconnect(); }

IMaster *Database::master() { return fb::master(); }
IUtil *Database::util() { return fb::util(); }

IAttachment *Database::attachment() const
{
    if (!m_att)
        throw DbError::notConnected(m_name);
    return m_att;
}

// For example, "srv:/db/x.fdb" has its colon at index 3 and is remote. "C:/x.fdb" has its colon at
// index 1 and is local, and "/data/a:b.fdb" starts with '/' and is local.
bool Database::isRemotePath(const QString &path)
{
    // host:path or host/port:path; a one-letter "drive" is not a host.
    const int colon = path.indexOf(QLatin1Char(':'));
    return colon > 1 && !path.startsWith(QLatin1Char('/'));
}

namespace {
void (*g_afterAttach)() = nullptr;
}

void Database::setAfterAttach(void (*hook)())
{
    g_afterAttach = hook;
    if (!hook)
        return;
    // The client library puts its own SIGINT/SIGTERM handlers in place on its first
    // attachment attempt, even one that fails. Have that happen now, with a path that
    // cannot open, so that a signal arriving while the first real database is being
    // created or attached already finds the program's handlers.
    static bool primed = false;
    // The empty path makes the attachment fail. The status is a CheckStatusWrapper, so the failure
    // is only recorded and then disposed. primed is set only after master() succeeds, so a refused
    // lock folder lets a later call try the priming again.
    if (!primed) {
        IMaster *m = nullptr;
        try {
            m = fb::master();
        } catch (const DbError &) {
            hook(); // the lock folder was refused: the first real attachment reports it
            return;
        }
        primed = true;
        CheckStatusWrapper status(m->getStatus());
        IProvider *prov = m->getDispatcher();
        if (IAttachment *a = prov->attachDatabase(&status, "", 0, nullptr))
            a->release();
        prov->release();
        status.dispose();
    }
    hook();
}

void Database::attach(const ConnectParams &params, bool create)
{
    disconnect();
    // After's destructor runs the hook on every exit from attach, including a thrown failure.
    struct After {
        ~After()
        {
            if (g_afterAttach)
                g_afterAttach();
        }
    } after;
    IMaster *m = fb::master();
    // m_att is assigned only when the attachment succeeds. On a throw it stays null from the
    // earlier disconnect, and m_params keeps its previous values.
    m_att = logged(create ? QStringLiteral("creation of ") + params.path : QStringLiteral("attachment to ") + params.path,
                   [&] { return fb::call([&](ThrowStatusWrapper *st) {
        IXpbBuilder *dpb = fb::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        // Rel disposes the builder on any exit from the lambda, including a throw from one of the
        // inserts.
        struct Rel {
            IXpbBuilder *b;
            ~Rel() { b->dispose(); }
        } rel{dpb};
        dpb->insertString(st, isc_dpb_user_name, params.user.toUtf8().constData());
        if (!params.password.isEmpty())
            dpb->insertString(st, isc_dpb_password, params.password.toUtf8().constData());
        if (!attachRole().isEmpty())
            dpb->insertString(st, isc_dpb_sql_role_name, attachRole().toUtf8().constData());
        // Every attachment uses the UTF8 connection charset and SQL dialect 3. A negative
        // forcedWrites leaves the server's setting alone.
        dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
        if (params.forcedWrites >= 0)
            dpb->insertInt(st, isc_dpb_force_write, params.forcedWrites ? 1 : 0);
        if (create) {
            // Only when creating a database: 8192-byte pages and WIN1252 as the database charset.
            dpb->insertInt(st, isc_dpb_page_size, 8192);
            dpb->insertString(st, isc_dpb_set_db_charset, "WIN1252");
        }
        IProvider *prov = m->getDispatcher();
        struct RelP {
            IProvider *p;
            ~RelP() { p->release(); }
        } relp{prov};
        const QByteArray p = params.path.toLocal8Bit();
        const unsigned len = dpb->getBufferLength(st);
        const unsigned char *buf = dpb->getBuffer(st);
        return create ? prov->createDatabase(st, p.constData(), len, buf)
                      : prov->attachDatabase(st, p.constData(), len, buf);
    }); });
    m_params = params;
}

void Database::connect(const ConnectParams &params) { attach(params, false); }

void Database::create(const ConnectParams &params) { attach(params, true); }

void Database::disconnect()
{
    if (!m_att)
        return;
    // Transactions are rolled back before the detach. If the detach fails, the interface is still
    // released and m_att is cleared.
    for (Transaction *t : std::as_const(m_transactions))
        t->endQuietly();
    try {
        fb::call([&](ThrowStatusWrapper *st) { m_att->detach(st); });
    } catch (const DbError &) {
        m_att->release();
    }
    m_att = nullptr;
}

void Database::drop()
{
    if (!m_att)
        return;
    for (Transaction *t : std::as_const(m_transactions))
        t->endQuietly();
    // If dropDatabase throws, m_att is left as it was.
    fb::call([&](ThrowStatusWrapper *st) { m_att->dropDatabase(st); });
    m_att = nullptr; // dropping releases the interface
}

// Increments the generator by one within tr, starting tr if needed, and returns the new value. For
// example, "GEN_X" gives SELECT GEN_ID(GEN_X, 1) FROM RDB$DATABASE.
qint64 Database::genId(const QString &generator, Transaction &tr)
{
    if (!isValidIdentifier(generator))
        throw DbError(QStringLiteral("Invalid generator name: %1").arg(generator));
    const QByteArray sql = QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(generator).toUtf8();
    return logged(QStringLiteral("generator ") + generator, [&] { return fb::call([&](ThrowStatusWrapper *st) {
        // Result as BIGINT in an 8-byte buffer preceded by nothing else: build the message by hand.
        IMetadataBuilder *b = fb::master()->getMetadataBuilder(st, 1);
        // The odd type code is the nullable form of SQL_INT64.
        b->setType(st, 0, SQL_INT64 + 1);
        b->setLength(st, 0, sizeof(ISC_INT64));
        b->setScale(st, 0, 0);
        IMessageMetadata *meta = b->getMetadata(st);
        b->release();
        std::vector<unsigned char> buf(meta->getMessageLength(st));
        const unsigned off = meta->getOffset(st, 0);
        // A length of 0 takes the text as null-terminated, and 3 is the SQL dialect. There is no
        // input message, and the single output column lands in buf.
        attachment()->execute(st, tr.handle(), 0, sql.constData(), 3, nullptr, nullptr, meta, buf.data());
        meta->release();
        ISC_INT64 v;
        // The value is copied out of the buffer at the offset the metadata gives for column 0.
        memcpy(&v, buf.data() + off, sizeof v);
        return qint64(v);
    }); }, QString::fromUtf8(sql));
}

// Runs a statement with no parameters and no result in tr, starting tr if needed. On failure, the
// statement text goes to the log along with the error.
void Database::executeImmediate(const QString &sql, Transaction &tr)
{
    const QByteArray text = sql.toUtf8();
    logged(QStringLiteral("statement"), [&] {
        fb::call([&](ThrowStatusWrapper *st) {
            attachment()->execute(st, tr.handle(), 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        });
    }, sql);
}

} // namespace db
