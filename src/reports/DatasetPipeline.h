#pragma once
#include "db/Dataset.h"
#include "reportengine/ReportPipeline.h"

#include <functional>

// A pipeline over a dataset of the program. With initials on, the computed field
// "Iniciais" holds the initials of the row's donor name (Nome, Doador or DOADOR).
class DatasetPipeline : public ReportPipeline {
public:
    DatasetPipeline(const QString &name, db::Dataset *dataset, bool iniciais = false);

    QString name() const override { return m_name; }
    QStringList fieldNames() const override;
    bool first() override;
    bool next() override;
    QVariant value(const QString &field) const override;
    void masterChanged(const ReportRow &master) override;

    db::Dataset *dataset() const { return m_ds; }
    // Run before a sub-report reads this pipeline for a row of its master (e.g. reopen with its key).
    std::function<void(db::Dataset &, const ReportRow &master)> onMasterChanged;

private:
    QString m_name;
    db::Dataset *m_ds;
    bool m_iniciais;
    bool m_past = false;
};
