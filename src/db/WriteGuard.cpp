#include "WriteGuard.h"

#include "Log.h"

namespace db {

WriteGuard::~WriteGuard()
{
    if (m_committed || !m_tr.isActive())
        return;
    try {
        m_tr.rollbackRetaining();
    } catch (const DbError &e) {
        // the connection itself failed: the engine drops the transaction's work anyway
        qCWarning(lcDb) << "rollback of" << m_tr.name() << "failed:" << e.text() << e.codes();
    }
}

void WriteGuard::commit()
{
    m_tr.commitRetaining();
    m_committed = true;
}

} // namespace db
