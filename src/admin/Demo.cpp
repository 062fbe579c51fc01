// Synthetic demo data: persons, donations through every stage and outcome,
// stock units in every situation, transfusion records and laboratory results.
//
// The data follow the rules the windows obey: a donation is "L" only when
// collection and the three laboratory steps are "L"; a step that records "ID"
// or "IP" carries STATUS with it; a donor gets a new donation only when his
// latest one allows it; bag and donation numbers grow with the date.
// The same number of persons always gives the same data (fixed seed); dates
// are laid out backwards from today, so the newest donations are still in the
// queues of the sectors.
#include "Demo.h"
#include "AdminDb.h"
#include "core/Senha.h"
#include "db/Query.h"

#include <firebird/Interface.h>

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

using namespace Firebird;

namespace {

// ---------------------------------------------------------------- values

// One column value of a row to insert. Dates are Julian day numbers, times
// seconds of the day.
struct V {
    // The tag decides which field holds the value: i for Int, Date (Julian day), Time (seconds)
    // and the day of a Stamp; d for Dbl and the seconds of a Stamp; s for Str, as UTF-8 bytes.
    enum T : quint8 { Null, Int, Dbl, Str, Date, Time, Stamp } t = Null;
    qint64 i = 0;
    double d = 0;
    QByteArray s;
};

// A default V is Null, which write turns into the null indicator.
V N() { return {}; }
V I(qint64 x) { V v; v.t = V::Int; v.i = x; return v; }
// Zero or a negative number becomes NULL, so a missing key is stored as null instead of key 0.
// Ix(0) is NULL; Ix(26) is 26.
V Ix(qint64 x) { return x > 0 ? I(x) : N(); } // key or nothing
V D(double x) { V v; v.t = V::Dbl; v.d = x; return v; }
V S(const QString &x) { V v; v.t = V::Str; v.s = x.toUtf8(); return v; }
V S(const char *x) { V v; v.t = V::Str; v.s = QByteArray(x); return v; }
V Dt(qint64 jd) { V v; v.t = V::Date; v.i = jd; return v; }
// Same as Ix for dates: day 0 means no date and is stored as null.
V Dtx(qint64 jd) { return jd > 0 ? Dt(jd) : N(); }
// Wraps into 0..86399, so sums that cross midnight still give a valid time. Tm(90000) gives 3600
// and Tm(-300) gives 86100.
V Tm(int secs) { V v; v.t = V::Time; v.i = ((secs % 86400) + 86400) % 86400; return v; }
// The seconds may exceed one day; write carries the whole days into the date.
V Ts(qint64 jd, int secs) { V v; v.t = V::Stamp; v.i = jd; v.d = secs; return v; }

constexpr qint64 kMjdOffset = 2400001; // Julian day of 17/11/1858, day 0 of the engine

// Formats a Julian day as dd/MM/yyyy, used for campaign names and questionnaire answers.
QString dataTexto(qint64 jd) { return QDate::fromJulianDay(jd).toString(QStringLiteral("dd/MM/yyyy")); }

// ---------------------------------------------------------------- engine access

struct Status {
    // ThrowStatusWrapper makes every engine call that fails throw FbException. The destructor
    // disposes of the status even when an exception leaves the scope.
    ThrowStatusWrapper st;
    Status() : st(fb_get_master_interface()->getStatus()) {}
    ~Status() { st.dispose(); }
};

// Turns the engine's status vector into text; the message is cut at the size of the buffer.
std::runtime_error engineError(const FbException &e)
{
    char buf[1024];
    fb_get_master_interface()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    return std::runtime_error(buf);
}

// Counts rows and commits every so often, so no transaction grows unbounded.
class Loader {
public:
    // Holds references only, so the database and the transaction must outlive the loader.
    Loader(db::Database &database, db::Transaction &tr) : m_db(database), m_tr(tr) {}
    db::Database &database() { return m_db; }
    db::Transaction &transaction() { return m_tr; }
    // Called once after each inserted row.
    void counted()
    {
        // Checks for an interruption when the count before this row is a multiple of 1024: rows 0,
        // 1024, 2048 and so on.
        if ((m_total & 1023) == 0)
            verificaInterrupcao(); // between batches: a signal stops the load here
        if (++m_pending >= 20000) {
            // Commit retaining makes the work durable but keeps the transaction context, so the
            // statements prepared in it stay usable.
            m_tr.commitRetaining();
            m_pending = 0;
        }
        ++m_total;
    }
    qint64 total() const { return m_total; }

private:
    db::Database &m_db;
    db::Transaction &m_tr;
    int m_pending = 0;
    qint64 m_total = 0;
};

// A prepared INSERT of fixed columns, fed row by row straight into the engine's
// message buffer (no per-row parsing or lookups).
class Insert {
public:
    // Builds the statement text once. For table "CAMPANHA" and columns {CONTROLE, DESCRICAO} it
    // gives "INSERT INTO CAMPANHA (CONTROLE, DESCRICAO) VALUES (?, ?)".
    Insert(Loader &loader, const char *table, const QStringList &columns)
        : m_loader(loader), m_table(QString::fromLatin1(table)), m_count(int(columns.size()))
    {
        QStringList marks;
        for (int i = 0; i < m_count; ++i)
            marks << QStringLiteral("?");
        m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(m_table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                    .toUtf8();
        m_columns = columns;
    }
    // Releases the engine interfaces, if the statement was ever prepared. fecharInserts destroys
    // every Insert this way before the indexes are rebuilt.
    ~Insert()
    {
        if (m_meta)
            m_meta->release();
        if (m_stmt)
            m_stmt->release();
    }
    // Copies are forbidden because two copies would release the same interfaces twice.
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    // Values are matched to columns by position only, and their count must equal the column count.
    void row(const std::vector<V> &values)
    {
        if (int(values.size()) != m_count)
            throw std::logic_error("demo: número errado de valores para " + m_table.toStdString());
        Status s;
        try {
            ITransaction *tra = m_loader.transaction().handle();
            // The statement is prepared on the first row, in the transaction that is current then.
            // Its input metadata gives the layout of the message buffer, which starts zeroed.
            if (!m_stmt) {
                // Prepared with SQL dialect 3.
                m_stmt = m_loader.database().attachment()->prepare(&s.st, tra, 0, m_sql.constData(), 3, 0);
                m_meta = m_stmt->getInputMetadata(&s.st);
                m_buf.assign(m_meta->getMessageLength(&s.st), 0);
                m_cols.resize(m_count);
                for (int i = 0; i < m_count; ++i) {
                    Col &c = m_cols[i];
                    // Clearing the low bit removes the engine's nullable flag from the type code,
                    // so nullable and non-nullable columns take the same branch in write.
                    c.type = m_meta->getType(&s.st, unsigned(i)) & ~1u;
                    c.length = m_meta->getLength(&s.st, unsigned(i));
                    c.scale = m_meta->getScale(&s.st, unsigned(i));
                    c.offset = m_meta->getOffset(&s.st, unsigned(i));
                    c.nullOffset = m_meta->getNullOffset(&s.st, unsigned(i));
                }
            }
            // Every column is rewritten for each row, null indicator included, so nothing from the
            // previous row is carried over.
            for (int i = 0; i < m_count; ++i)
                write(m_cols[i], values[i], i);
            m_stmt->execute(&s.st, tra, m_meta, m_buf.data(), nullptr, nullptr);
        } catch (const FbException &e) {
            // The engine error is rethrown as a runtime_error with the table name in front.
            throw std::runtime_error(m_table.toStdString() + ": " + engineError(e).what());
        }
        // A row is counted only after it has executed without error.
        m_loader.counted();
    }

private:
    struct Col {
        unsigned type = 0, length = 0, offset = 0, nullOffset = 0;
        int scale = 0;
    };

    // Converts one value into the engine's binary form at the column's offset in the message
    // buffer.
    void write(const Col &c, const V &v, int index)
    {
        unsigned char *p = m_buf.data() + c.offset;
        short *nullInd = reinterpret_cast<short *>(m_buf.data() + c.nullOffset);
        *nullInd = v.t == V::Null ? -1 : 0;
        if (v.t == V::Null)
            return;
        switch (c.type) {
        case SQL_VARYING:
        case SQL_TEXT: {
            // An Int given for a text column is written as decimal text, so I(7) into a CHAR
            // column becomes "7".
            QByteArray b = v.s;
            if (v.t == V::Int)
                b = QByteArray::number(v.i);
            // Both sides are compared in bytes, and b holds UTF-8, so an accented letter uses two
            // of the column's bytes.
            if (unsigned(b.size()) > c.length)
                throw std::runtime_error(QStringLiteral("%1.%2: valor longo demais").arg(m_table, m_columns[index]).toStdString());
            // A VARYING value is a two-byte length followed by the bytes. A CHAR value is padded
            // with spaces to its full declared width.
            if (c.type == SQL_VARYING) {
                const quint16 len = quint16(b.size());
                memcpy(p, &len, 2);
                memcpy(p + 2, b.constData(), size_t(b.size()));
            } else {
                memset(p, ' ', c.length);
                memcpy(p, b.constData(), size_t(b.size()));
            }
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            // A negative scale means a scaled integer. A double is multiplied by ten to the power
            // of -scale and rounded; an Int is multiplied by that power exactly. With scale -2,
            // D(1.5) becomes 150 and I(5) becomes 500.
            qint64 x = v.t == V::Dbl ? qint64(std::llround(v.d * std::pow(10.0, -c.scale))) : v.i;
            if (c.scale < 0 && v.t == V::Int)
                x = v.i * qint64(std::llround(std::pow(10.0, -c.scale)));
            // The value is narrowed to the column's width: 2, 4 or 8 bytes.
            if (c.type == SQL_SHORT) { const qint16 y = qint16(x); memcpy(p, &y, 2); }
            else if (c.type == SQL_LONG) { const qint32 y = qint32(x); memcpy(p, &y, 4); }
            else memcpy(p, &x, 8);
            break;
        }
        case SQL_DOUBLE: {
            const double x = v.t == V::Dbl ? v.d : double(v.i);
            memcpy(p, &x, 8);
            break;
        }
        case SQL_FLOAT: {
            const float x = float(v.t == V::Dbl ? v.d : double(v.i));
            memcpy(p, &x, 4);
            break;
        }
        case SQL_TYPE_DATE: {
            // Converts the Julian day into the engine's day number by subtracting kMjdOffset.
            const ISC_DATE x = ISC_DATE(v.i - kMjdOffset);
            memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_TIME: {
            // Engine times count ten-thousandths of a second, so 3600 seconds becomes 36,000,000.
            const ISC_TIME x = ISC_TIME(v.i * 10000);
            memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x;
            qint64 jd = v.i;
            qint64 secs = qint64(v.d);
            // Whole days in the seconds move to the date. Ts(jd, 90000) is stored as day jd+1 at
            // 3600 seconds.
            jd += secs / 86400;
            secs %= 86400;
            x.timestamp_date = ISC_DATE(jd - kMjdOffset);
            x.timestamp_time = ISC_TIME(secs * 10000);
            memcpy(p, &x, sizeof x);
            break;
        }
        // Any other column type stops the load and names the table and the column.
        default:
            throw std::runtime_error(QStringLiteral("%1.%2: tipo de coluna não suportado").arg(m_table, m_columns[index]).toStdString());
        }
    }

    Loader &m_loader;
    QString m_table;
    QStringList m_columns;
    int m_count;
    QByteArray m_sql;
    // Stays null until the first row prepares the statement.
    IStatement *m_stmt = nullptr;
    IMessageMetadata *m_meta = nullptr;
    std::vector<unsigned char> m_buf;
    std::vector<Col> m_cols;
};

// Forced writes off while loading (the engine then leaves page writes to the
// operating system), back on at the end. Only for a local file; any failure
// just leaves the mode as it was.
// Changes a database property through the service manager: forced writes
// off while loading (the engine then leaves page writes to the operating
// system), a larger page cache for the loading attachment. Only for a local
// file; a failure leaves the property as it was.
bool setDatabaseProperty(const QString &path, unsigned char tag, int value, bool asByte)
{
    // A remote path is never changed; the false return tells the caller nothing was set.
    if (db::Database::isRemotePath(path))
        return false;
    IMaster *master = fb_get_master_interface();
    IUtil *util = master->getUtilInterface();
    Status s;
    IProvider *prov = master->getDispatcher();
    IService *svc = nullptr;
    bool ok = false;
    try {
        IXpbBuilder *spb = util->getXpbBuilder(&s.st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        // Attaches to the local service manager, giving only the user name.
        spb->insertString(&s.st, isc_spb_user_name, "SYSDBA");
        svc = prov->attachServiceManager(&s.st, "service_mgr", spb->getBufferLength(&s.st), spb->getBuffer(&s.st));
        spb->dispose();
        IXpbBuilder *start = util->getXpbBuilder(&s.st, IXpbBuilder::SPB_START, nullptr, 0);
        start->insertTag(&s.st, isc_action_svc_properties);
        start->insertString(&s.st, isc_spb_dbname, path.toLocal8Bit().constData());
        // The write mode is sent as one byte, the page-buffer count as an integer.
        if (asByte) {
            const unsigned char b = static_cast<unsigned char>(value);
            start->insertBytes(&s.st, tag, &b, 1);
        } else {
            start->insertInt(&s.st, tag, value);
        }
        svc->start(&s.st, start->getBufferLength(&s.st), start->getBuffer(&s.st));
        start->dispose();
        // the property is set once the service reports no more output
        const unsigned char items[] = {isc_info_svc_line};
        unsigned char out[1024];
        for (int i = 0; i < 100; ++i) {
            svc->query(&s.st, 0, nullptr, sizeof items, items, sizeof out, out);
            if (out[0] == isc_info_svc_line && out[1] == 0 && out[2] == 0)
                break;
        }
        svc->detach(&s.st);
        svc = nullptr;
        ok = true;
    } catch (const FbException &) {
        if (svc)
            svc->release();
    }
    // The provider is released on both the success and the failure path.
    prov->release();
    return ok;
}

void setForcedWrites(const QString &path, bool on)
{
    // On selects synchronous writes and off selects asynchronous ones; the result is ignored.
    setDatabaseProperty(path, isc_spb_prp_write_mode, on ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async, true);
}

// The foreign keys of the database as statements that drop and re-create
// them. Loading without them and adding them back afterwards checks every
// reference once, in bulk, instead of one row at a time (about twice as fast
// for a large demo).
struct ChaveEstrangeira {
    // drop removes one key and add re-creates it with the same columns and rules.
    QString drop, add;
};

std::vector<ChaveEstrangeira> chavesEstrangeiras(db::Transaction &tr)
{
    // Returns the columns of an index in their stored position order.
    auto colunas = [&](const QString &indice) {
        db::Query q(tr, QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS "
                                       "WHERE RDB$INDEX_NAME = :xIndice ORDER BY RDB$FIELD_POSITION"));
        q.setParam(QStringLiteral("xIndice"), indice);
        QStringList out;
        for (q.open(); !q.eof(); q.next())
            out << q.value(0).toString();
        return out;
    };
    // Every name must pass isValidIdentifier and the list must not be empty, because the names are
    // pasted straight into DDL text.
    auto valido = [](const QStringList &names) {
        for (const QString &n : names)
            if (!db::isValidIdentifier(n))
                return false;
        return !names.isEmpty();
    };
    std::vector<ChaveEstrangeira> out;
    db::Query q(tr, QStringLiteral(
        "SELECT TRIM(C.RDB$CONSTRAINT_NAME), TRIM(C.RDB$RELATION_NAME), TRIM(C.RDB$INDEX_NAME), "
        "TRIM(U.RDB$RELATION_NAME), TRIM(U.RDB$INDEX_NAME), TRIM(R.RDB$DELETE_RULE), TRIM(R.RDB$UPDATE_RULE) "
        "FROM RDB$RELATION_CONSTRAINTS C "
        "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
        "JOIN RDB$RELATION_CONSTRAINTS U ON U.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
        "WHERE C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
    struct Linha { QString nome, tabela, indice, tabelaRef, indiceRef, delRule, updRule; };
    std::vector<Linha> linhas;
    // All key rows are read first and the query is closed before colunas runs its own queries on
    // the same transaction.
    for (q.open(); !q.eof(); q.next())
        linhas.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString(), q.value(5).toString(), q.value(6).toString()});
    q.close();
    // Only these rules are written out; any other rule is left off, so the re-created key gets the
    // default.
    const QStringList regras = {QStringLiteral("CASCADE"), QStringLiteral("SET NULL"), QStringLiteral("SET DEFAULT")};
    for (const Linha &l : linhas) {
        const QStringList cols = colunas(l.indice), refs = colunas(l.indiceRef);
        // An unexpected name stops the load instead of being used to build a statement.
        if (!valido({l.nome, l.tabela, l.tabelaRef}) || !valido(cols) || !valido(refs))
            throw std::runtime_error("chave estrangeira inesperada " + l.nome.toStdString());
        QString add = QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4 (%5)")
                          .arg(l.tabela, l.nome, cols.join(QStringLiteral(", ")), l.tabelaRef,
                               refs.join(QStringLiteral(", ")));
        if (regras.contains(l.delRule))
            add += QStringLiteral(" ON DELETE ") + l.delRule;
        if (regras.contains(l.updRule))
            add += QStringLiteral(" ON UPDATE ") + l.updRule;
        out.push_back({QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(l.tabela, l.nome), add});
    }
    return out;
}

// ---------------------------------------------------------------- random choices

class Rng {
public:
    // Seeded once, so the same calls in the same order always give the same values.
    explicit Rng(quint64 seed) : m_g(seed) {}
    int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_g); }
    double real() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_g); }
    double real(double a, double b) { return std::uniform_real_distribution<double>(a, b)(m_g); }
    // True with probability p: for example, chance(0.3) is true for draws below 0.3.
    bool chance(double p) { return real() < p; }
    template <typename T, size_t n>
    const T &pick(const T (&list)[n]) { return list[size_t(between(0, int(n) - 1))]; }
    // index by weights
    template <size_t n>
    int weighted(const std::array<double, n> &w)
    {
        // Walks the weights, subtracting each one until the draw falls inside. With weights {36,
        // 34, 8, ...}, which total 100, a draw of 50 passes the first weight (50 ≥ 36), leaves 14
        // < 34 and returns 1.
        double total = 0;
        for (double x : w) total += x;
        double r = real() * total;
        for (size_t i = 0; i < n; ++i) {
            if (r < w[i])
                return int(i);
            r -= w[i];
        }
        // Returns the last index if rounding lets the draw reach the total.
        return int(n) - 1;
    }

private:
    std::mt19937_64 m_g;
};

const char *const kNomesFem[] = {"MARIA", "ANA", "FRANCISCA", "ANTÔNIA", "ADRIANA", "JULIANA", "MÁRCIA", "FERNANDA",
    "PATRÍCIA", "ALINE", "SANDRA", "CAMILA", "AMANDA", "BRUNA", "JÉSSICA", "LETÍCIA", "JÚLIA", "LUCIANA",
    "VANESSA", "MARIANA", "GABRIELA", "VERA", "VITÓRIA", "LARISSA", "CLÁUDIA", "BEATRIZ", "RITA", "LUANA",
    "SÔNIA", "RENATA", "ELIANE", "JOSEFA", "SIMONE", "NATÁLIA", "CRISTIANE", "CARLA", "DÉBORA", "ROSÂNGELA",
    "JAQUELINE", "ROSA", "DANIELA", "ALESSANDRA", "CONCEIÇÃO", "TATIANA", "RAIMUNDA", "LÚCIA", "IVONE", "GRAÇA"};
const char *const kNomesMasc[] = {"JOSÉ", "JOÃO", "ANTÔNIO", "FRANCISCO", "CARLOS", "PAULO", "PEDRO", "LUCAS",
    "LUIZ", "MARCOS", "LUÍS", "GABRIEL", "RAFAEL", "DANIEL", "MARCELO", "BRUNO", "EDUARDO", "FELIPE",
    "RAIMUNDO", "RODRIGO", "MANOEL", "MATEUS", "ANDRÉ", "FERNANDO", "FÁBIO", "LEONARDO", "GUSTAVO",
    "GUILHERME", "LEANDRO", "TIAGO", "ANDERSON", "RICARDO", "MÁRCIO", "JORGE", "SEBASTIÃO", "ALEXANDRE",
    "ROBERTO", "EDSON", "DIEGO", "VÍTOR", "SÉRGIO", "CLÁUDIO", "GERALDO", "ADRIANO", "LUCIANO", "JÚLIO"};
const char *const kSobrenomes[] = {"SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES",
    "PEREIRA", "LIMA", "GOMES", "COSTA", "RIBEIRO", "MARTINS", "CARVALHO", "ALMEIDA", "LOPES", "SOARES",
    "FERNANDES", "VIEIRA", "BARBOSA", "ROCHA", "DIAS", "NASCIMENTO", "ANDRADE", "MOREIRA", "NUNES", "MARQUES",
    "MACHADO", "MENDES", "FREITAS", "CARDOSO", "RAMOS", "GONÇALVES", "SANTANA", "TEIXEIRA", "ARAÚJO", "PINTO",
    "CAVALCANTE", "BATISTA", "CASTRO", "REIS", "MATOS", "BORGES", "AZEVEDO", "MONTEIRO", "BISPO", "JESUS",
    "BRITO", "PASSOS", "QUEIROZ"};
const char *const kParticulas[] = {"DA", "DOS", "DE"};
const char *const kLogradouros[] = {"RUA DAS FLORES", "AVENIDA SETE DE SETEMBRO", "AVENIDA GETÚLIO VARGAS",
    "RUA BARÃO DO RIO BRANCO", "RUA JOSÉ DE ALENCAR", "RUA DAS MANGUEIRAS", "RUA DO COMÉRCIO",
    "TRAVESSA SÃO JOÃO", "RUA CASTRO ALVES", "AVENIDA RUI BARBOSA", "RUA DOIS DE JULHO", "RUA DA PAZ"};
const char *const kBairros[] = {"CENTRO", "SÃO JOSÉ", "JARDIM PRIMAVERA", "CANDEAL", "ALTO DA BOA VISTA",
    "VILA NOVA", "CONCEIÇÃO", "SANTA CRUZ", "PARQUE DAS PALMEIRAS", "BOA ESPERANÇA"};
const char *const kEscolaridade[] = {"Analfabeto", "1o Grau Incompleto", "1o Grau Completo", "2o Grau Incompleto",
    "2o Grau Completo", "Nivel Superior"};
const char *const kCid[] = {"D64.9", "D62", "C92.0", "O72.1", "K92.2", "D69.6", "N18.5", "S36.1", "D61.9", "C90.0"};

// CPF with its check digits, laid out 999.999.999-99.
QString cpfDe(qint64 base9)
{
    int d[11];
    // All nine digits are filled from the right, so a small base gets leading zeros.
    for (int i = 8; i >= 0; --i) { d[i] = int(base9 % 10); base9 /= 10; }
    int s = 0;
    for (int i = 0; i < 9; ++i) s += d[i] * (10 - i);
    int r = s % 11;
    // First check digit. For base 12345678 the digits are 0,1,2,3,4,5,6,7,8, the weighted sum is
    // 156 and 156 % 11 = 2, so the digit is 9.
    d[9] = r < 2 ? 0 : 11 - r;
    s = 0;
    for (int i = 0; i < 9; ++i) s += d[i] * (11 - i);
    s += 2 * d[9];
    r = s % 11;
    // Second check digit. The same base gives 192 + 2·9 = 210 and 210 % 11 = 1, which is below 2,
    // so the digit is 0 and the text is "012.345.678-90".
    d[10] = r < 2 ? 0 : 11 - r;
    QString t;
    for (int i = 0; i < 11; ++i) {
        t += QChar(u'0' + d[i]);
        if (i == 2 || i == 5) t += QLatin1Char('.');
        if (i == 8) t += QLatin1Char('-');
    }
    return t;
}

// ---------------------------------------------------------------- the generator

// Days of validity added to the base date, by product (1-6).
constexpr int kValidadeDias[] = {0, 34, 34, 5, 364, 1825, 365};
// Reasons (TabelaRejeicao) the demo uses
constexpr int kTriP[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 17, 18};
// kTriP is drawn for screening IP and kTriD for screening ID. kColI is drawn for collection
// incidents and kColP for collection IP.
constexpr int kTriD[] = {19, 20, 21, 22, 23, 24, 25};
constexpr int kColI[] = {40, 41, 42, 45, 46, 47, 48};
constexpr int kColP[] = {43, 49, 50};
// The discard reasons that gerarUnidades, vencida and destino write into MOTIVODESCARTE.
constexpr int kDescValidade = 100, kDescSorologia = 101, kDescAnticorpo = 150, kDescCrio = 153,
              kDescAutoExclusao = 154, kDescHcv = 156, kDescHiv = 157,
              kDescHemoglobinaS = 111;
// In-house measured exams and nucleic-acid tests, with the cut-off their
// day's value is drawn around. 3 is the titre exam, 12-14 the NAT exams.
constexpr int kExames[] = {1, 3, 6, 8, 9, 10, 11, 12, 13, 14};
constexpr int kNumExames = int(std::size(kExames));
// Aligned with kExames by index: kCutOff[3] = 0.080 is the cut-off of exam 8.
constexpr double kCutOff[] = {0.250, 1.000, 0.300, 0.080, 0.350, 1.000, 0.200, 1.000, 1.000, 1.000};
// Result lines are kept for the donations of the last days only, which bounds
// the size of a large demo database.
constexpr int kDiasComLinhas = 400;

// Normal donations draw their outcome by chance. Every other value forces one outcome on the
// donation it is handed to.
enum class Roteiro {
    Normal,
    // kept once each among the older donations, so every outcome is present
    TriagemIP, TriagemID, ColetaIP, ColetaID, ColetaIntercorrencia, ColetaSemBolsa, Aferese, Autologa,
    AutoExclusao, Anticorpo, SolubilidadeSS, SorologiaID, SegundaAmostraL, SegundaAmostraHIV,
    // kept once each among the recent donations
    SolubilidadeAguardando, SegundaAmostraPendente,
};

// The in-memory state of one generated person, used to decide who may donate on a given day and
// what the next donation may be.
struct Pessoa {
    qint32 nascimento = 0; // Julian day
    qint32 proxima = 0;    // first day a new donation is allowed
    quint16 doacoes = 0;
    qint32 ultima = 0;     // day of the latest donation
    quint8 grupo = 0, rh = 0;
    // Set when a donation ends with STATUS ID; escolherDoador never picks a blocked donor again.
    bool masculino = false, doador = false, paciente = false, bloqueado = false;
};

struct Linha {        // a transfusion line of a unit
    int registro = 0;
    const char *situacao = "";
    qint64 dia = 0;
};

// destino is the receiving network unit, or 0 for an outside agency.
struct Movimento {    // a transfer of a unit
    qint64 dia = 0;
    int agencia = 0;
    const char *tipo = "";
    int destino = 0;
};

// A stock unit built in memory. It is followed to today by destino, usar, emEstoque or vencida,
// then written by gravarUnidade together with its lines and movements. unidade is the network unit
// that holds it; a zero day or key is stored as null.
struct Unidade {
    int cod = 0, doacao = 0, produto = 0, seq = 1;
    qint64 lanc = 0;       // day entered
    int hora = 0;
    qint64 validade = 0;   // day of expiry (at 23:59)
    double peso = 0, volume = 0;
    int cacapa = 0;
    const char *extrator = nullptr;
    const char *situacao = "Pendente";
    const char *sistema = nullptr;
    int liberacao = 0, liberacao2 = 0;
    qint64 dataLib = 0, dtBaixa = 0;
    int motivo = 0;
    qint64 autoclave = 0;
    int transfusao = 0;
    int unidade = 1;
    int equipamento = 0;
    qint64 entrada = 0, saida = 0;
    int grupo = 0, rh = 0;
    std::vector<Linha> linhas;
    std::vector<Movimento> movimentos;
};

// The CODUSUARIO of each staff user. criarUsuarios fills them before any row that names an
// operator is written.
struct Operadores {
    int recepcao = 0, triagem = 0, coleta = 0, imuno = 0, fraciona = 0, sorologia = 0, estoque = 0;
    int transf1 = 0, transf2 = 0;
};

class Gerador {
public:
    // Members are built in declaration order, so m_tr exists before m_load takes a reference to
    // it.
    Gerador(db::Database &database, int persons, Progresso progresso, QString senhaColeta)
        : m_db(database), m_tr(database, QStringLiteral("demo")), m_load(database, m_tr), m_rng(20240611u),
          m_n(persons), m_progresso(std::move(progresso)), m_senhaColeta(std::move(senhaColeta))
    {
    }
    void run();

private:
    // Progress is reported only when a callback was given.
    void avisar(const char *fase, qint64 feito, qint64 total)
    {
        if (m_progresso)
            m_progresso(QString::fromUtf8(fase), feito, total);
    }
    void lerSequencias();
    void gravarSequencias();
    void criarUsuarios();
    void prepararInserts();
    void fecharInserts();
    void gerarPessoas();
    void gerarCutOffs();
    void gerarDia(qint64 dia, int quantas, bool campanha);
    int escolherDoador(qint64 dia);
    Roteiro roteiro(int idade);
    void gerarDoacao(int pessoa, qint64 dia, int campanha, int ordemNoDia);
    void gerarUnidades(int doacao, int pessoa, int kind, qint64 dataColeta, qint64 dataFrac, qint64 liberacao,
                       bool autoExcl, bool anticorpo, int motivoDescarte, qint64 dataDescarte, bool todosComponentes);
    void destino(Unidade &u, int pessoa, int kind);
    void usar(Unidade &u, qint64 dia);
    void emEstoque(Unidade &u, qint64 desde);
    void vencida(Unidade &u);
    int registro(qint64 dia, int grupo, int rh, int unidade, bool pendente, int paciente = -1);
    int pacienteCompativel(int grupo, int rh);
    void gravarUnidade(const Unidade &u);
    // m_cutoffs is a flat table with one row per day and kNumExames columns. For day m_inicio+2
    // and e=3 the index is 2·10+3 = 23.
    double cutOff(qint64 dia, int e) const { return m_cutoffs[size_t((dia - m_inicio) * kNumExames + e)]; }

    db::Database &m_db;
    db::Transaction m_tr;
    Loader m_load;
    Rng m_rng;
    int m_n;
    Progresso m_progresso;
    QString m_senhaColeta;
    qint64 m_doacoes = 0; // donations written so far
    // Today is fixed when the generator is built, so a run that passes midnight keeps one "today".
    qint64 m_hoje = QDate::currentDate().toJulianDay();
    qint64 m_inicio = 0;
    Operadores m_op;

    std::vector<Pessoa> m_pessoas;
    qint64 m_primeiraPessoa = 0;              // key of m_pessoas[0]
    std::vector<int> m_doadores;
    std::vector<int> m_pacientes[4][2];       // by group and Rh
    std::vector<int> m_todosPacientes;
    std::vector<double> m_cutoffs;
    std::vector<Roteiro> m_antigos, m_recentes; // outcomes still to show
    QHash<qint64, int> m_registroDoDia;        // day, group and Rh -> shared record
    // m_cadeiras caps the seated donors at two for the whole run. m_reservas cycles the
    // reservation kinds, and m_disponiveis marks every 40th unreleased unit as "Disponivel".
    int m_cadeiras = 0, m_reservas = 0, m_disponiveis = 0;

    // The last key used for each generator: read at the start, advanced in memory with ++ for
    // every row, and written back at the end.
    qint64 m_campanha = 0, m_bolsa = 0, m_estoque = 0, m_sorologia = 0, m_intercorrencia = 0, m_cutoff = 0,
           m_transfusao = 0, m_transprod = 0, m_transf = 0, m_solicitacao = 0;

    std::unique_ptr<Insert> m_insPessoa, m_insDoacao, m_insCampanha, m_insEstoque, m_insResposta, m_insCutoff,
        m_insInterc, m_insTransfusao, m_insTransProd, m_insTransf, m_insSolic, m_insQuest;
};

// GEN_ID with step 0 reads the current value without advancing it. Since keys are taken as
// ++counter, the first demo key is the current value plus 1. Must run before any row is written.
void Gerador::lerSequencias()
{
    auto atual = [&](const char *g) {
        db::Query q(m_tr, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(g)));
        q.open();
        return q.value(0).toLongLong();
    };
    m_campanha = atual("CAMPANHA");
    m_bolsa = atual("NBOLSA");
    m_estoque = atual("CODESTOQUE");
    m_sorologia = atual("CODSOROLOGIARESPOSTA");
    m_intercorrencia = atual("ID_INTERCORRENCIA");
    m_cutoff = atual("CODCUTOFF");
    m_transfusao = atual("TRANSFUSOES");
    m_transprod = atual("CODTRANSPROD");
    m_transf = atual("CODTRANSF");
    m_solicitacao = atual("CODSOLICITACAO");
}

// Moves each generator to the last key used, so rows the application adds later continue after the
// demo's keys.
void Gerador::gravarSequencias()
{
    const std::pair<const char *, qint64> seqs[] = {{"CAMPANHA", m_campanha}, {"NBOLSA", m_bolsa},
        {"CODESTOQUE", m_estoque}, {"CODSOROLOGIARESPOSTA", m_sorologia}, {"ID_INTERCORRENCIA", m_intercorrencia},
        {"CODCUTOFF", m_cutoff}, {"TRANSFUSOES", m_transfusao}, {"CODTRANSPROD", m_transprod},
        {"CODTRANSF", m_transf}, {"CODSOLICITACAO", m_solicitacao}};
    for (const auto &[name, value] : seqs)
        m_db.executeImmediate(QStringLiteral("SET GENERATOR %1 TO %2").arg(QLatin1String(name)).arg(value), m_tr);
}

// Staff of the sectors, the operators of the steps. They have no password and
// cannot log in until the administrator gives them one; only the collection user
// gets the one given, so that a donor can be seated in the demo.
void Gerador::criarUsuarios()
{
    struct U { const char *nome, *setor, *coleta; int *alvo; };
    const U lista[] = {{"RECEPCAO.DEMO", "Recepção", "N", &m_op.recepcao},
        {"TRIAGEM.DEMO", "Triagem", "N", &m_op.triagem}, {kUsuarioColetaDemo, "Coleta", "S", &m_op.coleta},
        {"IMUNO.DEMO", "Imunohematologia", "N", &m_op.imuno}, {"FRACIONA.DEMO", "Fracionamento", "N", &m_op.fraciona},
        {"SOROLOGIA.DEMO", "Sorologia", "N", &m_op.sorologia}, {"ESTOQUE.DEMO", "Outros", "N", &m_op.estoque},
        {"TRANSFUSAO1.DEMO", "Transfusional", "N", &m_op.transf1},
        {"TRANSFUSAO2.DEMO", "Transfusional", "N", &m_op.transf2}};
    for (const U &u : lista) {
        // A user that already exists is reused, so a second run adds no duplicate users.
        db::Query find(m_tr, QStringLiteral("SELECT CODUSUARIO FROM USUARIOS WHERE USUARIO = :xUsuario"));
        find.setParam(QStringLiteral("xUsuario"), QString::fromUtf8(u.nome));
        find.open();
        if (!find.eof()) {
            *u.alvo = find.value(0).toInt();
            continue;
        }
        // User keys come straight from the generator, not from the in-memory counters.
        const int cod = int(m_db.genId(QStringLiteral("CODUSUARIO"), m_tr));
        // Only the collection user gets a password, and only when a non-empty one was given; every
        // other SENHA is null.
        const bool comSenha = u.alvo == &m_op.coleta && !m_senhaColeta.isEmpty();
        db::Query q(m_tr, QStringLiteral("INSERT INTO USUARIOS (CODUSUARIO, USUARIO, SENHA, SETOR, ADMINISTRADOR, COLETA) "
                                         "VALUES (:xCod, :xUsuario, :xSenha, :xSetor, 0, :xColeta)"));
        q.setParam(QStringLiteral("xCod"), cod);
        q.setParam(QStringLiteral("xSenha"), comSenha ? QVariant(hashSenha(m_senhaColeta)) : QVariant());
        q.setParam(QStringLiteral("xUsuario"), QString::fromUtf8(u.nome));
        q.setParam(QStringLiteral("xSetor"), QString::fromUtf8(u.setor));
        q.setParam(QStringLiteral("xColeta"), QString::fromUtf8(u.coleta));
        q.exec();
        *u.alvo = cod;
    }
}

// Each list fixes the order of the values that the matching row() calls in this file must follow.
void Gerador::prepararInserts()
{
    m_insPessoa = std::make_unique<Insert>(m_load, "PACIENTEDOADOR",
        QStringList{"CONTROLE", "RG", "NOME", "NOMEPAI", "NOMEMAI", "NATURALIDADE", "NACIONALIDADE", "DATANASC",
                    "SEXO", "CORDAPELE", "ESTADOCIVIL", "PROFISSAO", "CEP", "ENDERECO", "BAIRRO", "MUNICIPIO", "DDD",
                    "TELEFONE1", "CELULAR", "PACIENTE", "DOADOR", "GRUPOSANGUINEO", "FATORRH", "ORGAOEXP",
                    "ESCOLARIDADE", "OPERADOR", "RECONVOCAVEL", "STATUS", "RECEPHRENT", "RECEPHRSAI", "CODCONVENIO",
                    "MATRICULA", "VALIDADE", "TIPOPACIENTE", "ID_TIPO_CONVENIO", "CPF"});
    m_insCampanha = std::make_unique<Insert>(m_load, "CAMPANHA", QStringList{"CONTROLE", "DESCRICAO"});
    m_insDoacao = std::make_unique<Insert>(m_load, "DOACOES",
        QStringList{"CONTROLE", "DATADOACAO", "HORADOACAO", "CODDOADOR", "CODMOTIVODOACAO", "CODPACIENTE",
                    "DOACAOCAMPANHA", "CODCAMPANHA", "DATACAMPANHA", "PRIMEIRAVEZ", "OP_INCLUSAO",
                    // screening
                    "TRIAGEM_HEMATOLOGICA", "ID_USUARIO_HEMA", "PESO", "ALTURA", "TEMPERATURA", "HT", "PULSO",
                    "PRESSAO", "STRIAGEM", "REJEICAOTRIAGEM", "OP_TRIAGEM", "VOLUMEINDICADO", "TRIHRENT",
                    "TRIHRSAI", "AUTOEXCLUSAO",
                    // collection
                    "SCOLETA", "REJEICAOCOLETA", "REJEICAOCOLETA2", "REJEICAOCOLETA_OBS", "OP_COLETA", "COLCADEIRA",
                    "COLINICIO", "COLTERMINO", "COLVOLUME", "NBOLSA", "TIPOBOLSA", "TEMPOFLUXO", "BOLSAFABRICACAO",
                    "BOLSALOTEFAB", "BOLSASEGUIMENTO", "COLHRENT", "COLHRSAI", "DATA_COLETA",
                    "AFERESE_COLETA_AMOSTRA", "AFERESE_OP_COLETA_AMOSTRA", "ID_HEMOMIX",
                    // sample reception
                    "RECEPCAO_IMUNO", "RECEPCAO_FRACIONAMENTO", "RECEPCAO_SOROLOGIA", "OP_RECEPCAO_IMUNO",
                    "OP_RECEPCAO_FRACIONAMENTO", "OP_RECEPCAO_SOROLOGIA", "COLPESO",
                    // immunohematology
                    "STIPAGEM", "GRUPOSANGUINEO", "FATORRH", "GS_DIRETA", "GS_REVERSA", "DFRACO", "ANTICORPO1",
                    "ANTICORPO2", "TESTESOLUBILIDADE", "TIPOSOLUBILIDADE", "IMUNO_ANTIGINO_C", "IMUNO_ANTIGINO_E",
                    "IMUNO_HML", "OP_TIPAGEM", "DATAIMUNO",
                    // fractionation
                    "SFRACIONAMENTO", "OP_FRACIONAMENTO", "DATAFRAC",
                    // serology
                    "SSOROLOGIA", "OP_SOROLOGIA", "SEGUNDAAMOSTRA", "DATACOL_2AMOSTRA", "DATASOROLOGIA",
                    "DATASOROLOGIA2", "SOROLIB", "DATASOROLIB",
                    // other
                    "EMITIDOCARTEIRA", "DATALIBERADO", "OBSERVACOES", "STATUS"});
    m_insInterc = std::make_unique<Insert>(m_load, "INTERCORRENCIAS",
        QStringList{"ID_INTERCORRENCIA", "DATA", "ID_DOADOR", "ID_DOACAO", "BOLSA", "DOACAO_CONCLUIDA",
                    "ID_INTERCORRENCIA1", "ID_INTERCORRENCIA2", "DATA_LIBERACAO", "DESCRICAO"});
    m_insResposta = std::make_unique<Insert>(m_load, "SOROLOGIARESPOSTA",
        QStringList{"CODSOROLOGIARESPOSTA", "CODDOACAO", "CODSOROLOGIA", "AMOSTRA", "VLRDO", "VLRCO", "RESULTADO"});
    m_insQuest = std::make_unique<Insert>(m_load, "QUESTIONARIORESPOSTA",
        QStringList{"CODDOACAO", "CODQUESTIONARIO", "NPERGUNTA", "RESPOSTA"});
    m_insEstoque = std::make_unique<Insert>(m_load, "ESTOQUE",
        QStringList{"CODESTOQUE", "CODDOACAO", "CODPRODUTO", "SITUACAO", "SEQFRACIONA", "DATALANC", "HORA_LANC",
                    "VALIDADE", "PESO", "VOLUME", "CACAPA", "EXTRATOR", "SISTEMA", "LIBERACAO", "OP_LIBERACAO",
                    "LIBERACAO2", "OP_LIBERACAO2", "DATALIB", "DTBAIXA", "MOTIVODESCARTE", "OP_DESCARTE", "AUTOCLAVE",
                    "OP_AUTOCLAVE", "CODTRANSFUSAO", "ID_UND_TRANSF", "ID_EQUIPAMENTO_ESTOQUE", "ENTRADA_ESTOQUE",
                    "SAIDA_ESTOQUE", "AVALIACAO_VISUAL"});
    m_insTransfusao = std::make_unique<Insert>(m_load, "TRANSFUSOES",
        QStringList{"CONTROLE", "DATASOLICITACAO", "HORASOLICITACAO", "CODPACIENTE", "CONVENIO", "MEDICO",
                    "HOSPITAL", "DATATRANSFUSAO", "CID", "MATRICULA", "SITUACAO", "ANTICORPO1", "ANTICORPO2",
                    "REACOESTRANSF", "PRODUTO_CH", "PRODUTO_CP", "PRODUTO_PF", "TIPO_TRANSFUSAO", "PROC_FRAC_RN",
                    "PROC_LAVAGEM", "PROC_FILTRADA", "ENFERMARIALEITO"});
    m_insTransProd = std::make_unique<Insert>(m_load, "TRANS_PRODUTO",
        QStringList{"CODTRANSPROD", "CODTRANSFUSAO", "CODESTOQUE", "PROVACRUZADA", "TESTEHEMOLISE", "DATAPC",
                    "SITUACAO", "CODRESPONSAVEL1", "CODRESPONSAVEL2", "RESPONSAVEL_LIBERACAO", "POOL"});
    m_insTransf = std::make_unique<Insert>(m_load, "TRANSFERENCIAS",
        QStringList{"CODTRANSF", "DATA", "CODAGENCIA", "CODESTOQUE", "OP_TRANSFERENCIA", "TIPOMOV",
                    "ID_UND_TRANSF_ORIGEM", "ID_UND_TRANSF_DESTINO"});
    m_insSolic = std::make_unique<Insert>(m_load, "SOLICITACAO_TRANSF",
        QStringList{"CODSOLICITACAO", "CODPACIENTE", "TIPO", "CODHOSPITAL", "CODMEDICO", "DATASOLICITADA", "PRODUTOS"});
    m_insCutoff = std::make_unique<Insert>(m_load, "CUTOFF", QStringList{"CODCUTOFF", "DATA", "CODSOROLOGIA", "VLRCO"});
}

// Releases every prepared statement. run calls it after the final commit and before the indexes
// are reactivated.
void Gerador::fecharInserts()
{
    for (auto *ins : {&m_insPessoa, &m_insDoacao, &m_insCampanha, &m_insEstoque, &m_insResposta, &m_insCutoff,
                      &m_insInterc, &m_insTransfusao, &m_insTransProd, &m_insTransf, &m_insSolic, &m_insQuest})
        ins->reset();
}

void Gerador::gerarPessoas()
{
    // Reserves m_n person keys in one step. With the generator at 100 and m_n = 50 it returns 150,
    // so the first key is 101.
    db::Query reserva(m_tr, QStringLiteral("SELECT GEN_ID(PACIENTEDOADOR, %1) FROM RDB$DATABASE").arg(m_n));
    reserva.open();
    m_primeiraPessoa = reserva.value(0).toLongLong() - m_n + 1;
    m_pessoas.resize(size_t(m_n));
    // Blood groups as found among Brazilian donors: O+, A+, B+, AB+, O-, A-, B-, AB-
    const std::array<double, 8> grupos = {36, 34, 8, 2.5, 9, 8, 2, 0.5};
    // Maps the eight weighted draws to group codes. Draws 0–3 get Rh 1 and 4–7 get Rh 2, so draw 4
    // gives group 4 with Rh 2.
    const int grupoDe[8] = {4, 1, 2, 3, 4, 1, 2, 3};
    for (int i = 0; i < m_n; ++i) {
        Pessoa &p = m_pessoas[size_t(i)];
        p.masculino = m_rng.chance(0.58);
        const int g = m_rng.weighted(grupos);
        p.grupo = quint8(grupoDe[g]);
        p.rh = g < 4 ? 1 : 2;
        const double papel = m_rng.real();
        // Draws below 0.72 are donors only, 0.72–0.78 are both, and 0.78 or above are patients
        // only.
        p.doador = papel < 0.78;
        p.paciente = papel >= 0.72; // some are both
        const int idade = p.doador ? m_rng.between(18, 64) : m_rng.between(0, 90);
        // Birth day is the age in 365-day years before today, minus a random day of that year.
        p.nascimento = qint32(m_hoje - idade * 365 - m_rng.between(0, 364));
        if (p.doador)
            m_doadores.push_back(i);
        if (p.paciente) {
            m_pacientes[p.grupo - 1][p.rh - 1].push_back(i);
            m_todosPacientes.push_back(i);
        }
        auto primeiroNome = [&](bool masc) { return QString::fromUtf8(masc ? m_rng.pick(kNomesMasc) : m_rng.pick(kNomesFem)); };
        QString nome = primeiroNome(p.masculino);
        if (m_rng.chance(0.3))
            nome += QLatin1Char(' ') + primeiroNome(p.masculino);
        const QString sobrenomeMae = QString::fromUtf8(m_rng.pick(kSobrenomes));
        const QString sobrenomePai = QString::fromUtf8(m_rng.pick(kSobrenomes));
        if (m_rng.chance(0.35))
            nome += QLatin1Char(' ') + QString::fromUtf8(m_rng.pick(kParticulas));
        nome += QLatin1Char(' ') + sobrenomeMae + QLatin1Char(' ') + sobrenomePai;
        const QString pai = primeiroNome(true) + QLatin1Char(' ') + sobrenomePai;
        const QString mae = primeiroNome(false) + QLatin1Char(' ') + sobrenomeMae;
        const qint64 rg = (qint64(i) * 7919 + 1234567) % 1000000000;   // distinct for every i
        const qint64 cpf = (qint64(i) * 104729 + 12345678) % 1000000000; // idem
        // 70% live in municipality 1; the rest are spread over 2–26.
        const int municipio = m_rng.chance(0.7) ? 1 : m_rng.between(2, 26);
        const int naturalidade = m_rng.chance(0.6) ? municipio : m_rng.between(1, 54);
        const int entrada = m_rng.between(7 * 3600, 16 * 3600);
        const int convenio = p.paciente ? (m_rng.chance(0.7) ? 26 : m_rng.between(1, 7)) : 0;
        const bool plano = convenio > 0 && convenio != 26;
        m_insPessoa->row({I(m_primeiraPessoa + i), S(QString::number(rg).rightJustified(9, QLatin1Char('0'))),
            S(nome), S(pai), S(mae), I(naturalidade), I(m_rng.chance(0.98) ? 1 : m_rng.between(2, 11)),
            Dt(p.nascimento), S(p.masculino ? "Masculino" : "Feminino"), I(m_rng.between(1, 5)),
            I(m_rng.between(1, 6)), I(m_rng.between(1, 25)),
            S(QStringLiteral("45.6%1-%2").arg(m_rng.between(0, 99), 2, 10, QLatin1Char('0')).arg(m_rng.between(0, 999), 3, 10, QLatin1Char('0'))),
            S(QStringLiteral("%1, %2").arg(QString::fromUtf8(m_rng.pick(kLogradouros))).arg(m_rng.between(1, 2500))),
            S(m_rng.pick(kBairros)), I(municipio), S("75"),
            S(QStringLiteral("3%1-%2").arg(m_rng.between(211, 299)).arg(m_rng.between(0, 9999), 4, 10, QLatin1Char('0'))),
            S(QStringLiteral("9%1-%2").arg(m_rng.between(8100, 9999)).arg(m_rng.between(0, 9999), 4, 10, QLatin1Char('0'))),
            S(p.paciente ? "S" : "N"), S(p.doador ? "S" : "N"), p.paciente ? I(p.grupo) : N(),
            p.paciente ? I(p.rh) : N(), S("SSP/BA"), S(m_rng.pick(kEscolaridade)), I(m_op.recepcao),
            S(p.doador && m_rng.chance(0.8) ? "Sim" : "Não"), S("AG"), Tm(entrada),
            Tm(entrada + m_rng.between(300, 1500)), Ix(convenio),
            plano ? S(QString::number(100000 + i)) : N(), plano ? Dt(m_hoje + m_rng.between(30, 700)) : N(),
            p.paciente ? S(m_rng.chance(0.6) ? "1" : "0") : N(), convenio > 0 ? I(convenio == 26 ? 1 : 2) : N(),
            S(cpfDe(cpf))});
        // Progress is reported every 1024 persons and once more at the end.
        if ((i & 1023) == 1023)
            avisar("Demo: pessoas", i + 1, m_n);
    }
    avisar("Demo: pessoas", m_n, m_n);
}

// Needs m_inicio. Writes one CUTOFF row per day and exam and keeps the same value in m_cutoffs, so
// cutOff gives a donation the cut-off of its own day.
void Gerador::gerarCutOffs()
{
    m_cutoffs.resize(size_t((m_hoje - m_inicio + 1) * kNumExames));
    for (qint64 dia = m_inicio; dia <= m_hoje; ++dia)
        for (int e = 0; e < kNumExames; ++e) {
            const bool fixo = kExames[e] == 3 || kExames[e] >= 12;
            // The titre and NAT exams keep their tabled value. The others vary by up to ±10% and
            // are rounded to thousandths, so 0.250 times 1.04 gives 0.260.
            const double co = fixo ? kCutOff[e] : std::round(kCutOff[e] * m_rng.real(0.9, 1.1) * 1000) / 1000;
            m_cutoffs[size_t((dia - m_inicio) * kNumExames + e)] = co;
            m_insCutoff->row({I(++m_cutoff), Dt(dia), I(kExames[e]), D(co)});
        }
}

int Gerador::escolherDoador(qint64 dia)
{
    if (m_doadores.empty())
        return -1;
    // Up to 40 random tries. It returns -1 when every try fails, and the caller then drops that
    // donation, so a day may get fewer than planned.
    for (int tentativa = 0; tentativa < 40; ++tentativa) {
        const int i = m_doadores[size_t(m_rng.between(0, int(m_doadores.size()) - 1))];
        const Pessoa &p = m_pessoas[size_t(i)];
        // Skips blocked donors, donors not yet allowed back, and donors who already gave on this
        // day.
        if (p.bloqueado || p.proxima > dia || p.ultima == dia)
            continue;
        // Only donors aged 16 to 69, counted in 365-day years on the donation day.
        if (dia - p.nascimento < 16 * 365 || dia - p.nascimento > 69 * 365)
            continue;
        return i;
    }
    return -1;
}

Roteiro Gerador::roteiro(int idade)
{
    // run walks the days from the oldest, so the first donations aged 45 days or more take the
    // forced outcomes, one each.
    if (idade >= 45 && !m_antigos.empty()) {
        const Roteiro r = m_antigos.back();
        m_antigos.pop_back();
        return r;
    }
    // The forced recent outcomes go to donations 8 to 20 days old.
    if (idade >= 8 && idade <= 20 && !m_recentes.empty()) {
        const Roteiro r = m_recentes.back();
        m_recentes.pop_back();
        return r;
    }
    return Roteiro::Normal;
}

int Gerador::pacienteCompativel(int grupo, int rh)
{
    // Prefers a patient of the same group and Rh, otherwise any patient; -1 when there are none.
    const auto &lista = m_pacientes[std::clamp(grupo, 1, 4) - 1][std::clamp(rh, 1, 2) - 1];
    if (!lista.empty())
        return lista[size_t(m_rng.between(0, int(lista.size()) - 1))];
    if (m_todosPacientes.empty())
        return -1;
    return m_todosPacientes[size_t(m_rng.between(0, int(m_todosPacientes.size()) - 1))];
}

// A transfusion record dated dia. Used units of one day, group and Rh share a
// record now and then; a reservation gets a record of its own, "Pendente".
int Gerador::registro(qint64 dia, int grupo, int rh, int unidade, bool pendente, int paciente)
{
    // Each day gets eight slots: group 1–4 and Rh 1–2 map to 0..7. Group 2 with Rh 2 gives dia·8 +
    // 3.
    const qint64 chave = dia * 8 + (grupo - 1) * 2 + (rh - 1);
    // A record is shared only by used units without a given patient, and then only 40% of the
    // time.
    if (!pendente && paciente < 0 && m_rng.chance(0.4)) {
        const auto it = m_registroDoDia.constFind(chave);
        if (it != m_registroDoDia.constEnd())
            return it.value();
    }
    if (paciente < 0)
        paciente = pacienteCompativel(grupo, rh);
    // 0 means no patient exists; callers then keep the unit in stock.
    if (paciente < 0)
        return 0;
    const int hospitalDaUnidade[] = {0, 0, 1, 2, 3};
    // Network units 2–4 send to hospitals 1–3; any other unit draws among 1–5.
    const int hospital = unidade >= 2 && unidade <= 4 ? hospitalDaUnidade[unidade] : m_rng.between(1, 5);
    const int medico = m_rng.between(1, 8);
    const int convenio = m_rng.chance(0.7) ? 26 : m_rng.between(1, 7);
    const int cod = int(++m_transfusao);
    m_insTransfusao->row({I(cod), Dt(dia - m_rng.between(0, 1)), Tm(m_rng.between(7 * 3600, 20 * 3600)),
        I(m_primeiraPessoa + paciente), I(convenio), I(medico), I(hospital), Dt(dia), S(m_rng.pick(kCid)),
        convenio != 26 ? S(QString::number(500000 + paciente)) : N(), S(pendente ? "Pendente" : "Concluida"),
        S("Negativo"), S("Negativo"), I(m_rng.chance(0.01) ? 1 : 0), I(m_rng.between(1, 2)), I(0), I(0),
        I(m_rng.weighted(std::array<double, 4>{35, 40, 20, 5}) + 1), I(0), I(0), I(0),
        S(QStringLiteral("Enfermaria %1 - Leito %2").arg(m_rng.between(1, 6)).arg(m_rng.between(1, 40)))});
    if (m_rng.chance(0.3))
        m_insSolic->row({I(++m_solicitacao), I(m_primeiraPessoa + paciente),
                         S(m_rng.chance(0.8) ? "Transfusao" : "Reserva"), I(hospital), I(medico),
                         Dt(dia - m_rng.between(0, 2)), S(QStringLiteral("%1 CH").arg(m_rng.between(1, 3)))});
    // Only concluded records are kept for sharing, so a reservation always has its own.
    if (!pendente)
        m_registroDoDia.insert(chave, cod);
    return cod;
}

void Gerador::emEstoque(Unidade &u, qint64 desde)
{
    u.situacao = "Liberada";
    u.entrada = desde;
    u.saida = 0;
    switch (u.unidade) {
    // The equipment depends on the holding unit and on the product.
    case 2: u.equipamento = u.produto >= 4 ? 8 : 7; break;
    case 3: u.equipamento = u.produto >= 4 ? 10 : 9; break;
    case 4: u.equipamento = 11; break;
    default: u.equipamento = u.produto == 3 ? 5 : (u.produto >= 4 ? 3 : 1); break;
    }
}

void Gerador::vencida(Unidade &u)
{
    u.situacao = "Descartado";
    // Written off the day after expiry. An exit is recorded only for a unit that had entered
    // stock, and autoclaving two days later only when that day lies more than a day in the past.
    u.dtBaixa = u.validade + 1;
    u.motivo = kDescValidade;
    u.equipamento = 0;
    if (u.entrada > 0)
        u.saida = u.dtBaixa;
    if (u.dtBaixa + 3 < m_hoje)
        u.autoclave = u.dtBaixa + 2;
}

// Issued to a transfusion on dia; from today on it is still a reservation.
void Gerador::usar(Unidade &u, qint64 dia)
{
    // More than two days ahead the unit has not been called for yet, so it stays in stock or
    // expires.
    if (dia > m_hoje + 2) {
        // not called for yet: still in stock
        if (u.validade < m_hoje) vencida(u); else emEstoque(u, u.dataLib);
        return;
    }
    // A day from today onward is a reservation dated today: dia = today + 1 gives a reservation on
    // today.
    const bool reserva = dia >= m_hoje;
    const qint64 data = std::min(dia, m_hoje);
    // In 3% of past uses the unit first goes to a record of the day before and comes back.
    if (!reserva && data > u.dataLib && m_rng.chance(0.03)) {
        // went to an earlier record first and came back
        const int antes = registro(data - 1, u.grupo, u.rh, u.unidade, false);
        if (antes > 0)
            u.linhas.push_back({antes, m_rng.chance(0.7) ? "Devolvido" : "Dev Aberto", data - 1});
    }
    const char *const reservas[] = {"Reservado", "RInterna", "RExterna"};
    // Reservations rotate through the three kinds.
    const char *sit = reserva ? reservas[m_reservas++ % 3] : "Utilizado";
    const int reg = registro(data, u.grupo, u.rh, u.unidade, reserva);
    // With no patient at all the unit stays in stock.
    if (reg == 0) {
        emEstoque(u, u.dataLib);
        return;
    }
    u.linhas.push_back({reg, sit, data});
    u.situacao = sit;
    u.transfusao = reg;
    u.dtBaixa = data;
    u.entrada = u.dataLib;
    u.saida = data;
    u.equipamento = 0;
}

// What became of a released unit up to today.
void Gerador::destino(Unidade &u, int pessoa, int kind)
{
    const qint64 lib = u.dataLib;
    const qint64 fim = u.validade;
    if (kind == 2) {
        // autologous: kept for the donor himself
        if (m_rng.chance(0.7) && fim > lib + 3 && lib + 3 <= m_hoje + 2) {
            const int reg = registro(lib + 2, u.grupo, u.rh, u.unidade, lib + 2 >= m_hoje, pessoa);
            if (reg > 0) {
                const bool reserva = lib + 2 >= m_hoje;
                const qint64 data = std::min(lib + 2, m_hoje);
                u.linhas.push_back({reg, reserva ? "Reservado" : "Utilizado", data});
                u.situacao = reserva ? "Reservado" : "Utilizado";
                u.transfusao = reg;
                u.dtBaixa = data;
                u.entrada = lib;
                u.saida = data;
                return;
            }
        }
        if (fim < m_hoje) vencida(u); else emEstoque(u, lib);
        return;
    }
    // One draw chooses the fate. For plasma, a draw below 0.18 goes to cryoprecipitate, so its
    // transfers only happen between 0.18 and 0.22. Other products go to an outside agency below
    // 0.12 and to the network below 0.22.
    const double r = m_rng.real();
    if (u.produto == 4 && r < 0.18) {
        // cryoprecipitate made from this plasma
        const qint64 dia = lib + m_rng.between(1, 20);
        if (dia >= m_hoje) { emEstoque(u, lib); return; }
        u.situacao = "Fracionada";
        u.dtBaixa = dia;
        u.entrada = lib;
        u.saida = dia;
        const double pesoCrio = m_rng.between(42, 52);
        // The volume follows the weight less the bag: weight 46 gives floor(16 × 1.03) = 16.
        const double volCrio = std::floor((pesoCrio - 30) * 1.03);
        Unidade crio;
        crio.cod = int(++m_estoque);
        crio.doacao = u.doacao;
        crio.produto = 6;
        crio.seq = 2;
        crio.lanc = dia;
        crio.hora = m_rng.between(8 * 3600, 17 * 3600);
        // Both new units take their validity from the plasma's entry day.
        crio.validade = u.lanc + 365;
        crio.peso = pesoCrio;
        crio.volume = volCrio;
        crio.sistema = "F";
        crio.liberacao = crio.liberacao2 = 1;
        crio.dataLib = u.dataLib;
        crio.grupo = u.grupo;
        crio.rh = u.rh;
        // The remainder copies the cryoprecipitate and then overrides what differs; it is
        // discarded at once with the cryo reason.
        Unidade resto = crio;
        resto.cod = int(++m_estoque);
        resto.produto = 5;
        resto.validade = u.lanc + 1825;
        resto.peso = u.peso - pesoCrio;
        resto.volume = u.volume - volCrio;
        resto.situacao = "Descartado";
        resto.dtBaixa = dia;
        resto.motivo = kDescCrio;
        if (dia + 3 < m_hoje) resto.autoclave = dia + 2;
        gravarUnidade(resto);
        // The cryoprecipitate is released on the day it is made, which usar and emEstoque then
        // use.
        crio.dataLib = dia;
        if (m_rng.chance(0.7) && dia + 1 < m_hoje + 2)
            usar(crio, dia + m_rng.between(1, 60));
        else if (crio.validade < m_hoje) vencida(crio);
        else emEstoque(crio, dia);
        gravarUnidade(crio);
        return;
    }
    if (r < 0.12) {
        // sent to an outside agency; now and then it comes back
        const qint64 dia = lib + m_rng.between(1, 10);
        // The transfer must fall before today and not after expiry; otherwise the unit stays or
        // expires as usual.
        if (dia >= m_hoje || dia > fim) { if (fim < m_hoje) vencida(u); else emEstoque(u, lib); return; }
        const int agencia = m_rng.between(5, 7);
        u.movimentos.push_back({dia, agencia, "Transferencia", 0});
        u.entrada = lib;
        u.saida = dia;
        u.equipamento = 0;
        // One unit in ten comes back two days later, provided both today and expiry still allow
        // it.
        if (m_rng.chance(0.1) && dia + 2 < m_hoje && dia + 2 <= fim) {
            u.movimentos.push_back({dia + 2, agencia, "Devolucao", 0});
            u.situacao = "Liberada";
            u.dtBaixa = dia + 2;
        } else {
            u.situacao = "Transferido";
            u.dtBaixa = dia;
        }
        return;
    }
    if (r < 0.22) {
        // sent to another unit of the network, which holds and uses it
        const qint64 dia = lib + m_rng.between(1, 5);
        if (dia >= m_hoje || dia > fim) { if (fim < m_hoje) vencida(u); else emEstoque(u, lib); return; }
        const int destinoUnidade = m_rng.between(2, 4);
        u.movimentos.push_back({dia, destinoUnidade, "Transferencia", destinoUnidade});
        // The unit now belongs to the receiving network unit, so its equipment and hospital follow
        // that unit from here on.
        u.unidade = destinoUnidade;
        u.dataLib = lib;
        if (m_rng.chance(0.8) && fim > dia)
            usar(u, dia + m_rng.between(1, int(std::min<qint64>(10, fim - dia))));
        else if (fim < m_hoje) { u.entrada = dia; vencida(u); }
        else emEstoque(u, dia);
        return;
    }
    const double usado = u.produto == 3 ? 0.55 : u.produto == 4 ? 0.55 : 0.85;
    // The rest of the draw range is used in proportion. For red cells, 0.22 + 0.85 × 0.78 ≈ 0.883,
    // so draws up to that are used.
    if (r < 0.22 + usado * 0.78) {
        // The use falls within 25 days of release (120 for plasma) and never after expiry. max
        // keeps the window at 0 when expiry comes before release.
        const qint64 janela = std::max<qint64>(0, std::min<qint64>(fim - lib, u.produto == 4 ? 120 : 25));
        usar(u, lib + m_rng.between(0, int(janela)));
        return;
    }
    if (fim < m_hoje) vencida(u); else emEstoque(u, lib);
}

void Gerador::gravarUnidade(const Unidade &u)
{
    // Each operator column is filled only when its step happened. Every timestamp gets a fixed
    // hour of the day.
    const bool descartado = qstrcmp(u.situacao, "Descartado") == 0;
    m_insEstoque->row({I(u.cod), I(u.doacao), I(u.produto), S(u.situacao), I(u.seq), Dt(u.lanc), Tm(u.hora),
        Ts(u.validade, 23 * 3600 + 59 * 60), u.peso > 0 ? D(u.peso) : N(), u.volume > 0 ? D(u.volume) : N(),
        u.cacapa > 0 ? I(u.cacapa) : N(), u.extrator ? S(u.extrator) : N(), u.sistema ? S(u.sistema) : N(),
        I(u.liberacao), u.liberacao ? I(m_op.fraciona) : N(), I(u.liberacao2), u.liberacao2 ? I(m_op.estoque) : N(),
        Dtx(u.dataLib), Dtx(u.dtBaixa), Ix(u.motivo), descartado ? I(m_op.estoque) : N(),
        u.autoclave > 0 ? Ts(u.autoclave, 10 * 3600) : N(), u.autoclave > 0 ? I(m_op.estoque) : N(),
        Ix(u.transfusao), I(u.unidade), Ix(u.equipamento), u.entrada > 0 ? Ts(u.entrada, 14 * 3600) : N(),
        u.saida > 0 ? Ts(u.saida, 9 * 3600) : N(), u.peso > 0 ? S("Sem alterações") : N()});
    // Products 1 and 2 get test results on their lines; other products get "-".
    const bool hemacias = u.produto == 1 || u.produto == 2;
    // Lines and movements take their keys from the in-memory counters and are written after the
    // unit row.
    for (const Linha &l : u.linhas)
        m_insTransProd->row({I(++m_transprod), I(l.registro), I(u.cod), S(hemacias ? "Negativo" : "-"),
                             S(hemacias ? "Negativo" : "-"), Dt(l.dia), S(l.situacao), I(m_op.transf1),
                             I(m_op.transf2), I(m_op.transf1), I(u.produto == 3 && m_rng.chance(0.3) ? 1 : 0)});
    for (const Movimento &m : u.movimentos)
        m_insTransf->row({I(++m_transf), Dt(m.dia), I(m.agencia), I(u.cod), I(m_op.estoque), S(m.tipo),
                          I(1), Ix(m.destino)});
}

// The units fractionation made of a bag, each followed to today.
// liberacao: the day the units passed release routine 1 (0: not yet);
// motivoDescarte/dataDescarte: all units discarded with the donation.
void Gerador::gerarUnidades(int doacao, int pessoa, int kind, qint64 dataColeta, qint64 dataFrac, qint64 liberacao,
                            bool autoExcl, bool anticorpo, int motivoDescarte, qint64 dataDescarte, bool todosComponentes)
{
    const Pessoa &p = m_pessoas[size_t(pessoa)];
    std::vector<int> produtos;
    // Kind 5 gives one or two units of product 3. Self-exclusion, kind 2 or a 4% draw give product
    // 1 alone. Otherwise the set is {2, 4, 3}, forced or drawn at 50%, or else {2, 4}.
    if (kind == 5)
        produtos = m_rng.chance(0.3) ? std::vector<int>{3, 3} : std::vector<int>{3};
    else if (autoExcl || kind == 2 || (!todosComponentes && m_rng.chance(0.04)))
        produtos = {1};
    else if (todosComponentes || m_rng.chance(0.5))
        produtos = {2, 4, 3};
    else
        produtos = {2, 4};
    // Units of one bag share the bucket, the extractor and the hour.
    const int cacapa = m_rng.between(1, 4);
    const char *extrator = m_rng.chance(0.7) ? "Automático" : "Manual";
    const int hora = m_rng.between(8 * 3600, 18 * 3600);
    for (int prod : produtos) {
        Unidade u;
        u.cod = int(++m_estoque);
        u.doacao = doacao;
        u.produto = prod;
        u.lanc = dataFrac;
        u.hora = hora;
        // Validity counts from the collection day, so product 4 collected on day D expires on D +
        // 364.
        u.validade = dataColeta + kValidadeDias[prod];
        u.cacapa = cacapa;
        u.extrator = extrator;
        u.grupo = p.grupo;
        u.rh = p.rh;
        double vol = 0, tara = 30, dens = 1.0;
        switch (prod) {
        case 1: vol = m_rng.between(420, 480); tara = 136; dens = 1.053; break;
        case 2: vol = m_rng.between(240, 320); tara = 34; dens = 1.06; break;
        case 3: vol = kind == 5 ? m_rng.between(200, 280) : m_rng.between(45, 70); tara = kind == 5 ? 40 : 30; dens = 1.03; break;
        case 4: vol = m_rng.between(180, 260); tara = 30; dens = 1.02; break;
        }
        // Weight and volume are always set for earlier days, and for half of today's units. For
        // product 2 with volume 280, the weight is round(280 × 1.06 + 34) = 331.
        if (dataFrac < m_hoje || m_rng.chance(0.5)) { // weighed by routine 2
            u.volume = vol;
            u.peso = std::round(vol * dens + tara);
        }
        // All units are discarded with the donation, never before their own fractionation day.
        if (motivoDescarte > 0) {
            u.situacao = "Descartado";
            u.dtBaixa = std::max(dataDescarte, dataFrac);
            u.motivo = motivoDescarte;
            if (u.dtBaixa + 3 < m_hoje) u.autoclave = u.dtBaixa + 2;
        } else if (liberacao > 0) {
            u.liberacao = 1;
            // Self-exclusion discards every unit at release; an antibody discards products 3 and 4
            // only.
            if (autoExcl || (anticorpo && (prod == 3 || prod == 4))) {
                u.situacao = "Descartado";
                u.dtBaixa = liberacao;
                u.motivo = autoExcl ? kDescAutoExclusao : kDescAnticorpo;
                if (liberacao + 3 < m_hoje) u.autoclave = liberacao + 2;
            } else if (u.validade < liberacao) {
                vencida(u);
            } else if (liberacao >= m_hoje && m_rng.chance(0.5)) {
                // labels still to be cross-checked by release routine 2
                u.entrada = dataFrac;
                u.equipamento = prod == 3 ? 6 : (prod == 4 ? 4 : 2);
            } else {
                u.liberacao2 = 1;
                u.dataLib = liberacao;
                destino(u, pessoa, kind);
            }
        } else if (u.validade < m_hoje) {
            // never released and expired: written off by the stock card
            vencida(u);
        } else {
            u.entrada = dataFrac;
            u.equipamento = prod == 3 ? 6 : (prod == 4 ? 4 : 2);
            // Every 40th unreleased unit is marked "Disponivel"; the others keep "Pendente".
            if (m_disponiveis++ % 40 == 0)
                u.situacao = "Disponivel";
        }
        gravarUnidade(u);
    }
}

void Gerador::gerarDoacao(int pi, qint64 dia, int campanha, int ordemNoDia)
{
    Pessoa &p = m_pessoas[size_t(pi)];
    // The age of the donation in days before today; 0 is today.
    const int idade = int(m_hoje - dia);
    Roteiro rot = roteiro(idade);
    // The autologous outcome is put back for a later donor who is also a patient.
    if (rot == Roteiro::Autologa && !p.paciente) {
        m_antigos.push_back(rot); // needs a donor who is also a patient
        rot = Roteiro::Normal;
    }
    // Donation keys and campaign keys come from the same counter, so they never collide.
    const qint64 cod = ++m_campanha;
    const qint64 chavePessoa = m_primeiraPessoa + pi;

    // kind of donation and the patient it is meant for
    int kind = 1;
    const double rk = m_rng.real();
    if (rot == Roteiro::Aferese) kind = 5;
    else if (rot == Roteiro::Autologa) kind = 2;
    else if (rot == Roteiro::Normal) {
        // Only Normal donations draw a kind: below 0.25 gives 3, then 4 up to 0.35, 6 up to 0.40,
        // 5 up to 0.43, and 2 up to 0.45 if the donor is also a patient; otherwise 1.
        if (rk < 0.25) kind = 3;
        else if (rk < 0.35) kind = 4;
        else if (rk < 0.40) kind = 6;
        else if (rk < 0.43) kind = 5;
        else if (rk < 0.45 && p.paciente) kind = 2;
    }
    qint64 codPaciente = 0;
    if (kind == 2)
        codPaciente = chavePessoa;
    else if (kind == 3 || kind == 6) {
        const int pac = m_todosPacientes.empty() ? -1
                                                 : m_todosPacientes[size_t(m_rng.between(0, int(m_todosPacientes.size()) - 1))];
        // A directed donation falls back to kind 1 when there is no patient or the drawn patient
        // is the donor himself.
        if (pac < 0 || pac == pi) kind = 1;
        else codPaciente = m_primeiraPessoa + pac;
    }

    // how far the donation went: 0 registered, 1 haematological screening,
    // 2 clinical screening, 3 collection decided
    // today's first donations wait in each queue, the others anywhere
    int nivel = 3;
    // Today's first six Normal donations fill the queues: order 0 is registered only, 1 stops at
    // haematology, 2–4 at clinical screening, and 5 goes through to collection.
    const int niveisDeHoje[] = {0, 1, 2, 2, 2, 3};
    const bool hojeFixo = idade == 0 && rot == Roteiro::Normal && ordemNoDia < int(std::size(niveisDeHoje));
    if (hojeFixo) {
        nivel = niveisDeHoje[ordemNoDia];
    } else if (idade == 0 && rot == Roteiro::Normal) {
        const double r = m_rng.real();
        nivel = r < 0.12 ? 0 : r < 0.25 ? 1 : r < 0.45 ? 2 : 3;
    }
    const int horaReg = m_rng.between(7 * 3600, 15 * 3600);

    // clinical screening
    const char *striagem = "AG";
    int rejTriagem = 0;
    qint64 dataLiberado = 0;
    const char *voto = nullptr;
    if (nivel >= 2) {
        const double r = m_rng.real();
        // Outcomes are drawn only for Normal donations outside the fixed queue, so the fixed ones
        // always pass screening.
        const bool sorteio = rot == Roteiro::Normal && !hojeFixo;
        // A draw below 0.08 gives IP and one from 0.08 to 0.10 gives ID.
        if (rot == Roteiro::TriagemIP || (sorteio && r < 0.08)) {
            striagem = "IP";
            rejTriagem = m_rng.pick(kTriP);
            const int dias[] = {7, 30, 60, 90, 180};
            dataLiberado = dia + m_rng.pick(dias);
        } else if (rot == Roteiro::TriagemID || (sorteio && r < 0.10)) {
            striagem = "ID";
            rejTriagem = m_rng.pick(kTriD);
        } else {
            striagem = "L";
            // "S" is a self-exclusion vote; it later discards every unit of the bag at release.
            voto = rot == Roteiro::AutoExclusao || (rot == Roteiro::Normal && m_rng.chance(0.008)) ? "S" : "N";
        }
    }
    const bool aprovado = qstrcmp(striagem, "L") == 0;

    // collection
    const char *scoleta = "AG";
    int cadeira = 0, rejColeta = 0, rejColeta2 = 0;
    qint64 bolsa = 0;
    const char *concluida = nullptr; // incident: "S" bag used, "N" bag discarded
    bool coletada = false, sangrando = false;
    if (aprovado && nivel >= 3) {
        const double r = m_rng.real();
        // For Normal donations, draws below 0.012 give IP and 0.012–0.015 give ID. Draws
        // 0.015–0.04 are collected with an incident.
        if (rot == Roteiro::ColetaIP || rot == Roteiro::ColetaSemBolsa || (rot == Roteiro::Normal && r < 0.012)) {
            scoleta = "IP";
            concluida = "N";
            rejColeta = m_rng.pick(kColP);
            // The no-bag outcome never takes a bag; other IP collections take one 60% of the time.
            if (rot != Roteiro::ColetaSemBolsa && m_rng.chance(0.6)) bolsa = ++m_bolsa;
            dataLiberado = dia + m_rng.between(30, 90);
        } else if (rot == Roteiro::ColetaID || (rot == Roteiro::Normal && r < 0.015)) {
            scoleta = "ID";
            concluida = "N";
            rejColeta = 44;
            bolsa = ++m_bolsa;
        } else {
            scoleta = "L";
            coletada = true;
            bolsa = ++m_bolsa;
            if (rot == Roteiro::ColetaIntercorrencia || (rot == Roteiro::Normal && r < 0.04)) {
                concluida = "S";
                rejColeta = m_rng.pick(kColI);
                if (m_rng.chance(0.3)) rejColeta2 = m_rng.pick(kColI);
            }
            // Kinds 2 and 5 may return the next day; other donors after 60 days for men and 90 for
            // women.
            if (kind == 2 || kind == 5) dataLiberado = dia + 1;
            else dataLiberado = dia + (p.masculino ? 60 : 90);
        }
    } else if (aprovado && nivel == 2 && idade == 0 && m_cadeiras < 2) {
        // seated on a chair: chair 1 bleeding, chair 2 waiting for its mixer
        cadeira = ++m_cadeiras;
        bolsa = ++m_bolsa;
        sangrando = cadeira == 1;
    }
    const int horaTri = horaReg + m_rng.between(15 * 60, 50 * 60);
    const int horaCol = horaTri + m_rng.between(20 * 60, 60 * 60);
    const int fluxo = kind == 5 ? m_rng.between(60, 95) : m_rng.between(6, 12);
    const bool temColeta = bolsa > 0 && (coletada || concluida || cadeira > 0);

    // laboratory
    const double rt = m_rng.real(), rf = m_rng.real(), rs = m_rng.real();
    const bool forcado = rot != Roteiro::Normal;
    // Forced outcomes and donations two or more days old always have typing and fractionation.
    // Yesterday's have them at 70% and 85%, today's at 10% and 20%. Serology is done from day 4,
    // or half the time on days 2–3.
    const bool tipagemFeita = coletada && (forcado || idade >= 2 || (idade == 1 && rt < 0.7) || (idade == 0 && rt < 0.1));
    const bool fracFeito = coletada && (forcado || idade >= 2 || (idade == 1 && rf < 0.85) || (idade == 0 && rf < 0.2));
    const bool soroFeita = coletada && (forcado || idade >= 4 || (idade >= 2 && rs < 0.5));
    const bool recebida = coletada && (idade >= 1 || m_rng.chance(0.6));

    const char *stipagem = "AG";
    const char *solub = nullptr, *tipoSolub = nullptr, *anticorpo = "Negativo";
    qint64 dataImuno = 0;
    if (tipagemFeita) {
        dataImuno = std::min(m_hoje, dia + m_rng.between(0, 1));
        stipagem = "L";
        solub = "Negativo";
        // The waiting outcome keeps typing at AG with a positive result. SS sends typing to ID,
        // and AS is positive but still released.
        if (rot == Roteiro::SolubilidadeAguardando) { stipagem = "AG"; solub = "Positivo"; }
        else if (rot == Roteiro::SolubilidadeSS || (rot == Roteiro::Normal && m_rng.chance(0.0008))) {
            stipagem = "ID"; solub = "Positivo"; tipoSolub = "SS";
        } else if (rot == Roteiro::Normal && m_rng.chance(0.038)) { solub = "Positivo"; tipoSolub = "AS"; }
        if (rot == Roteiro::Anticorpo || (rot == Roteiro::Normal && m_rng.chance(0.008)))
            anticorpo = m_rng.chance(0.5) ? "Positivo Quente" : "Positivo Frio";
    }
    const char *sfrac = fracFeito ? "L" : "AG";
    // Fractionation is done on the collection day or, for older donations, 30% of the time the
    // next day, never after today.
    const qint64 dataFrac = fracFeito ? std::min(m_hoje, dia + (idade >= 1 && m_rng.chance(0.3) ? 1 : 0)) : 0;

    const char *ssoro = "AG";
    const char *segunda = "N";
    qint64 dataSoro = 0, dataSoro2 = 0, dataCol2 = 0, dataSoroLib = 0;
    int exameReativo = -1;       // index into kExames
    bool segundaReativa = false; // result of the second sample
    bool pendente2 = false;
    if (soroFeita) {
        dataSoro = std::min(m_hoje, dia + m_rng.between(2, 3));
        const double r = m_rng.real();
        const bool pedirSegunda = rot == Roteiro::SegundaAmostraL || rot == Roteiro::SegundaAmostraHIV
            || rot == Roteiro::SegundaAmostraPendente || (rot == Roteiro::Normal && r < 0.015);
        // For Normal donations, draws below 0.015 ask for a second sample, and 0.015–0.023 end the
        // serology in ID.
        if (rot == Roteiro::SorologiaID || (rot == Roteiro::Normal && r >= 0.015 && r < 0.023)) {
            const int idx[] = {0, 1, 2, 3, 5}; // HTLV, syphilis, Chagas, HBsAg, anti-HBc
            exameReativo = m_rng.pick(idx);
            ssoro = "ID";
        } else if (pedirSegunda) {
            segunda = "S";
            // Index 6 is exam 11, which the unit step below discards with kDescHiv.
            exameReativo = rot == Roteiro::SegundaAmostraHIV ? 6 : m_rng.between(0, 6);
            // A second sample is resolved only for donations at least 30 days old. Younger ones
            // stay pending, and a recollection date appears only from day 15.
            if (rot != Roteiro::SegundaAmostraPendente && idade >= 30) {
                dataCol2 = dataSoro + m_rng.between(7, 15);
                dataSoro2 = dataCol2 + 2;
                segundaReativa = rot == Roteiro::SegundaAmostraHIV || (rot == Roteiro::Normal && m_rng.chance(0.5));
                ssoro = segundaReativa ? "ID" : "L";
            } else {
                pendente2 = true;
                if (idade >= 15) dataCol2 = dataSoro + m_rng.between(7, 10);
            }
        } else {
            ssoro = "L";
        }
    }
    const bool soroDecidida = qstrcmp(ssoro, "AG") != 0;
    int soroLib = 0;
    if (soroDecidida) {
        // Checked one or two days after the decision, if that falls by today: always from day 6,
        // half the time before.
        const qint64 decisao = dataSoro2 > 0 ? dataSoro2 : dataSoro;
        const qint64 conferencia = decisao + m_rng.between(1, 2);
        if (conferencia <= m_hoje && (idade >= 6 || m_rng.chance(0.5))) {
            soroLib = 1;
            dataSoroLib = conferencia;
        }
    }

    // overall status
    const char *status = "AG";
    // Rejections at screening or collection carry STATUS. A collected donation takes ID from
    // typing or serology, and L only when typing, fractionation and serology are all L; otherwise
    // it stays AG.
    if (!aprovado && nivel >= 2) status = striagem;
    else if (qstrcmp(scoleta, "IP") == 0 || qstrcmp(scoleta, "ID") == 0) status = scoleta;
    else if (coletada) {
        if (qstrcmp(stipagem, "ID") == 0 || qstrcmp(ssoro, "ID") == 0) status = "ID";
        else if (qstrcmp(stipagem, "L") == 0 && fracFeito && qstrcmp(ssoro, "L") == 0) status = "L";
    }

    // On a campaign day, 40% of the donations are tied to the campaign.
    const bool campanhaDoacao = campanha > 0 && m_rng.chance(0.4);
    const int hemomix = m_rng.between(1, 4);
    const int horaRecep = horaCol + fluxo * 60 + m_rng.between(3600, 3 * 3600);
    const double colVolume = kind == 5 ? m_rng.between(200, 300) : m_rng.between(400, 470);
    const bool emitida = qstrcmp(status, "L") == 0 && soroLib && idade > 20 && m_rng.chance(0.8);
    const char *const pressoes[] = {"110x70", "120x80", "130x80", "120x70", "140x90", "100x60"};
    // Haematological values exist only from level 1 onward.
    const bool mede = nivel >= 1;
    const QString fabricacao = QDate::fromJulianDay(dia - m_rng.between(60, 400)).toString(QStringLiteral("MM/yyyy"));

    // Values follow the DOACOES column list of prepararInserts by position.
    m_insDoacao->row({I(cod), Dt(dia), Tm(horaReg), I(chavePessoa), I(kind), I(codPaciente),
        S(campanhaDoacao ? "S" : "N"), I(campanhaDoacao ? campanha : 0), campanhaDoacao ? Dt(dia) : N(),
        S(p.doacoes == 0 ? "S" : "N"), I(m_op.recepcao),
        // screening
        S(mede ? "S" : "N"), mede ? I(m_op.triagem) : N(), mede ? D(m_rng.between(52, 110)) : N(),
        mede ? D(m_rng.between(150, 192) / 100.0) : N(), mede ? D(m_rng.between(360, 372) / 10.0) : N(),
        mede ? D(m_rng.between(38, 50)) : N(), mede ? S(QString::number(m_rng.between(58, 96))) : N(),
        mede ? S(m_rng.pick(pressoes)) : N(), S(striagem), Ix(rejTriagem), nivel >= 2 ? I(m_op.triagem) : N(),
        nivel >= 2 ? D(aprovado ? 450 : 0) : N(), nivel >= 2 ? Tm(horaTri) : N(),
        nivel >= 2 ? Tm(horaTri + m_rng.between(10 * 60, 25 * 60)) : N(), voto ? S(voto) : N(),
        // collection
        S(scoleta), Ix(rejColeta), Ix(rejColeta2),
        concluida ? S(qstrcmp(concluida, "S") == 0 ? "Hematoma leve, orientado compressa fria." : "Coleta interrompida.") : N(),
        bolsa > 0 || concluida ? I(m_op.coleta) : N(), I(cadeira),
        temColeta && (coletada || sangrando || concluida) ? Tm(horaCol) : N(),
        temColeta && !cadeira ? Tm(horaCol + fluxo * 60) : N(), D(coletada ? colVolume : 0), Ix(bolsa),
        temColeta && !cadeira ? S(m_rng.chance(0.6) ? "Tripla" : "Dupla") : N(), temColeta && !cadeira ? I(fluxo) : N(),
        temColeta && !cadeira ? S(fabricacao) : N(),
        temColeta && !cadeira ? S(QStringLiteral("L%1").arg(m_rng.between(10000, 99999))) : N(),
        temColeta && !cadeira && kind != 5 ? S(QString::number(m_rng.between(100000000, 999999999))) : N(),
        bolsa > 0 ? Tm(horaCol - 300) : N(), temColeta && !cadeira ? Tm(horaCol + fluxo * 60 + 600) : N(),
        bolsa > 0 ? Ts(dia, horaCol - 300) : N(), kind == 5 && bolsa > 0 ? Tm(horaCol - 3600) : N(),
        kind == 5 && bolsa > 0 ? I(m_op.coleta) : N(), (temColeta && cadeira != 2) ? I(hemomix) : N(),
        // sample reception
        recebida ? Ts(dia, horaRecep) : N(), recebida ? Ts(dia, horaRecep + 600) : N(),
        recebida ? Ts(dia, horaRecep + 1200) : N(), recebida ? I(m_op.imuno) : N(), recebida ? I(m_op.fraciona) : N(),
        recebida ? I(m_op.sorologia) : N(), recebida ? D(std::round(colVolume * 1.053 + 136)) : N(),
        // immunohematology
        S(stipagem), tipagemFeita ? I(p.grupo) : N(), tipagemFeita ? I(p.rh) : N(), tipagemFeita ? I(p.grupo) : N(),
        tipagemFeita ? I(p.grupo) : N(), tipagemFeita && p.rh == 2 ? S("Negativo") : N(),
        tipagemFeita ? S(anticorpo) : N(), tipagemFeita ? S("Negativo") : N(), solub ? S(solub) : N(),
        tipoSolub ? S(tipoSolub) : N(), tipagemFeita ? S(m_rng.chance(0.7) ? "Positivo" : "Negativo") : N(),
        tipagemFeita ? S(m_rng.chance(0.3) ? "Positivo" : "Negativo") : N(),
        tipagemFeita ? S(m_rng.chance(0.02) ? "Título alto de hemolisina anti-A" : "Negativo") : N(),
        tipagemFeita ? I(m_op.imuno) : N(), Dtx(dataImuno),
        // fractionation
        S(sfrac), fracFeito ? I(m_op.fraciona) : N(), Dtx(dataFrac),
        // serology
        S(ssoro), soroFeita ? I(m_op.sorologia) : N(), S(segunda), Dtx(dataCol2), Dtx(dataSoro), Dtx(dataSoro2),
        I(soroLib), Dtx(dataSoroLib),
        // other
        S(emitida ? "S" : "N"), Dtx(dataLiberado), m_rng.chance(0.02) ? S("Doador orientado sobre hidratação.") : N(),
        S(status)});

    // A row is written for collection IP, collection ID and incidents alike, which are the cases
    // that set concluida.
    if (concluida) {
        m_insInterc->row({I(++m_intercorrencia), Dt(dia), I(chavePessoa), I(cod), Ix(bolsa), S(concluida),
                          I(rejColeta), Ix(rejColeta2), qstrcmp(scoleta, "IP") == 0 ? Dt(dataLiberado) : N(),
                          S(qstrcmp(concluida, "S") == 0 ? "Hematoma leve, orientado compressa fria."
                                                         : "Coleta interrompida.")});
    }

    // questionnaire answers of the last days
    if (nivel >= 2 && idade <= 7) {
        for (int q = 1; q <= 37; ++q) {
            QString resposta = QStringLiteral("Não");
            if (q == 1 || q == 2 || q == 3 || q == 36 || (q == 5 && p.doacoes > 0))
                resposta = QStringLiteral("Sim");
            else if (q == 6)
                resposta = p.doacoes > 0 ? dataTexto(p.ultima) + QStringLiteral(" - Hemocentro de Valdorim") : QString();
            else if (q == 10 || q == 37)
                resposta = QString();
            m_insQuest->row({I(cod), I(2), I(q), resposta.isEmpty() ? N() : S(resposta)});
        }
    }

    // result lines
    if ((soroFeita || pendente2) && idade <= kDiasComLinhas) {
        for (int e = 0; e < kNumExames; ++e) {
            const int exame = kExames[e];
            const double co = cutOff(dia, e);
            double vlr = 0;
            QString res;
            const bool reage = e == exameReativo;
            if (exame == 3) {
                vlr = reage ? 2.0 : 0.0;
                res = reage ? QStringLiteral("Reagente") : QStringLiteral("Não Reativo");
            } else if (exame >= 12) {
                vlr = 0;
                res = QStringLiteral("NÃO DETECTÁVEL");
            } else if (reage) {
                // A reactive value is 1.5 to 6 times the cut-off and a non-reactive one 0.05 to
                // 0.6 times, rounded to four places. Cut-off 0.250 with factor 2 gives 0.5.
                vlr = std::round(co * m_rng.real(1.5, 6.0) * 10000) / 10000;
                res = QStringLiteral("Reagente");
            } else {
                vlr = std::round(co * m_rng.real(0.05, 0.6) * 10000) / 10000;
                res = QStringLiteral("Não Reagente");
            }
            m_insResposta->row({I(++m_sorologia), I(cod), I(exame), I(1), D(vlr), D(co), S(res)});
        }
        // The second-sample line is written only when that sample was resolved.
        if (dataSoro2 > 0 && exameReativo >= 0) {
            const int exame = kExames[exameReativo];
            const double co = cutOff(dia, exameReativo);
            const double vlr = exame == 3 ? (segundaReativa ? 2.0 : 0.0)
                                          : std::round(co * (segundaReativa ? m_rng.real(1.5, 6.0) : m_rng.real(0.05, 0.6)) * 10000) / 10000;
            const QString res = exame == 3 ? (segundaReativa ? QStringLiteral("Reagente") : QStringLiteral("Não Reativo"))
                                           : (segundaReativa ? QStringLiteral("Reagente") : QStringLiteral("Não Reagente"));
            m_insResposta->row({I(++m_sorologia), I(cod), I(exame), I(2), D(vlr), D(co), S(res)});
        }
    }

    // units
    if (fracFeito) {
        int motivo = 0;
        qint64 quando = 0;
        // Exams 11 and 9 discard on the first serology date, even while the second sample is
        // pending. Any other ID discards on the decision date, and a typing ID on the typing date.
        if (qstrcmp(ssoro, "ID") == 0 || qstrcmp(segunda, "S") == 0) {
            const int exame = exameReativo >= 0 ? kExames[exameReativo] : 0;
            if (exame == 11) { motivo = kDescHiv; quando = dataSoro; }
            else if (exame == 9) { motivo = kDescHcv; quando = dataSoro; }
            else if (qstrcmp(ssoro, "ID") == 0) { motivo = kDescSorologia; quando = dataSoro2 > 0 ? dataSoro2 : dataSoro; }
        }
        if (!motivo && qstrcmp(stipagem, "ID") == 0) { motivo = kDescHemoglobinaS; quando = dataImuno; }
        qint64 liberacao = 0;
        // Release happens only for a donation that is L, checked and not discarded: on the later
        // of checking and fractionation, plus 0–1 days, capped at today.
        if (!motivo && qstrcmp(status, "L") == 0 && soroLib)
            liberacao = std::min(m_hoje, std::max(dataSoroLib, dataFrac) + m_rng.between(0, 1));
        gerarUnidades(int(cod), pi, kind, dia, dataFrac, liberacao, voto && qstrcmp(voto, "S") == 0,
                      qstrcmp(anticorpo, "Negativo") != 0, motivo, quando, rot == Roteiro::Anticorpo);
    }

    // what the next donation of this donor may be
    ++p.doacoes;
    p.ultima = qint32(dia);
    // An ID blocks the donor. IP waits for its date, L waits for the interval but at least one
    // day, and kind 2 may return the next day.
    if (qstrcmp(status, "ID") == 0) p.bloqueado = true;
    else if (qstrcmp(status, "IP") == 0) p.proxima = qint32(dataLiberado);
    else if (qstrcmp(status, "L") == 0) p.proxima = qint32(std::max(dataLiberado, dia + 1));
    else if (kind == 2) p.proxima = qint32(dia + 1);
    else p.proxima = qint32(m_hoje + 1); // still in process: no new donation
}

void Gerador::gerarDia(qint64 dia, int quantas, bool campanha)
{
    int codCampanha = 0;
    if (campanha) {
        codCampanha = int(++m_campanha);
        m_insCampanha->row({I(codCampanha), S(QStringLiteral("Campanha %1").arg(dataTexto(dia)))});
    }
    int feitas = 0;
    // Makes quantas attempts. feitas counts only the donations made, so ordemNoDia stays
    // consecutive for today's fixed queues.
    for (int k = 0; k < quantas; ++k) {
        const int pessoa = escolherDoador(dia);
        if (pessoa >= 0) {
            gerarDoacao(pessoa, dia, codCampanha, feitas++);
            ++m_doacoes;
        }
    }
}

void Gerador::run()
{
    const QString path = m_db.params().path;
    // Forced writes are turned back on at the end of run, on success and on failure alike.
    setForcedWrites(path, false);
    // a larger page cache for this attachment: set it, then attach again
    const db::ConnectParams params = m_db.params();
    if (setDatabaseProperty(path, isc_spb_prp_page_buffers, 65536, false)) {
        // Reconnecting makes this attachment take the larger cache. Resetting the property to 0
        // right after leaves later attachments at the default.
        m_db.disconnect();
        m_db.connect(params);
        setDatabaseProperty(path, isc_spb_prp_page_buffers, 0, false); // later attachments: the default
    }
    try {
        // indexes that belong to no constraint are rebuilt at the end, faster
        // than kept up to date row by row
        QStringList indices;
        {
            db::Query q(m_tr, QStringLiteral(
                "SELECT TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I "
                "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 "
                "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"));
            for (q.open(); !q.eof(); q.next())
                if (db::isValidIdentifier(q.value(0).toString()))
                    indices << q.value(0).toString();
        }
        const std::vector<ChaveEstrangeira> chaves = chavesEstrangeiras(m_tr);
        // The catalog reads are committed before the DDL that changes those same objects.
        m_tr.commit();
        for (const QString &ix : std::as_const(indices))
            m_db.executeImmediate(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(ix), m_tr);
        for (const ChaveEstrangeira &c : chaves)
            m_db.executeImmediate(c.drop, m_tr);
        m_tr.commit();

        lerSequencias();
        criarUsuarios();
        prepararInserts();

        // donations: about 1.1 per person, at least 25 a day, over up to five years
        const qint64 total = qint64(std::llround(m_n * 1.1));
        const int dias = int(std::clamp<qint64>(total / 25, 90, 1825));
        m_inicio = m_hoje - dias + 1;
        const double porDia = double(total) / dias;
        m_antigos = {Roteiro::TriagemIP, Roteiro::TriagemID, Roteiro::ColetaIP, Roteiro::ColetaID,
                     Roteiro::ColetaIntercorrencia, Roteiro::ColetaSemBolsa, Roteiro::Aferese, Roteiro::Autologa,
                     Roteiro::AutoExclusao, Roteiro::Anticorpo, Roteiro::SolubilidadeSS, Roteiro::SorologiaID,
                     Roteiro::SegundaAmostraL, Roteiro::SegundaAmostraHIV};
        m_recentes = {Roteiro::SolubilidadeAguardando, Roteiro::SegundaAmostraPendente};

        gerarPessoas();
        gerarCutOffs();
        // Campaigns fall on a Saturday whose offset from the start, modulo the interval, equals
        // half the interval. With an interval of 36 those are offsets 18, 54 and so on, when they
        // land on a Saturday.
        const int intervaloCampanha = std::max(20, dias / 12);
        for (qint64 dia = m_inicio; dia <= m_hoje; ++dia) {
            const int semana = QDate::fromJulianDay(dia).dayOfWeek(); // 1 Monday .. 7 Sunday
            // Sundays get 0.2 of the daily mean and Saturdays 0.6. Weekdays get 1.16, which keeps
            // the weekly total near the mean.
            double fator = semana == 7 ? 0.2 : semana == 6 ? 0.6 : 1.16;
            if (dia == m_hoje) fator = std::max(fator, 1.0);
            int quantas = int(std::lround(porDia * fator * m_rng.real(0.85, 1.15)));
            // Today gets at least 12 attempts, so the fixed queues and the two seats can fill.
            if (dia == m_hoje) quantas = std::max(quantas, 12);
            const bool campanha = (dia - m_inicio) % intervaloCampanha == intervaloCampanha / 2 && semana == 6;
            gerarDia(dia, quantas, campanha);
            // Progress stays below the total until the loop ends, even when draws exceed the plan.
            avisar("Demo: doações", std::min(m_doacoes, total - 1), total);
        }
        avisar("Demo: doações", total, total);
        gravarSequencias();
        m_tr.commit();
        fecharInserts();

        qint64 feitos = 0;
        for (const QString &ix : std::as_const(indices)) {
            avisar("Demo: índices", feitos++, indices.size());
            // Each index is rebuilt in its own commit, so one long rebuild holds no others.
            m_db.executeImmediate(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(ix), m_tr);
            m_tr.commit();
        }
        avisar("Demo: índices", indices.size(), indices.size());
        verificaInterrupcao();
        feitos = 0;
        for (const ChaveEstrangeira &c : chaves) {
            avisar("Demo: chaves estrangeiras", feitos++, qint64(chaves.size()));
            // Adding a key back checks every existing row against it in one pass.
            m_db.executeImmediate(c.add, m_tr);
            m_tr.commit();
            verificaInterrupcao();
        }
        avisar("Demo: chaves estrangeiras", qint64(chaves.size()), qint64(chaves.size()));
        // fresh selectivity for the optimizer
        QStringList todos;
        {
            // This list covers all user indexes, including those of constraints, unlike the
            // inactivated set.
            db::Query q(m_tr, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
            for (q.open(); !q.eof(); q.next())
                if (db::isValidIdentifier(q.value(0).toString()))
                    todos << q.value(0).toString();
        }
        feitos = 0;
        for (const QString &ix : std::as_const(todos)) {
            avisar("Demo: estatísticas", feitos++, todos.size());
            m_db.executeImmediate(QStringLiteral("SET STATISTICS INDEX %1").arg(ix), m_tr);
        }
        m_tr.commit();
        avisar("Demo: estatísticas", todos.size(), todos.size());
    } catch (...) {
        // The uncommitted work is rolled back and forced writes are restored before the error goes
        // up.
        m_tr.rollback();
        setForcedWrites(path, true);
        throw;
    }
    setForcedWrites(path, true);
}

} // namespace

void fillDemo(db::Database &database, int persons, const Progresso &progresso, const QString &senhaColeta)
{
    // A count of zero or less writes nothing, not even the staff users.
    if (persons <= 0)
        return;
    Gerador g(database, persons, progresso, senhaColeta);
    g.run();
}
