#pragma once
#include <QLoggingCategory>

// Database events worth an administrator's look: connections that fail and why.
// Never a parameter value or a password.
Q_DECLARE_LOGGING_CATEGORY(lcDb)
