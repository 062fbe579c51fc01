#pragma once
#include "Query.h"

#include <QObject>
#include <QSet>
#include <functional>

namespace db {

// A field of a dataset: what the query returns plus the editing rules a window sets.
struct DataField {
    FieldInfo info;
    bool required = false;
    bool readOnly = false;      // computed or joined: never written
    QString editMask;           // e.g. "99/99/9999", "999.999.999-99"
    QString displayFormat;      // e.g. "##0.00", "dd/MM/yyyy"
    const QString &name() const { return info.name; }
};

QString formatValue(const QVariant &value, const DataField &field);

// An editable dataset: a select that is fetched on demand, with insert, update,
// delete and refresh. By default the writes are built from the table name and
// the key fields: an update writes only the columns changed in this edit, an
// insert only the columns that have a value (so column defaults apply).
class Dataset : public QObject {
    Q_OBJECT
public:
    enum State { Inactive, Browse, Edit, Insert };
    enum class KeyWhen { OnNewRecord, OnPost };

    explicit Dataset(Transaction &tr, QObject *parent = nullptr);
    ~Dataset() override;

    Transaction &transaction() const { return *m_tr; }

    // ---- configuration
    void setSelectSql(const QString &sql);
    const QString &selectSql() const { return m_selectSql; }
    void setTable(const QString &table, const QStringList &keyFields);
    const QString &table() const { return m_table; }
    void setKeyGenerator(const QString &field, const QString &generator, KeyWhen when = KeyWhen::OnPost);
    // Statements in place of the generated writes. An update or delete statement must
    // change the row: none changed throws DbError::staleRow(), as the generated ones do.
    void setInsertSql(const QString &sql) { m_insertSql = sql; }
    void setUpdateSql(const QString &sql) { m_updateSql = sql; }
    void setDeleteSql(const QString &sql) { m_deleteSql = sql; }
    void setRefreshSql(const QString &sql) { m_refreshSql = sql; }
    void setParam(const QString &name, const QVariant &value); // select parameters
    QVariant param(const QString &name) const { return m_params.value(name.toUpper()); }

    // ---- open / close
    void open();
    void close();
    void reopen();              // runs the select again, staying on the same key when possible
    bool isOpen() const { return m_state != Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == Edit || m_state == Insert; }
    // Every dataset of the program now in edit or insert: changes not yet saved.
    static QList<Dataset *> editing();

    // ---- fields
    int fieldCount() const { return m_fields.size(); }
    const DataField &field(int i) const { return m_fields.at(i); }
    DataField &field(const QString &name);
    int fieldIndex(const QString &name) const;
    const QList<DataField> &fields() const { return m_fields; }
    void setRequired(const QString &name, bool required) { field(name).required = required; }

    // ---- rows (fetched on demand)
    int rowCount() const { return m_rows.size(); }    // rows fetched so far
    bool allFetched() const { return m_allFetched; }
    int fetchMore(int count);                         // returns rows added
    void fetchAll();
    bool isEmpty();
    int currentRow() const { return m_current; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void next();
    void prior();
    void last();
    void setCurrentRow(int row);
    QVariant valueAt(int row, int column) const;

    // ---- current row / edit buffer
    QVariant value(const QString &name) const;
    QVariant value(int column) const;
    QString text(const QString &name) const;          // formatted for display
    void setValue(const QString &name, const QVariant &value);
    bool isModified(const QString &name) const;
    QVariant oldValue(const QString &name) const;     // value before this edit

    // ---- editing
    void insert();   // new row at the cursor
    void append();   // new row at the end
    void edit();
    // Throws DbError (or Abort from a before-post handler); state stays editing on failure.
    // An update that changes no row (gone or changed elsewhere) throws DbError::staleRow().
    void post();
    void cancel();
    void remove();   // deletes the current row; no row deleted throws DbError::staleRow()
    void refreshRow();

    // First row whose field equals the value (or starts with it, ignoring case, when prefix is set).
    bool locate(const QString &name, const QVariant &value, bool prefix = false);

    // Called before a post; may throw Abort or DbError to stop it.
    std::function<void(Dataset &)> beforePost;

signals:
    void afterOpen();
    void afterClose();
    void afterScroll();
    void afterInsert();
    void afterEdit();
    void afterPost();
    void afterCancel();
    void afterDelete();
    void stateChanged(int state);
    void fieldChanged(const QString &name);
    // for item models
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    void rowAboutToBeInserted(int row);
    void rowInserted();
    void rowAboutToBeRemoved(int row);
    void rowRemoved();
    void rowChanged(int row);
    void aboutToReset();
    void reset();

private:
    void setState(State s);
    void ensureCurrentFetched();
    QVariantList currentValues() const;
    void buildFields();
    void execWrite(const QString &sql, const QVariantList &values, const QVariantList &oldValues,
                   const QSet<int> &changed, bool checkOneRow);
    QVariantList fetchRowByKey(const QVariantList &values);
    QString keyWhere(QVariantList &args, const QVariantList &values) const;

    Transaction *m_tr;
    QString m_selectSql, m_table, m_insertSql, m_updateSql, m_deleteSql, m_refreshSql;
    QStringList m_keyFields;
    QString m_genField, m_generator;
    KeyWhen m_genWhen = KeyWhen::OnPost;
    QHash<QString, QVariant> m_params;
    std::unique_ptr<Query> m_query;
    QList<DataField> m_fields;
    QList<QVariantList> m_rows;
    bool m_allFetched = true;
    int m_current = -1;
    bool m_eof = true, m_bof = true;
    State m_state = Inactive;
    QVariantList m_buffer;      // edit buffer
    QSet<int> m_changed;
    bool m_appendMode = false;
};

} // namespace db
