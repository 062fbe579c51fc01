/*
 * Defines the cruorix.db logging category that DbLog.h declares.
 */
#include "DbLog.h"

Q_LOGGING_CATEGORY(lcDb, "cruorix.db")
