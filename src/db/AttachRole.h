#pragma once
#include <QString>

namespace db {

// The SQL role that this process's later attachments ask for (empty: none). The server's
// administrator tools attach as RDB$ADMIN to manage users; the program never sets one.
void setAttachRole(const QString &role);
QString attachRole();

} // namespace db
