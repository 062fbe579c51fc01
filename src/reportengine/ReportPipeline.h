#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class ReportPipeline;

// A copy of one row of a pipeline. Field names are case-insensitive.
class ReportRow {
public:
    ReportRow() = default;
    // Copies the current row of the pipeline; 'previous' lends its field index when the
    // pipeline's fields are the same, so capturing row after row builds it once.
    static ReportRow capture(const ReportPipeline &pipeline, const ReportRow &previous = ReportRow());

    bool isNull() const { return !m_index; }
    QVariant value(const QString &field) const;
    bool contains(const QString &field) const;
    QStringList fieldNames() const;

private:
    struct Index {
        QStringList names;
        QHash<QString, int> byLowerName;
    };
    std::shared_ptr<const Index> m_index;
    QVector<QVariant> m_values;
};

// A named source of rows for the report engine, independent of where the rows come from.
// The engine calls first() and then next() until it returns false, and reads value() on the
// current row. A pipeline that a template only reads (no band runs over it) is read where
// its owner left it.
class ReportPipeline {
public:
    virtual ~ReportPipeline() = default;

    virtual QString name() const = 0;
    virtual QStringList fieldNames() const = 0;
    // Moves to the first row; false when there is none.
    virtual bool first() = 0;
    // Moves to the next row; false when there is none (the pipeline is then past its end).
    virtual bool next() = 0;
    // The value of a field of the current row, the name taken without regard to case.
    // An unknown field or no current row gives an invalid QVariant.
    virtual QVariant value(const QString &field) const = 0;

    // Called before a sub-report runs over this pipeline for a row of its master, so an
    // implementation can re-open or filter itself for that row. The default does nothing.
    virtual void masterChanged(const ReportRow &master) { Q_UNUSED(master); }

    bool hasField(const QString &field) const;
};

// Rows held in memory: used for small lists built by the program and by tests.
class InMemoryPipeline : public ReportPipeline {
public:
    InMemoryPipeline(const QString &name, const QStringList &fields);

    void addRow(const QVariantList &values);
    void clear();
    int rowCount() const { return m_rows.size(); }

    // Shows only the rows whose field equals the value (numbers compared as numbers,
    // the rest as text); an invalid field name shows every row again.
    void filterBy(const QString &field, const QVariant &value);
    void clearFilter() { filterBy(QString(), QVariant()); }

    // Run by masterChanged(): typically filterBy() on the master's key.
    void setOnMasterChanged(std::function<void(const ReportRow &master)> callback)
    {
        m_onMasterChanged = std::move(callback);
    }

    QString name() const override { return m_name; }
    QStringList fieldNames() const override { return m_fields; }
    bool first() override;
    bool next() override;
    QVariant value(const QString &field) const override;
    void masterChanged(const ReportRow &master) override;

private:
    bool matches(const QVariantList &row) const;
    bool seek(int from);

    QString m_name;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex;
    QVector<QVariantList> m_rows;
    int m_current = 0;
    int m_filterField = -1;
    QVariant m_filterValue;
    std::function<void(const ReportRow &)> m_onMasterChanged;
};

// Adds computed fields to another pipeline (for example a donor's initials beside the name).
// The source is not owned.
class ComputedPipeline : public ReportPipeline {
public:
    using Compute = std::function<QVariant(const ReportPipeline &source)>;
    explicit ComputedPipeline(ReportPipeline *source, const QString &name = QString());

    void addField(const QString &field, Compute compute);

    QString name() const override;
    QStringList fieldNames() const override;
    bool first() override { return m_source->first(); }
    bool next() override { return m_source->next(); }
    QVariant value(const QString &field) const override;
    void masterChanged(const ReportRow &master) override { m_source->masterChanged(master); }

private:
    ReportPipeline *m_source;
    QString m_name;
    QStringList m_computedNames;
    QHash<QString, Compute> m_computed;
};

// Equality used for groups and master links: numbers as numbers, dates as dates, the rest as text.
bool reportValuesEqual(const QVariant &a, const QVariant &b);
