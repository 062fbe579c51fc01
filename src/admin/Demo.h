#pragma once
#include "db/Database.h"

// Fills a freshly created database with N synthetic persons and their donations,
// stock, transfusions and results, consistent with the status rules.
void fillDemo(db::Database &database, int persons);
