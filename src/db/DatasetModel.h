#pragma once
#include "Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace db {

// The meaning of a donation step status shown in a grid ("AG" → "Aguardando", "L" →
// "Liberado", "IP" → "Inapto provisório", "ID" → "Inapto definitivo"), for the status
// columns (STRIAGEM, SCOLETA, STIPAGEM, SFRACIONAMENTO, SSOROLOGIA, STATUS, and the
// history's TRIAGEM, COLETA, IMUNOHEMATOLOGIA, FRACIONAMENTO, SOROLOGIA); empty for any
// other column or value. Grids show it as the cell's tool tip.
QString significadoStatus(const QString &coluna, const QVariant &valor);

// Item model for grids over a dataset; rows are fetched as the view scrolls,
// so a list of a million rows costs only what was shown.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
    };
    explicit DatasetModel(Dataset *ds, QObject *parent = nullptr);
    // Shown columns; by default every field under its own name.
    void setColumns(const QList<Column> &columns);
    Dataset *dataset() const { return m_ds; }
    int fieldOf(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    int batchSize = 64;

private:
    void resolveColumns();
    QPointer<Dataset> m_ds;
    QList<Column> m_columns;
    QList<int> m_fieldIndex;
    int m_changing = 0;
};

} // namespace db
