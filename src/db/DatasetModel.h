#pragma once
#include "Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace db {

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
};

} // namespace db
