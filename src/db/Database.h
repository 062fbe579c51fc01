#pragma once
#include "DbError.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
class IMaster;
class IUtil;
} // namespace Firebird

namespace db {

class Database;
class Query;

// One transaction on an attachment: read committed, record version, no wait, write.
// It starts by itself when first used and ends by rollback when the database closes.
class Transaction {
public:
    Transaction(Database &db, QString name);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    const QString &name() const { return m_name; }
    Database &database() const { return m_db; }
    bool isActive() const { return m_handle != nullptr; }

    void start();                 // explicit start (no-op when active)
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();

    // Starts the transaction if needed.
    Firebird::ITransaction *handle();
    // Bumped whenever the transaction really ends; open cursors of an older generation are dead.
    quint64 generation() const { return m_generation; }

private:
    friend class Database;
    void endQuietly();
    Database &m_db;
    QString m_name;
    Firebird::ITransaction *m_handle = nullptr;
    quint64 m_generation = 0;
};

struct ConnectParams {
    QString path;       // local file (embedded engine) or host[/port]:path (server)
    QString user = QStringLiteral("SYSDBA");
    QString password;
    int forcedWrites = -1; // 1 on, 0 off (written to the database by this attachment), -1 as it is
};

// The folder of the embedded engine's lock files for a process that is not root:
// created 0700 when missing; refused when it is not a plain folder of this user
// that nobody else can write (one others may only read is closed to them). Returns the reason for the refusal, empty when the folder is fit.
QString prepareLockFolder(const QString &dir, uint uid);

// One attachment to a database.
class Database {
public:
    explicit Database(QString name = QStringLiteral("Cruorix"));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &name() const { return m_name; }
    void connect(const ConnectParams &params);
    void disconnect();             // rolls back every active transaction
    bool isConnected() const { return m_att != nullptr; }
    const ConnectParams &params() const { return m_params; }

    // Creates a new database (default character set WIN1252, dialect 3, page size 8192)
    // and leaves this object connected to it.
    void create(const ConnectParams &params);

    // Deletes the database this object is connected to (and disconnects).
    void drop();

    // Called now and after every attempt to attach or create, successful or not (the
    // programs put their signal handlers back in place there).
    static void setAfterAttach(void (*hook)());

    // GEN_ID(name, 1): name must be a plain identifier.
    qint64 genId(const QString &generator, Transaction &tr);

    // Runs a statement as it is (no parameters), e.g. DDL.
    void executeImmediate(const QString &sql, Transaction &tr);

    Firebird::IAttachment *attachment() const;

    static bool isRemotePath(const QString &path);
    static Firebird::IMaster *master();
    static Firebird::IUtil *util();

private:
    void attach(const ConnectParams &params, bool create);
    friend class Transaction;
    QString m_name;
    ConnectParams m_params;
    Firebird::IAttachment *m_att = nullptr;
    QList<Transaction *> m_transactions;
};

bool isValidIdentifier(const QString &name);

} // namespace db
