/*
 * Keeps a select's result as rows in memory over a Query on one Transaction, with a current row
 * and an edit/insert buffer. open() reads only the first row; next(), setCurrentRow(), last(),
 * locate() and views pull more through fetchMore(), so m_rows grows on demand. post() and remove()
 * write back either through the user-set insert, update or delete SQL or through SQL built from
 * m_table and m_keyFields, then re-read the row and update m_rows. Reset, append, insert, change
 * and remove signals bracket every change to m_rows so a grid can mirror it. A process-wide set of
 * live datasets lets callers find those still editing.
 */
#include "Dataset.h"

#include <QLocale>

namespace db {

// Null or invalid gives an empty string. Dates always use dd/MM/yyyy, while times and timestamps
// take displayFormat when it is set. Booleans show as S or N, and other types use QVariant's own
// text.
QString formatValue(const QVariant &value, const DataField &field)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Built once and shared by all calls, so numbers use this locale's separators.
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    switch (field.info.type) {
    case FieldType::Date:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Time:
        return value.toTime().toString(field.displayFormat.isEmpty() ? QStringLiteral("HH:mm") : field.displayFormat);
    case FieldType::Timestamp:
        return value.toDateTime().toString(field.displayFormat.isEmpty() ? QStringLiteral("dd/MM/yyyy HH:mm:ss")
                                                                          : field.displayFormat);
    case FieldType::Double:
    case FieldType::Numeric: {
        // Numeric starts from the field's scale and Double from -1. A dot in displayFormat
        // overrides both: for "0.00", size 4 minus dot at 1 minus 1 gives 2 decimals. Still -1
        // means 'g' with 15 significant digits.
        int decimals = field.info.type == FieldType::Numeric ? field.info.scale : -1;
        const int dot = field.displayFormat.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            decimals = int(field.displayFormat.size() - dot - 1);
        if (decimals < 0)
            return br.toString(value.toDouble(), 'g', 15);
        return br.toString(value.toDouble(), 'f', decimals);
    }
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("S") : QStringLiteral("N");
    default:
        return value.toString();
    }
}

namespace {
// Function-local static, so it is built on first use. Each Dataset adds itself in its constructor
// and removes itself in its destructor.
QSet<Dataset *> &vivos()
{
    static QSet<Dataset *> v;
    return v;
}
} // namespace

Dataset::Dataset(Transaction &tr, QObject *parent) : QObject(parent), m_tr(&tr) { vivos().insert(this); }

Dataset::~Dataset() { vivos().remove(this); }

// Order follows the set's hash order, not creation order.
QList<Dataset *> Dataset::editing()
{
    QList<Dataset *> out;
    for (Dataset *d : std::as_const(vivos()))
        if (d->isEditing())
            out << d;
    return out;
}

// Clearing m_fields makes the next buildFields() rebuild them for the new statement.
void Dataset::setSelectSql(const QString &sql)
{
    if (isOpen())
        close();
    m_selectSql = sql;
    m_fields.clear();
}

void Dataset::setTable(const QString &table, const QStringList &keyFields)
{
    m_table = table;
    m_keyFields = keyFields;
}

void Dataset::setKeyGenerator(const QString &field, const QString &generator, KeyWhen when)
{
    m_genField = field;
    m_generator = generator;
    m_genWhen = when;
}

// Keys are stored upper-case; open() passes only those the statement declares.
void Dataset::setParam(const QString &name, const QVariant &value) { m_params.insert(name.toUpper(), value); }

// Existing fields, with any per-field settings such as displayFormat, are kept when the column
// count matches, so reopening the same select preserves them. The readOnly and required flags are
// then not recomputed either.
void Dataset::buildFields()
{
    if (!m_fields.isEmpty() && m_fields.size() == m_query->fieldCount())
        return;
    m_fields.clear();
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        DataField f;
        f.info = m_query->field(i);
        // Writable only when a table is set, the column has an origin, and its relation equals the
        // table case-insensitively, so joined or computed columns stay read-only.
        f.readOnly = m_table.isEmpty() || f.info.origin.isEmpty()
            || f.info.relation.compare(m_table, Qt::CaseInsensitive) != 0;
        // The generator-filled field is exempt because post() fills it before the required check
        // would matter.
        f.required = !f.readOnly && !f.info.nullable
            && f.info.name.compare(m_genField, Qt::CaseInsensitive) != 0;
        m_fields << f;
    }
}

// Emits only on a real change of state.
void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(int(s));
}

// Runs the select anew; any earlier result and edit are dropped through close().
void Dataset::open()
{
    if (isOpen())
        close();
    m_query = std::make_unique<Query>(*m_tr, m_selectSql);
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        if (m_query->hasParam(it.key()))
            m_query->setParam(it.key(), it.value());
    // a grid sees one reset: the first row is read inside it, without row signals of its
    // own, and a select that fails still ends the reset (the grid is left empty, not broken)
    emit aboutToReset();
    m_rows.clear();
    m_current = -1;
    try {
        m_query->open();
        buildFields();
    } catch (...) {
        m_query.reset();
        m_allFetched = true;
        emit reset();
        throw;
    }
    m_allFetched = false;
    // Only one row is read now; the rest come in batches as navigation or views ask.
    if (m_query->isOpen() && !m_query->eof()) {
        m_rows << m_query->row();
        m_query->next();
    }
    // Marks the end at once when that single row was the whole result.
    if (!m_query->isOpen() || m_query->eof())
        m_allFetched = true;
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    setState(Browse);
    emit reset();
    emit afterOpen();
    emit afterScroll();
}

// A pending edit is dropped here without afterCancel.
void Dataset::close()
{
    if (m_state == Inactive)
        return;
    emit aboutToReset();
    if (m_query)
        m_query->close();
    m_query.reset();
    m_rows.clear();
    m_buffer.clear();
    m_changed.clear();
    m_current = -1;
    m_allFetched = true;
    m_eof = m_bof = true;
    setState(Inactive);
    emit reset();
    emit afterClose();
}

// Current key values are taken before open() clears the rows. Only a single-field key repositions
// the cursor; with composite keys the cursor stays on the first row.
void Dataset::reopen()
{
    QVariantList keys;
    if (m_current >= 0 && !m_keyFields.isEmpty())
        for (const QString &k : std::as_const(m_keyFields))
            keys << value(k);
    open();
    if (keys.size() == 1 && keys.first().isValid())
        locate(m_keyFields.first(), keys.first());
}

// Reads up to count rows and returns how many were appended, or 0 when the result is exhausted.
// With 10 rows loaded and a batch of 5, views hear (10, 14), an inclusive range.
int Dataset::fetchMore(int count)
{
    if (m_allFetched || !m_query)
        return 0;
    QList<QVariantList> batch;
    while (batch.size() < count) {
        if (!m_query->isOpen() || m_query->eof()) {
            m_allFetched = true;
            break;
        }
        batch << m_query->row();
        m_query->next();
    }
    // A full batch may have consumed the last row; marking it here makes the next call return at
    // once.
    if (!m_allFetched && (!m_query->isOpen() || m_query->eof()))
        m_allFetched = true;
    if (batch.isEmpty())
        return 0;
    const int first = m_rows.size();
    emit rowsAboutToBeAppended(first, first + batch.size() - 1);
    m_rows += batch;
    emit rowsAppended();
    return batch.size();
}

// Loads the whole result, 1000 rows per batch.
void Dataset::fetchAll()
{
    while (!m_allFetched)
        fetchMore(1000);
}

bool Dataset::isEmpty()
{
    // An insert in progress counts as content even when no rows are loaded.
    return m_rows.isEmpty() && m_state != Insert;
}

void Dataset::first()
{
    // On an empty result the flags are set but no afterScroll is emitted.
    if (m_rows.isEmpty()) {
        m_eof = m_bof = true;
        return;
    }
    m_current = 0;
    m_bof = true;
    m_eof = false;
    emit afterScroll();
}

void Dataset::next()
{
    // At the last loaded row, 64 more are fetched; only when none arrive does it set eof and stay
    // put.
    if (m_current + 1 >= m_rows.size() && fetchMore(64) == 0) {
        m_eof = true;
        return;
    }
    ++m_current;
    m_bof = false;
    m_eof = false;
    emit afterScroll();
}

void Dataset::prior()
{
    // At the first row it sets bof without moving.
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    --m_current;
    m_eof = false;
    m_bof = false;
    emit afterScroll();
}

void Dataset::last()
{
    // Needs every row to know which is last, so the whole result is read.
    fetchAll();
    if (m_rows.isEmpty())
        return;
    m_current = m_rows.size() - 1;
    m_eof = true;
    m_bof = false;
    emit afterScroll();
}

void Dataset::setCurrentRow(int row)
{
    if (row < 0)
        return;
    // Fetches in 64-row batches until the row is loaded; a row past the end is ignored without a
    // signal.
    while (row >= m_rows.size() && !m_allFetched)
        fetchMore(64);
    if (row >= m_rows.size())
        return;
    m_current = row;
    m_bof = row == 0;
    m_eof = false;
    emit afterScroll();
}

QVariant Dataset::valueAt(int row, int column) const
{
    // Reads fetched rows only, never the edit buffer; a bad column yields a null QVariant.
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    return m_rows.at(row).value(column);
}

DataField &Dataset::field(const QString &name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        unknownField(name, m_selectSql);
    return m_fields[i];
}

int Dataset::fieldIndex(const QString &name) const
{
    // Case-insensitive linear search; with duplicate names the first column wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].info.name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariantList Dataset::currentValues() const
{
    // While editing, value() and text() see the unsaved buffer.
    if (isEditing())
        return m_buffer;
    if (m_current >= 0 && m_current < m_rows.size())
        return m_rows.at(m_current);
    return QVariantList();
}

QVariant Dataset::value(int column) const { return currentValues().value(column); }

QVariant Dataset::value(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        unknownField(name, m_selectSql);
    return value(i);
}

QString Dataset::text(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        unknownField(name, m_selectSql);
    return formatValue(value(i), m_fields.at(i));
}

void Dataset::setValue(const QString &name, const QVariant &v)
{
    if (!isEditing())
        throw DbError(QStringLiteral("Dataset is not in edit or insert mode"));
    const int i = fieldIndex(name);
    if (i < 0)
        unknownField(name, m_selectSql);
    // Skips only when equal and of the same nullness, so null over a value, or a value over null,
    // always counts as a change.
    if (m_buffer.at(i) == v && m_buffer.at(i).isNull() == v.isNull())
        return;
    m_buffer[i] = v;
    // Only indices in m_changed reach the generated UPDATE's SET list.
    m_changed.insert(i);
    emit fieldChanged(m_fields.at(i).name());
}

bool Dataset::isModified(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        unknownField(name, m_selectSql);
    return m_changed.contains(i);
}

QVariant Dataset::oldValue(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        unknownField(name, m_selectSql);
    // During insert there is no stored row, so the old value is null.
    if (m_state == Insert || m_current < 0 || m_current >= m_rows.size())
        return QVariant();
    return m_rows.at(m_current).value(i);
}

void Dataset::insert()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Dataset is not open"));
    // A pending edit is discarded first, so only one buffer exists at a time.
    if (isEditing())
        cancel();
    m_buffer = QVariantList();
    for (int i = 0; i < m_fields.size(); ++i)
        m_buffer << QVariant();
    m_changed.clear();
    setState(Insert);
    // With OnNewRecord the key is taken now through setValue(), so it is marked changed and
    // fieldChanged fires. The row itself enters m_rows only on post().
    if (!m_generator.isEmpty() && m_genWhen == KeyWhen::OnNewRecord)
        setValue(m_genField, m_tr->database().genId(m_generator, *m_tr));
    emit afterInsert();
}

void Dataset::append()
{
    // Like insert(), but post() then places the new row at the end.
    insert();
    m_appendMode = true;
}

void Dataset::edit()
{
    if (m_state == Edit || m_state == Insert)
        return;
    // With no current row, editing becomes inserting.
    if (m_current < 0 || m_current >= m_rows.size()) {
        insert();
        return;
    }
    m_buffer = m_rows.at(m_current);
    m_changed.clear();
    setState(Edit);
    emit afterEdit();
}

// Numbering continues from args.size(), and the origin column name is used when known. Keys ID,
// SERIE with empty args give "ID = :K_0 AND SERIE = :K_1". A key missing from the fields binds a
// null value.
QString Dataset::keyWhere(QVariantList &args, const QVariantList &values) const
{
    QStringList parts;
    for (const QString &k : m_keyFields) {
        const int i = fieldIndex(k);
        const QString col = i >= 0 && !m_fields[i].info.origin.isEmpty() ? m_fields[i].info.origin : k;
        parts << col + QStringLiteral(" = :K_") + QString::number(args.size());
        args << values.value(i);
    }
    return parts.join(QStringLiteral(" AND "));
}

// Each parameter is bound by name: a field name takes values, an OLD_-prefixed name takes
// oldValues for that field (:OLD_ID gets the old ID), and any other name falls back to m_params.
// With checkOneRow, zero affected rows raises staleRow.
void Dataset::execWrite(const QString &sql, const QVariantList &values, const QVariantList &oldValues,
                        const QSet<int> &, bool checkOneRow)
{
    Query q(*m_tr, sql);
    for (const QString &p : q.paramNames()) {
        QString name = p;
        const QVariantList *src = &values;
        if (name.startsWith(QLatin1String("OLD_"))) {
            name = name.mid(4);
            src = &oldValues;
        }
        const int i = fieldIndex(name);
        if (i >= 0)
            q.setParam(p, src->value(i));
        else if (m_params.contains(p))
            q.setParam(p, m_params.value(p));
    }
    q.exec();
    if (checkOneRow && q.rowsAffected() == 0)
        throw DbError::staleRow();
}

// Re-reads a written row so trigger- or default-set values show. It tries m_refreshSql, then the
// select wrapped as a derived table filtered by key, then the table's own columns. Any DbError
// gives an empty list, and callers keep the buffer.
QVariantList Dataset::fetchRowByKey(const QVariantList &values)
{
    try {
        std::unique_ptr<Query> q;
        if (!m_refreshSql.isEmpty()) {
            q = std::make_unique<Query>(*m_tr, m_refreshSql);
            for (const QString &p : q->paramNames()) {
                const int i = fieldIndex(p);
                if (i >= 0)
                    q->setParam(p, values.value(i));
                else if (m_params.contains(p))
                    q->setParam(p, m_params.value(p));
            }
        } else if (!m_table.isEmpty() && !m_keyFields.isEmpty()) {
            QStringList parts;
            QVariantList args;
            for (const QString &k : std::as_const(m_keyFields)) {
                const int i = fieldIndex(k);
                if (i < 0)
                    return {};
                // The derived table exposes the select's output names, so the filter quotes the
                // field name, not the origin column.
                parts << QStringLiteral("CRX_R.\"%1\" = :K_%2").arg(m_fields[i].info.name).arg(args.size());
                args << values.value(i);
            }
            q = std::make_unique<Query>(*m_tr, QStringLiteral("SELECT * FROM (%1) CRX_R WHERE %2")
                                                   .arg(m_selectSql, parts.join(QStringLiteral(" AND "))));
            for (int a = 0; a < args.size(); ++a)
                q->setParam(QStringLiteral("K_%1").arg(a), args[a]);
            for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
                if (q->hasParam(it.key()))
                    q->setParam(it.key(), it.value());
        } else {
            return {};
        }
        q->open();
        // A result with another column count cannot replace the row, so it falls through.
        if (!q->eof() && q->fieldCount() == m_fields.size())
            return q->row();
        if (m_table.isEmpty() || m_keyFields.isEmpty())
            return {};
        // the row falls outside the select's filter: read back at least the table's own columns
        QStringList cols;
        QList<int> at;
        for (int i = 0; i < m_fields.size(); ++i)
            if (!m_fields[i].readOnly) {
                cols << m_fields[i].info.origin;
                at << i;
            }
        QVariantList args;
        const QString where = keyWhere(args, values);
        Query t(*m_tr, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(QStringLiteral(", ")), m_table, where));
        for (int a = 0; a < args.size(); ++a)
            t.setParam(QStringLiteral("K_%1").arg(a), args[a]);
        t.open();
        if (t.eof())
            return {};
        // Starts from the given values so read-only columns keep their buffered contents; only
        // writable columns are overwritten.
        QVariantList row = values;
        for (int c = 0; c < at.size(); ++c)
            row[at[c]] = t.value(c);
        return row;
    } catch (const DbError &) {
        return {}; // the write succeeded; the row simply is not re-read
    }
}

void Dataset::post()
{
    if (!isEditing())
        return;
    // The hook runs before validation, so it may still fill required fields.
    if (beforePost)
        beforePost(*this);
    for (int i = 0; i < m_fields.size(); ++i) {
        const DataField &f = m_fields[i];
        const QVariant &v = m_buffer[i];
        if (f.required && (!v.isValid() || v.isNull()))
            throw DbError::mensagem(QStringLiteral("O campo %1 deve ser preenchido.").arg(f.name()));
    }
    if (m_state == Insert) {
        // Fills the key at post time when it is still empty, whether or not OnNewRecord already
        // ran.
        if (!m_generator.isEmpty()) {
            const int g = fieldIndex(m_genField);
            if (g >= 0 && (!m_buffer[g].isValid() || m_buffer[g].isNull()))
                setValue(m_genField, m_tr->database().genId(m_generator, *m_tr));
        }
        if (!m_insertSql.isEmpty()) {
            execWrite(m_insertSql, m_buffer, QVariantList(), m_changed, false);
        } else {
            if (m_table.isEmpty())
                throw DbError(QStringLiteral("Dataset has no table to write"));
            QStringList cols, marks;
            QVariantList args;
            for (int i = 0; i < m_fields.size(); ++i) {
                const DataField &f = m_fields[i];
                // Null and read-only columns are left out, so the database's defaults and triggers
                // supply them.
                if (f.readOnly || !m_buffer[i].isValid() || m_buffer[i].isNull())
                    continue;
                cols << f.info.origin;
                marks << QStringLiteral(":V_%1").arg(args.size());
                args << m_buffer[i];
            }
            Query q(*m_tr, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(m_table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            for (int a = 0; a < args.size(); ++a)
                q.setParam(QStringLiteral("V_%1").arg(a), args[a]);
            q.exec();
        }
        QVariantList row = fetchRowByKey(m_buffer);
        if (row.isEmpty())
            row = m_buffer;
        // Append mode or no current row adds at the end; otherwise the new row takes the current
        // index and pushes the current row down.
        int at = m_appendMode || m_current < 0 ? m_rows.size() : m_current;
        emit rowAboutToBeInserted(at);
        m_rows.insert(at, row);
        emit rowInserted();
        m_current = at;
    } else {
        // An edit without changes writes nothing but still returns to Browse.
        if (!m_changed.isEmpty()) {
            const QVariantList old = m_rows.at(m_current);
            if (!m_updateSql.isEmpty()) {
                execWrite(m_updateSql, m_buffer, old, m_changed, true);
            } else {
                if (m_table.isEmpty() || m_keyFields.isEmpty())
                    throw DbError(QStringLiteral("Dataset has no table to write"));
                QStringList sets;
                QVariantList args;
                // Sorting makes the SET order and the V_ numbering follow column order rather than
                // the set's hash order.
                QList<int> changed(m_changed.cbegin(), m_changed.cend());
                std::sort(changed.begin(), changed.end());
                for (int i : changed) {
                    if (m_fields[i].readOnly)
                        continue;
                    sets << m_fields[i].info.origin + QStringLiteral(" = :V_%1").arg(args.size());
                    args << m_buffer[i];
                }
                if (!sets.isEmpty()) {
                    QVariantList keyArgs;
                    // The key comes from the stored row, so an edit that changes a key column
                    // still finds the record.
                    const QString where = keyWhere(keyArgs, old);
                    Query q(*m_tr, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                       .arg(m_table, sets.join(QStringLiteral(", ")), where));
                    for (int a = 0; a < args.size(); ++a)
                        q.setParam(QStringLiteral("V_%1").arg(a), args[a]);
                    for (int a = 0; a < keyArgs.size(); ++a)
                        q.setParam(QStringLiteral("K_%1").arg(a), keyArgs[a]);
                    q.exec();
                    // No matching row means the stored copy no longer matches the database.
                    if (q.rowsAffected() == 0)
                        throw DbError::staleRow();
                }
            }
            QVariantList row = fetchRowByKey(m_buffer);
            m_rows[m_current] = row.isEmpty() ? m_buffer : row;
            emit rowChanged(m_current);
        }
    }
    // The buffer is cleared only after a successful write; a throw above leaves the edit pending.
    m_buffer.clear();
    m_changed.clear();
    m_appendMode = false;
    m_eof = false;
    setState(Browse);
    emit afterPost();
    emit afterScroll();
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    // An insert was never in m_rows, so there is nothing to remove from the view.
    m_buffer.clear();
    m_changed.clear();
    m_appendMode = false;
    setState(Browse);
    emit afterCancel();
    emit afterScroll();
}

void Dataset::remove()
{
    // During insert, deleting just drops the unsaved record.
    if (m_state == Insert) {
        cancel();
        return;
    }
    if (m_current < 0 || m_current >= m_rows.size())
        throw DbError::mensagem(QStringLiteral("Nenhum registro para excluir."));
    const QVariantList row = m_rows.at(m_current);
    if (!m_deleteSql.isEmpty()) {
        // The row is passed as both current and old values, so :ID and :OLD_ID bind the same
        // value.
        execWrite(m_deleteSql, row, row, {}, true);
    } else {
        if (m_table.isEmpty() || m_keyFields.isEmpty())
            throw DbError(QStringLiteral("Dataset has no table to write"));
        QVariantList keyArgs;
        const QString where = keyWhere(keyArgs, row);
        Query q(*m_tr, QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, where));
        for (int a = 0; a < keyArgs.size(); ++a)
            q.setParam(QStringLiteral("K_%1").arg(a), keyArgs[a]);
        q.exec();
        if (q.rowsAffected() == 0)
            throw DbError::staleRow();
    }
    // A pending edit of the deleted row is dropped without afterCancel.
    if (m_state == Edit) {
        m_buffer.clear();
        m_changed.clear();
        setState(Browse);
    }
    // views may move the cursor while they hear of the removal: remove the row we deleted
    const int deleted = m_current;
    emit rowAboutToBeRemoved(deleted);
    m_rows.removeAt(deleted);
    emit rowRemoved();
    // The cursor stays at the same index, which now holds the next row; past the end it moves back
    // one. When nothing is loaded, one more row is fetched to keep a current row.
    m_current = deleted;
    if (m_current >= m_rows.size())
        m_current = m_rows.size() - 1;
    if (m_current < 0 && fetchMore(1) > 0)
        m_current = 0;
    m_eof = m_rows.isEmpty();
    emit afterDelete();
    emit afterScroll();
}

void Dataset::refreshRow()
{
    // Skipped while editing so the buffer and stored row stay paired.
    if (m_current < 0 || m_current >= m_rows.size() || isEditing())
        return;
    const QVariantList row = fetchRowByKey(m_rows.at(m_current));
    // When the re-read fails the stored row is kept unchanged.
    if (!row.isEmpty()) {
        m_rows[m_current] = row;
        emit rowChanged(m_current);
        emit afterScroll();
    }
}

bool Dataset::locate(const QString &name, const QVariant &v, bool prefix)
{
    const int col = fieldIndex(name);
    if (col < 0 || !isOpen())
        return false;
    const QString needle = v.toString();
    // Prefix mode compares strings case-insensitively, so "12" matches "123". A string on either
    // side compares text exactly. Otherwise QVariant equality is used.
    auto matches = [&](const QVariant &x) {
        if (prefix)
            return x.toString().startsWith(needle, Qt::CaseInsensitive);
        if (x.typeId() == QMetaType::QString || v.typeId() == QMetaType::QString)
            return x.toString() == needle;
        return x == v;
    };
    // Scans loaded rows, then fetches 256 at a time, so a miss reads the whole result.
    for (int r = 0;; ++r) {
        if (r >= m_rows.size() && fetchMore(256) == 0)
            return false;
        if (matches(m_rows.at(r).value(col))) {
            // A pending edit is cancelled before the cursor moves to the match.
            if (isEditing())
                cancel();
            setCurrentRow(r);
            return true;
        }
    }
}

} // namespace db
