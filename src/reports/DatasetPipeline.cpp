/*
 * Adapts a db::Dataset to the report engine's pipeline interface. first and next move the
 * dataset's cursor, and m_past records whether it ran past the end. value reads the current row,
 * adding the computed "Iniciais" field when asked. masterChanged hands each master row to the
 * optional callback, which can reopen the detail dataset.
 */
#include "DatasetPipeline.h"
#include "core/Funcoes.h"

DatasetPipeline::DatasetPipeline(const QString &name, db::Dataset *dataset, bool iniciais)
    : m_name(name), m_ds(dataset), m_iniciais(iniciais)
{
}

QStringList DatasetPipeline::fieldNames() const
{
    QStringList out;
    for (const db::DataField &f : m_ds->fields())
        out << f.name();
    if (m_iniciais)
        out << QStringLiteral("Iniciais");
    return out;
}

bool DatasetPipeline::first()
{
    if (!m_ds->isOpen())
        return false;
    m_ds->first();
    // An open but empty dataset makes first fail, and next then stays false until first is called
    // again.
    m_past = m_ds->rowCount() == 0;
    return !m_past;
}

bool DatasetPipeline::next()
{
    if (m_past || !m_ds->isOpen())
        return false;
    m_ds->next();
    m_past = m_ds->eof();
    return !m_past;
}

QVariant DatasetPipeline::value(const QString &field) const
{
    if (!m_ds->isOpen() || m_ds->rowCount() == 0)
        return QVariant();
    if (m_iniciais && field.compare(QLatin1String("Iniciais"), Qt::CaseInsensitive) == 0) {
        // NOME is tried before DOADOR, and the first column present gives the initials; with
        // neither, the field is an invalid QVariant.
        for (const char *nome : {"NOME", "DOADOR"})
            if (m_ds->fieldIndex(QLatin1String(nome)) >= 0)
                return IniciaisdoNome(m_ds->value(QLatin1String(nome)).toString());
        return QVariant();
    }
    const int i = m_ds->fieldIndex(field);
    return i < 0 ? QVariant() : m_ds->value(i);
}

void DatasetPipeline::masterChanged(const ReportRow &master)
{
    if (onMasterChanged)
        onMasterChanged(*m_ds, master);
}
