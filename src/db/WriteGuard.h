#pragma once
#include "Database.h"

namespace db {

// Guards one write on a transaction: commit() commits retaining; leaving the scope
// without a commit rolls back retaining, so an exception never leaves half a write
// pending on the transaction.
class WriteGuard {
public:
    explicit WriteGuard(Transaction &tr) : m_tr(tr) {}
    ~WriteGuard();
    WriteGuard(const WriteGuard &) = delete;
    WriteGuard &operator=(const WriteGuard &) = delete;

    void commit();
    bool committed() const { return m_committed; }
    Transaction &transaction() const { return m_tr; }

private:
    Transaction &m_tr;
    bool m_committed = false;
};

} // namespace db
