/*
 * Implements row snapshots, an in-memory pipeline with a single-field filter, a pipeline that adds
 * computed fields on top of another, and the value equality that the filter relies on.
 * ReportRow::capture copies the current row of any pipeline into a vector of values, reached
 * through a shared lower-case name index that is reused while the field list stays the same.
 * InMemoryPipeline keeps a cursor, m_current, which seek() moves to the next row that passes the
 * filter; first(), next() and filterBy() all move it through seek(). ComputedPipeline passes
 * navigation to its source and runs a computed field's function against the source's current row
 * on each value() call.
 */
#include "ReportPipeline.h"

#include <QDate>
#include <QDateTime>

ReportRow ReportRow::capture(const ReportPipeline &pipeline, const ReportRow &previous)
{
    ReportRow row;
    const QStringList names = pipeline.fieldNames();
    // The index is shared only when the names match exactly and in the same order, so positions in
    // m_values stay aligned with byLowerName; a pipeline whose fields changed gets a fresh index.
    if (previous.m_index && previous.m_index->names == names) {
        row.m_index = previous.m_index;
    } else {
        auto index = std::make_shared<Index>();
        index->names = names;
        // QHash::insert replaces an existing key, so with two names that differ only in case, the
        // later column wins a lookup.
        for (int i = 0; i < names.size(); ++i)
            index->byLowerName.insert(names.at(i).toLower(), i);
        row.m_index = index;
    }
    row.m_values.reserve(names.size());
    for (const QString &name : names)
        row.m_values.append(pipeline.value(name));
    return row;
}

QVariant ReportRow::value(const QString &field) const
{
    if (!m_index)
        return {};
    // An unknown field maps to -1 and then to an invalid QVariant, the same result the pipeline
    // contract gives.
    const int i = m_index->byLowerName.value(field.toLower(), -1);
    return i < 0 ? QVariant() : m_values.at(i);
}

bool ReportRow::contains(const QString &field) const
{
    return m_index && m_index->byLowerName.contains(field.toLower());
}

QStringList ReportRow::fieldNames() const
{
    return m_index ? m_index->names : QStringList();
}

bool ReportPipeline::hasField(const QString &field) const
{
    // Goes through the virtual fieldNames(), so a ComputedPipeline's added fields count too.
    return fieldNames().contains(field, Qt::CaseInsensitive);
}

// --- InMemoryPipeline ---

InMemoryPipeline::InMemoryPipeline(const QString &name, const QStringList &fields)
    : m_name(name), m_fields(fields)
{
    // The same rule applies here: for names that differ only in case, the later position is the
    // one stored.
    for (int i = 0; i < fields.size(); ++i)
        m_fieldIndex.insert(fields.at(i).toLower(), i);
}

void InMemoryPipeline::addRow(const QVariantList &values)
{
    QVariantList row = values;
    // Short rows are padded with invalid values so that value() and matches() never index past the
    // end; extra values in a long row are kept but no field name reaches them.
    while (row.size() < m_fields.size())
        row.append(QVariant());
    m_rows.append(row);
}

void InMemoryPipeline::clear()
{
    m_rows.clear();
    // With no rows left, cursor 0 already equals m_rows.size(), so there is no current row; the
    // filter stays set.
    m_current = 0;
}

void InMemoryPipeline::filterBy(const QString &field, const QVariant &value)
{
    // An empty or unknown field name gives -1, which matches() treats as no filter; seek(0) then
    // places the cursor on the first matching row, or past the end when none matches.
    m_filterField = field.isEmpty() ? -1 : m_fieldIndex.value(field.toLower(), -1);
    m_filterValue = value;
    seek(0);
}

bool InMemoryPipeline::matches(const QVariantList &row) const
{
    // The filter index always comes from m_fieldIndex, and rows are padded to m_fields.size(), so
    // row.at() stays within range.
    return m_filterField < 0 || reportValuesEqual(row.at(m_filterField), m_filterValue);
}

bool InMemoryPipeline::seek(int from)
{
    // Leaves m_current on the matching row, or at m_rows.size() when none remains, which value()
    // treats as no current row.
    for (m_current = from; m_current < m_rows.size(); ++m_current) {
        if (matches(m_rows.at(m_current)))
            return true;
    }
    return false;
}

bool InMemoryPipeline::first() { return seek(0); }

bool InMemoryPipeline::next()
{
    // Once the cursor is past the end, next() stays false without scanning the rows again.
    if (m_current >= m_rows.size())
        return false;
    return seek(m_current + 1);
}

QVariant InMemoryPipeline::value(const QString &field) const
{
    if (m_current < 0 || m_current >= m_rows.size())
        return {};
    const int i = m_fieldIndex.value(field.toLower(), -1);
    return i < 0 ? QVariant() : m_rows.at(m_current).at(i);
}

void InMemoryPipeline::masterChanged(const ReportRow &master)
{
    // Without a callback, master changes are ignored and the rows shown are whatever the current
    // filter allows.
    if (m_onMasterChanged)
        m_onMasterChanged(master);
}

// --- ComputedPipeline ---

ComputedPipeline::ComputedPipeline(ReportPipeline *source, const QString &name)
    : m_source(source), m_name(name)
{
}

void ComputedPipeline::addField(const QString &field, Compute compute)
{
    // Names keep the spelling and order in which they were first added; adding the same name
    // again, in any case, only replaces the function.
    if (!m_computed.contains(field.toLower()))
        m_computedNames.append(field);
    m_computed.insert(field.toLower(), std::move(compute));
}

QString ComputedPipeline::name() const
{
    return m_name.isEmpty() ? m_source->name() : m_name;
}

QStringList ComputedPipeline::fieldNames() const
{
    // Computed names come after the source's names; if a computed name equals a source field, it
    // appears twice here, but value() returns the computed one.
    return m_source->fieldNames() + m_computedNames;
}

QVariant ComputedPipeline::value(const QString &field) const
{
    const auto it = m_computed.constFind(field.toLower());
    if (it != m_computed.constEnd())
        return it.value()(*m_source);
    return m_source->value(field);
}

// --- comparison ---

static bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool reportValuesEqual(const QVariant &a, const QVariant &b)
{
    // Invalid and null both count as empty: two empty values are equal, and an empty value never
    // equals a non-empty one.
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    // For example, int 5 and double 5.0 are equal.
    if (isNumeric(a) && isNumeric(b))
        return a.toDouble() == b.toDouble();
    // When only one side is numeric, both are converted: a string "5" equals int 5, while "abc"
    // fails to convert and falls through to the comparisons below.
    if (isNumeric(a) || isNumeric(b)) {
        bool okA = false, okB = false;
        const double da = a.toDouble(&okA), db = b.toDouble(&okB);
        if (okA && okB)
            return da == db;
    }
    // If either side is a date, the other side is converted with toDate, so a date-time compares
    // by its date part.
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    // Date-times are compared as date-times only when both sides are date-times; any other mix is
    // compared as text.
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    return a.toString() == b.toString();
}
