/*
 * Runs SQL through the Firebird interface on one Transaction. parseNamedParams rewrites named
 * :params to positional markers. prepare compiles the text once per transaction generation and
 * handle, and describes the input and output columns into Col records with their buffer offsets.
 * open and exec copy parameter values into the input buffer with writeParam, then open a cursor or
 * execute. fetch decodes each output row with readColumn into the QVariantList that the value
 * accessors read. Each engine call here goes through callLogged, so a failure is logged with the
 * statement text and rethrown as DbError.
 */
#include "Query.h"
#include "FbInternal.h"
#include "Log.h"

#include <QDateTime>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace db {

namespace {
// An engine call on behalf of a statement: a failure is logged with the statement
// (markers, not the values bound to them) and its codes, then passed on.
template <typename F>
auto callLogged(const char *operation, const QString &sql, F &&f)
{
    try {
        // Only DbError is caught, and it is rethrown unchanged after logging, so the caller sees
        // the same error; other exceptions pass through unlogged.
        return fb::call(std::forward<F>(f));
    } catch (const DbError &e) {
        logDbError(operation, e, sql);
        throw;
    }
}
} // namespace

// Copies the text character by character, replacing each :NAME outside quotes and comments with ?
// and recording NAME upper-cased in order. A name used twice therefore appears twice and binds
// twice. Example: where a = :id and b = ':x' -- :y gives where a = ? and b = ':x' -- :y with
// params [ID].
ParsedSql parseNamedParams(const QString &sql)
{
    ParsedSql out;
    out.sql.reserve(sql.size());
    const int n = sql.size();
    auto isStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isPart = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // quoted text or identifier; a doubled quote stays inside
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is skipped as one escaped character. An unterminated quote
                    // runs to the end: j reaches n and mid copies what remains.
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out.sql += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            // Without a newline the comment runs to the last character; otherwise the newline
            // itself is copied with it.
            if (j < 0) j = n - 1;
            out.sql += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            // j is moved onto the slash of the closing pair so that mid copies both closing
            // characters; an unclosed comment takes the rest of the text.
            j = j < 0 ? n - 1 : j + 1;
            out.sql += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isPart(sql[j])) ++j;
            out.params << sql.mid(i + 1, j - i - 1).toUpper();
            out.sql += QLatin1Char('?');
            // i is left on the last name character because the loop's ++i steps past it.
            i = j - 1;
        } else {
            out.sql += c;
        }
    }
    return out;
}

namespace {

// One described column of a message: the raw engine type data needed to read or write its bytes,
// plus the FieldInfo the rest of the program sees. offset and nullOffset are the byte positions of
// the value and of its null indicator within the message buffer.
struct Col {
    FieldInfo info;
    unsigned type = 0;  // engine type without the null bit
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

FieldType mapType(unsigned type, int subType, int scale)
{
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING: return FieldType::Text;
    case SQL_SHORT:
    // A negative scale means a fixed-point number stored as a scaled integer, so it maps to
    // Numeric whatever the storage width.
    case SQL_LONG: return scale < 0 ? FieldType::Numeric : FieldType::Integer;
    case SQL_INT64: return scale < 0 ? FieldType::Numeric : FieldType::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldType::Double;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_TIMESTAMP: return FieldType::Timestamp;
    // Sub-type 1 is mapped to a text blob and read back as a QString; every other sub-type is
    // treated as binary.
    case SQL_BLOB: return subType == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
    case SQL_BOOLEAN: return FieldType::Boolean;
    default: return FieldType::Null;
    }
}

std::vector<Col> describe(ThrowStatusWrapper *st, IMessageMetadata *meta)
{
    std::vector<Col> cols;
    if (!meta)
        return cols;
    const unsigned count = meta->getCount(st);
    cols.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Col &c = cols[i];
        // Clearing the low bit lets mapType, writeParam and readColumn switch on the plain type
        // constant.
        c.type = meta->getType(st, i) & ~1u;
        c.subType = meta->getSubType(st, i);
        c.length = meta->getLength(st, i);
        c.scale = meta->getScale(st, i);
        c.charset = meta->getCharSet(st, i);
        c.offset = meta->getOffset(st, i);
        c.nullOffset = meta->getNullOffset(st, i);
        c.info.name = QString::fromUtf8(meta->getAlias(st, i));
        c.info.origin = QString::fromUtf8(meta->getField(st, i));
        c.info.relation = QString::fromUtf8(meta->getRelation(st, i));
        c.info.type = mapType(c.type, c.subType, c.scale);
        // The engine's scale is negative for decimals, so a column with two decimal places has
        // scale -2 and info.scale 2.
        c.info.scale = -c.scale;
        c.info.nullable = meta->isNullable(st, i);
        const bool multiByte = c.charset == 4 /* UTF8 */;
        // For UTF8 text the byte length is divided by 4, the most bytes one character can take, so
        // a 10-character column reported as 40 bytes gets size 10. Non-text columns get size 0.
        c.info.size = (c.type == SQL_TEXT || c.type == SQL_VARYING) ? int(multiByte ? c.length / 4 : c.length) : 0;
    }
    return cols;
}

double pow10(int n) { return std::pow(10.0, n); }

} // namespace

// Engine handles and buffers of one prepared statement. generation and preparedOn record the
// transaction state the statement and cursor belong to. Once the Transaction's generation moves
// on, isOpen reports false and prepare compiles the text again.
struct Query::Impl {
    IStatement *stmt = nullptr;
    IMessageMetadata *inMeta = nullptr;
    IMessageMetadata *outMeta = nullptr;
    IResultSet *rs = nullptr;
    std::vector<Col> inCols, outCols;
    std::vector<unsigned char> inBuf, outBuf;
    unsigned stmtType = 0;
    quint64 generation = 0;
    QVariantList current;
    ITransaction *preparedOn = nullptr;

    ~Impl() { release(); }
    void closeCursor()
    {
        if (rs) {
            try {
                // If close fails, the cursor is released instead, so the handle is freed either
                // way and no error leaves the destructor.
                fb::call([&](ThrowStatusWrapper *st) { rs->close(st); });
            } catch (const DbError &) {
                rs->release();
            }
            rs = nullptr;
        }
    }
    void release()
    {
        closeCursor();
        if (inMeta) inMeta->release();
        if (outMeta) outMeta->release();
        if (stmt) stmt->release();
        // The pointers are reset so that a later release, such as the one in the destructor, does
        // nothing more.
        inMeta = outMeta = nullptr;
        stmt = nullptr;
        inCols.clear();
        outCols.clear();
    }
};

Query::Query(Transaction &tr, const QString &sql) : m_tr(&tr), d(std::make_unique<Impl>())
{
    if (!sql.isEmpty())
        setSql(sql);
}

Query::~Query() = default;

void Query::setTransaction(Transaction &tr)
{
    close();
    d->release();
    m_tr = &tr;
}

void Query::setSql(const QString &sql)
{
    close();
    d->release();
    m_sql = sql;
    m_parsed = parseNamedParams(sql);
    // keep values of parameters that still exist
    QHash<QString, QVariant> kept;
    for (const QString &p : std::as_const(m_parsed.params))
        if (m_params.contains(p))
            kept.insert(p, m_params.value(p));
    m_params = kept;
}

void Query::setParam(const QString &name, const QVariant &value)
{
    const QString key = name.toUpper();
    // Names are upper-cased on both sides, so setParam("id") fills :Id; a name the statement does
    // not contain throws DbError.
    if (!m_parsed.params.contains(key))
        throw DbError(QStringLiteral("Parameter %1 not found in statement").arg(name));
    m_params.insert(key, value);
}

bool Query::hasParam(const QString &name) const { return m_parsed.params.contains(name.toUpper()); }

QStringList Query::paramNames() const
{
    QStringList out;
    // Duplicates are dropped here, although m_parsed.params keeps one entry per marker.
    for (const QString &p : m_parsed.params)
        if (!out.contains(p))
            out << p;
    return out;
}

void Query::clearParams() { m_params.clear(); }

// A cursor opened under an earlier transaction generation counts as closed.
bool Query::isOpen() const { return d->rs && d->generation == m_tr->generation(); }

void Query::prepare()
{
    Database &db = m_tr->database();
    ITransaction *tra = m_tr->handle();
    // The prepared statement is reused only while both the generation and the transaction handle
    // are unchanged; otherwise the handles are released and the text is compiled again.
    if (d->stmt && d->generation == m_tr->generation() && d->preparedOn == tra)
        return;
    d->release();
    const QByteArray text = m_parsed.sql.toUtf8();
    callLogged("prepare", m_sql, [&](ThrowStatusWrapper *st) {
        // Prepares with dialect 3 and prefetched metadata. The text sent is the rewritten one with
        // ? markers, while m_sql, which keeps the names, is what gets logged.
        d->stmt = db.attachment()->prepare(st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        d->stmtType = d->stmt->getType(st);
        d->inMeta = d->stmt->getInputMetadata(st);
        d->outMeta = d->stmt->getOutputMetadata(st);
        d->inCols = describe(st, d->inMeta);
        d->outCols = describe(st, d->outMeta);
        // Both buffers are zero-filled at the message lengths the engine reports; the Col offsets
        // index into them.
        d->inBuf.assign(d->inMeta->getMessageLength(st), 0);
        d->outBuf.assign(d->outMeta->getMessageLength(st), 0);
    });
    d->generation = m_tr->generation();
    d->preparedOn = tra;
}

namespace {

void writeParam(ThrowStatusWrapper *st, IAttachment *att, ITransaction *tra, const Col &c, unsigned char *buf,
                const QVariant &v, const QString &name)
{
    // The null indicator is -1 for null and 0 otherwise. An invalid QDate, QTime or QDateTime is
    // sent as null, as is an invalid or null variant.
    short *nullInd = reinterpret_cast<short *>(buf + c.nullOffset);
    bool isNull = !v.isValid() || v.isNull();
    if (!isNull) {
        const int t = v.typeId();
        if ((t == QMetaType::QDate && !v.toDate().isValid()) || (t == QMetaType::QTime && !v.toTime().isValid())
            || (t == QMetaType::QDateTime && !v.toDateTime().isValid()))
            isNull = true;
    }
    *nullInd = isNull ? -1 : 0;
    // An SQL_NULL marker only takes the null indicator.
    if (isNull || c.type == SQL_NULL)
        return;
    unsigned char *p = buf + c.offset;
    // For a negative scale the double is scaled and rounded: 12.5 into scale -2 becomes
    // llround(1250.0) = 1250. Otherwise the value is taken as a 64-bit integer.
    auto scaled = [&]() -> qint64 {
        if (c.scale < 0)
            return qint64(std::llround(v.toDouble() * pow10(-c.scale)));
        return v.toLongLong();
    };
    auto dateOf = [&]() {
        // A string is tried in day/month/year form first, then in ISO form.
        if (v.typeId() == QMetaType::QString) {
            QDate d = QDate::fromString(v.toString(), QStringLiteral("dd/MM/yyyy"));
            return d.isValid() ? d : QDate::fromString(v.toString(), Qt::ISODate);
        }
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    };
    auto timeOf = [&]() {
        if (v.typeId() == QMetaType::QString) {
            // A time string is tried as HH:mm first, then in ISO form, which also accepts seconds.
            QTime t = QTime::fromString(v.toString(), QStringLiteral("HH:mm"));
            return t.isValid() ? t : QTime::fromString(v.toString(), Qt::ISODate);
        }
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
    };
    IUtil *u = fb::util();
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        QString s;
        if (v.typeId() == QMetaType::Double)
            s = QString::number(v.toDouble(), 'g', 15);
        else if (v.typeId() == QMetaType::QDate)
            s = v.toDate().toString(Qt::ISODate);
        else
            s = v.toString();
        const QByteArray b = s.toUtf8();
        // The check compares UTF-8 bytes with the buffer's byte length; the message converts that
        // length to characters for UTF8 columns.
        if (unsigned(b.size()) > c.length)
            throw DbError(QStringLiteral("Value for %1 is longer than the column allows (%2 characters)")
                              .arg(name)
                              .arg(c.charset == 4 ? c.length / 4 : c.length),
                          {335544914L});
        // VARYING takes a 2-byte length prefix followed by the bytes. TEXT is space-padded to its
        // full length, and readColumn trims that padding back off.
        if (c.type == SQL_VARYING) {
            const quint16 len = quint16(b.size());
            memcpy(p, &len, 2);
            memcpy(p + 2, b.constData(), b.size());
        } else {
            memset(p, ' ', c.length);
            memcpy(p, b.constData(), b.size());
        }
        break;
    }
    case SQL_SHORT: { const qint16 x = qint16(scaled()); memcpy(p, &x, 2); break; }
    case SQL_LONG: { const qint32 x = qint32(scaled()); memcpy(p, &x, 4); break; }
    case SQL_INT64: { const qint64 x = scaled(); memcpy(p, &x, 8); break; }
    case SQL_FLOAT: { const float x = float(v.toDouble()); memcpy(p, &x, 4); break; }
    case SQL_DOUBLE: { const double x = v.toDouble(); memcpy(p, &x, 8); break; }
    case SQL_BOOLEAN: { *p = v.toBool() ? 1 : 0; break; }
    case SQL_TYPE_DATE: {
        const QDate d = dateOf();
        // A date string that parses in neither form is sent as null rather than failing.
        if (!d.isValid()) { *nullInd = -1; break; }
        const ISC_DATE x = u->encodeDate(d.year(), d.month(), d.day());
        memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_TYPE_TIME: {
        const QTime t = timeOf();
        if (!t.isValid()) { *nullInd = -1; break; }
        // Milliseconds are multiplied by 10 because the engine's time fraction counts tenths of a
        // millisecond; readColumn divides by 10 again.
        const ISC_TIME x = u->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10);
        memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_TIMESTAMP: {
        QDateTime dt = v.toDateTime();
        // A plain QDate becomes midnight of that day.
        if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        if (!dt.isValid()) { *nullInd = -1; break; }
        ISC_TIMESTAMP x;
        x.timestamp_date = u->encodeDate(dt.date().year(), dt.date().month(), dt.date().day());
        x.timestamp_time = u->encodeTime(dt.time().hour(), dt.time().minute(), dt.time().second(), dt.time().msec() * 10);
        memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_BLOB: {
        const QByteArray b = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        ISC_QUAD id;
        IBlob *blob = att->createBlob(st, tra, &id, 0, nullptr);
        // A QByteArray is written as it is and anything else as UTF-8 text, in segments of at most
        // 32000 bytes. The id of the new blob is what goes into the parameter buffer.
        for (qsizetype off = 0; off < b.size(); off += 32000) {
            const unsigned len = unsigned(qMin<qsizetype>(32000, b.size() - off));
            blob->putSegment(st, len, b.constData() + off);
        }
        blob->close(st);
        memcpy(p, &id, sizeof id);
        break;
    }
    default:
        throw DbError(QStringLiteral("Unsupported parameter type for %1").arg(name));
    }
}

QVariant readColumn(ThrowStatusWrapper *st, IAttachment *att, ITransaction *tra, const Col &c, const unsigned char *buf)
{
    // A non-zero null indicator gives an invalid QVariant.
    if (*reinterpret_cast<const short *>(buf + c.nullOffset))
        return QVariant();
    const unsigned char *p = buf + c.offset;
    IUtil *u = fb::util();
    auto text = [&](const char *s, int len) {
        // OCTETS text comes back as bytes; other character sets are decoded as UTF-8.
        return c.charset == 1 /* OCTETS */ ? QVariant(QByteArray(s, len)) : QVariant(QString::fromUtf8(s, len));
    };
    switch (c.type) {
    case SQL_TEXT: {
        int len = int(c.length);
        const char *s = reinterpret_cast<const char *>(p);
        while (len > 0 && s[len - 1] == ' ') --len; // fixed-width text comes back without its padding
        return text(s, len);
    }
    case SQL_VARYING: {
        quint16 len;
        memcpy(&len, p, 2);
        return text(reinterpret_cast<const char *>(p + 2), len);
    }
    // Scaled integers come back as double, so a stored 1250 with scale -2 reads as 12.5. Unscaled
    // SHORT and LONG come back as int, and INT64 as qint64.
    case SQL_SHORT: { qint16 x; memcpy(&x, p, 2); return c.scale < 0 ? QVariant(x / pow10(-c.scale)) : QVariant(int(x)); }
    case SQL_LONG: { qint32 x; memcpy(&x, p, 4); return c.scale < 0 ? QVariant(x / pow10(-c.scale)) : QVariant(int(x)); }
    case SQL_INT64: {
        qint64 x;
        memcpy(&x, p, 8);
        return c.scale < 0 ? QVariant(double(x) / pow10(-c.scale)) : QVariant(x);
    }
    case SQL_FLOAT: { float x; memcpy(&x, p, 4); return double(x); }
    case SQL_DOUBLE: { double x; memcpy(&x, p, 8); return x; }
    case SQL_BOOLEAN: return bool(*p);
    case SQL_TYPE_DATE: {
        ISC_DATE x; memcpy(&x, p, sizeof x);
        unsigned y, m, d; u->decodeDate(x, &y, &m, &d);
        return QDate(int(y), int(m), int(d));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x; memcpy(&x, p, sizeof x);
        unsigned h, mi, s, f; u->decodeTime(x, &h, &mi, &s, &f);
        return QTime(int(h), int(mi), int(s), int(f / 10));
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x; memcpy(&x, p, sizeof x);
        unsigned y, m, d, h, mi, s, f;
        u->decodeDate(x.timestamp_date, &y, &m, &d);
        u->decodeTime(x.timestamp_time, &h, &mi, &s, &f);
        return QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(f / 10)));
    }
    case SQL_BLOB: {
        ISC_QUAD id; memcpy(&id, p, sizeof id);
        IBlob *blob = att->openBlob(st, tra, &id, 0, nullptr);
        QByteArray data;
        char chunk[16384];
        // Reads 16 KiB segments until getSegment returns something other than OK or SEGMENT, which
        // includes the end of the blob.
        for (;;) {
            unsigned got = 0;
            const int r = blob->getSegment(st, sizeof chunk, chunk, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                data.append(chunk, got);
            else
                break;
        }
        blob->close(st);
        return c.subType == 1 ? QVariant(QString::fromUtf8(data)) : QVariant(data);
    }
    default: return QVariant();
    }
}

} // namespace

void Query::open()
{
    close();
    prepare();
    // A statement that is not a select is run through exec. Its output row, if any, becomes the
    // current row, and eof is false only when there is one.
    if (d->stmtType != isc_info_sql_stmt_select && d->stmtType != isc_info_sql_stmt_select_for_upd) {
        exec();
        m_eof = d->current.isEmpty();
        return;
    }
    IAttachment *att = m_tr->database().attachment();
    ITransaction *tra = m_tr->handle();
    callLogged("open", m_sql, [&](ThrowStatusWrapper *st) {
        // Parameters are written in marker order: the i-th input column takes the value of the
        // i-th name in m_parsed.params, so a name used twice fills both markers. A name never set
        // binds an invalid QVariant, which writeParam sends as null.
        for (size_t i = 0; i < d->inCols.size(); ++i)
            writeParam(st, att, tra, d->inCols[i], d->inBuf.data(), m_params.value(m_parsed.params[int(i)]),
                       m_parsed.params[int(i)]);
        d->rs = d->stmt->openCursor(st, tra, d->inMeta, d->inBuf.data(), d->outMeta, 0);
    });
    d->generation = m_tr->generation();
    // The first row is fetched at once, so value() works right after open and next() moves to the
    // second row.
    m_eof = false;
    fetch();
}

void Query::fetch()
{
    // A closed cursor, or one from an ended transaction generation, just reports end of data.
    if (!isOpen()) {
        m_eof = true;
        d->current.clear();
        return;
    }
    IAttachment *att = m_tr->database().attachment();
    ITransaction *tra = m_tr->handle();
    callLogged("fetch", m_sql, [&](ThrowStatusWrapper *st) {
        if (d->rs->fetchNext(st, d->outBuf.data()) == IStatus::RESULT_OK) {
            d->current.clear();
            d->current.reserve(int(d->outCols.size()));
            for (const Col &c : d->outCols)
                d->current << readColumn(st, att, tra, c, d->outBuf.data());
        } else {
            // Any fetch result other than OK is taken as end of data.
            m_eof = true;
            d->current.clear();
        }
    });
}

bool Query::next()
{
    // After end of data, next stays false without touching the engine.
    if (m_eof)
        return false;
    fetch();
    return !m_eof;
}

void Query::close()
{
    // The stale cursor is dropped before closeCursor, so no close is sent for a transaction that
    // has already ended.
    if (d->rs && d->generation != m_tr->generation()) {
        d->rs->release(); // the transaction already ended: the cursor is gone
        d->rs = nullptr;
    }
    d->closeCursor();
    d->current.clear();
    m_eof = true;
}

void Query::exec()
{
    close();
    prepare();
    IAttachment *att = m_tr->database().attachment();
    ITransaction *tra = m_tr->handle();
    const bool hasOutput = !d->outCols.empty();
    callLogged("exec", m_sql, [&](ThrowStatusWrapper *st) {
        for (size_t i = 0; i < d->inCols.size(); ++i)
            writeParam(st, att, tra, d->inCols[i], d->inBuf.data(), m_params.value(m_parsed.params[int(i)]),
                       m_parsed.params[int(i)]);
        // For a select, only the first row is read and the cursor closed; rowsAffected is then 1
        // or 0.
        if (d->stmtType == isc_info_sql_stmt_select || d->stmtType == isc_info_sql_stmt_select_for_upd) {
            // a select run as a statement: read its first row
            IResultSet *rs = d->stmt->openCursor(st, tra, d->inMeta, d->inBuf.data(), d->outMeta, 0);
            d->current.clear();
            if (rs->fetchNext(st, d->outBuf.data()) == IStatus::RESULT_OK)
                for (const Col &c : d->outCols)
                    d->current << readColumn(st, att, tra, c, d->outBuf.data());
            rs->close(st);
            m_rowsAffected = d->current.isEmpty() ? 0 : 1;
            return;
        }
        // Output metadata is passed only when the statement has output columns, such as a
        // procedure call or a RETURNING clause; the returned values become the current row.
        d->stmt->execute(st, tra, d->inMeta, d->inBuf.data(), hasOutput ? d->outMeta : nullptr,
                         hasOutput ? d->outBuf.data() : nullptr);
        m_rowsAffected = qint64(d->stmt->getAffectedRecords(st));
        d->current.clear();
        if (hasOutput)
            for (const Col &c : d->outCols)
                d->current << readColumn(st, att, tra, c, d->outBuf.data());
    });
    // eof is true when nothing came back, so a caller can test eof after exec to see whether a row
    // was returned.
    m_eof = d->current.isEmpty();
}

QString Query::plan()
{
    prepare();
    // Prepares first, so the plan is available without running the statement.
    return callLogged("plan", m_sql, [&](ThrowStatusWrapper *st) { return QString::fromUtf8(d->stmt->getPlan(st, false)).trimmed(); });
}

int Query::fieldCount() const { return int(d->outCols.size()); }

const FieldInfo &Query::field(int i) const { return d->outCols.at(size_t(i)).info; }

int Query::fieldIndex(const QString &name) const
{
    // Matches the alias, ignoring case; when two columns share a name the first one wins.
    for (size_t i = 0; i < d->outCols.size(); ++i)
        if (d->outCols[i].info.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Returns an invalid QVariant for an index past the end, or after end of data, when the current
// row is empty.
QVariant Query::value(int i) const { return d->current.value(i); }

QVariant Query::value(const QString &name) const
{
    const int i = fieldIndex(name);
    // unknownField never returns: it logs, then throws InternalError.
    if (i < 0)
        unknownField(name, m_sql);
    return d->current.value(i);
}

QVariantList Query::row() const { return d->current; }

} // namespace db
