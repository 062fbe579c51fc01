/*
 * Presents a Dataset to Qt item views as a flat table. Each model column maps to a dataset field
 * index, taken from the configured columns or, when none are set, from every field in order. The
 * dataset's begin and end signals are forwarded to the model's matching insert, remove and reset
 * calls, and a counter of open changes keeps fetchMore from pulling rows while one of them is
 * being reported. Cell text comes from formatValue, tool tips from significadoStatus, and numeric
 * fields are right-aligned. Rows are pulled from the dataset batchSize at a time as views ask for
 * more.
 */
#include "DatasetModel.h"

#include <QSet>

namespace db {

// The column name is compared upper-cased and the value trimmed and upper-cased, so " l " in a
// column named coleta gives "Liberado". An unknown column returns an empty string before the value
// is looked at.
QString significadoStatus(const QString &coluna, const QVariant &valor)
{
    static const QSet<QString> colunas = {
        QStringLiteral("STRIAGEM"), QStringLiteral("SCOLETA"), QStringLiteral("STIPAGEM"),
        QStringLiteral("SFRACIONAMENTO"), QStringLiteral("SSOROLOGIA"), QStringLiteral("STATUS"),
        QStringLiteral("TRIAGEM"), QStringLiteral("COLETA"), QStringLiteral("IMUNOHEMATOLOGIA"),
        QStringLiteral("FRACIONAMENTO"), QStringLiteral("SOROLOGIA")};
    if (!colunas.contains(coluna.toUpper()))
        return {};
    const QString v = valor.toString().trimmed().toUpper();
    if (v == QLatin1String("AG"))
        return QStringLiteral("Aguardando");
    if (v == QLatin1String("L"))
        return QStringLiteral("Liberado");
    if (v == QLatin1String("IP"))
        return QStringLiteral("Inapto provisório");
    if (v == QLatin1String("ID"))
        return QStringLiteral("Inapto definitivo");
    return {};
}

DatasetModel::DatasetModel(Dataset *ds, QObject *parent) : QAbstractTableModel(parent), m_ds(ds)
{
    // While a change is being reported (between its begin and the end of its end signal)
    // no more rows are fetched: a view or checker reacting to the signal would otherwise
    // start a second insertion inside the first.
    connect(ds, &Dataset::aboutToReset, this, [this] { ++m_changing; beginResetModel(); });
    // The dataset's fields may differ after a reset, so the column-to-field mapping is rebuilt
    // before endResetModel lets views query the model again.
    connect(ds, &Dataset::reset, this, [this] { resolveColumns(); endResetModel(); --m_changing; });
    connect(ds, &Dataset::rowsAboutToBeAppended, this, [this](int f, int l) { ++m_changing; beginInsertRows({}, f, l); });
    connect(ds, &Dataset::rowsAppended, this, [this] { endInsertRows(); --m_changing; });
    connect(ds, &Dataset::rowAboutToBeInserted, this, [this](int r) { ++m_changing; beginInsertRows({}, r, r); });
    connect(ds, &Dataset::rowInserted, this, [this] { endInsertRows(); --m_changing; });
    connect(ds, &Dataset::rowAboutToBeRemoved, this, [this](int r) { ++m_changing; beginRemoveRows({}, r, r); });
    connect(ds, &Dataset::rowRemoved, this, [this] { endRemoveRows(); --m_changing; });
    // A changed row repaints every shown column of that row; m_changing is not touched because no
    // rows are added or removed.
    connect(ds, &Dataset::rowChanged, this,
            [this](int r) { emit dataChanged(index(r, 0), index(r, columnCount() - 1)); });
    // Resolving here covers a dataset that already has fields when the model is created.
    resolveColumns();
}

void DatasetModel::setColumns(const QList<Column> &columns)
{
    // The reset wraps the change because both the column count and the field each column reads can
    // change.
    beginResetModel();
    m_columns = columns;
    resolveColumns();
    endResetModel();
}

void DatasetModel::resolveColumns()
{
    m_fieldIndex.clear();
    // A dataset deleted elsewhere leaves the QPointer null, and the model then has no columns and
    // no rows.
    if (!m_ds)
        return;
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_ds->fieldCount(); ++i)
            m_fieldIndex << i;
    } else {
        // A configured field the dataset lacks resolves to -1, which data shows as an empty cell
        // while headerData still shows the column's title.
        for (const Column &c : std::as_const(m_columns))
            m_fieldIndex << m_ds->fieldIndex(c.field);
    }
}

// A column past the end of the mapping also gives -1.
int DatasetModel::fieldOf(int column) const { return m_fieldIndex.value(column, -1); }

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_ds ? 0 : m_ds->rowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_fieldIndex.size();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!m_ds || !index.isValid())
        return {};
    const int f = fieldOf(index.column());
    if (f < 0)
        return {};
    // The resolved field index f, not the view column, picks the dataset column. Display text goes
    // through formatValue with the field's display format, while EditRole hands editors the raw
    // value.
    const QVariant v = m_ds->valueAt(index.row(), f);
    if (role == Qt::DisplayRole)
        return formatValue(v, m_ds->field(f));
    if (role == Qt::EditRole)
        return v;
    if (role == Qt::ToolTipRole) {
        const QString s = significadoStatus(m_ds->field(f).name(), v);
        // An empty meaning becomes an invalid QVariant, so no empty tool tip is shown.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    if (role == Qt::TextAlignmentRole) {
        const FieldType t = m_ds->field(f).info.type;
        // Only these four numeric types are right-aligned; Numeric also covers scaled integers, as
        // mapType in Query.cpp shows.
        if (t == FieldType::Integer || t == FieldType::BigInt || t == FieldType::Numeric || t == FieldType::Double)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // With configured columns the title is returned even when the field did not resolve;
    // QList::value gives an empty title for a section past the end.
    if (!m_columns.isEmpty())
        return m_columns.value(section).title;
    const int f = fieldOf(section);
    return f >= 0 && m_ds ? m_ds->field(f).name() : QVariant();
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    // Only the top level can fetch, since the table has no child rows; a closed or fully fetched
    // dataset reports nothing more.
    return !parent.isValid() && m_changing == 0 && m_ds && m_ds->isOpen() && !m_ds->allFetched();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    // The check is repeated so that a direct call made during a reported change, or on a closed
    // dataset, does nothing. Each call asks the dataset for batchSize rows, 64 by default.
    if (canFetchMore(parent))
        m_ds->fetchMore(batchSize);
}

} // namespace db
