#include "Demo.h"

#include <stdexcept>

void fillDemo(db::Database &, int)
{
    throw std::runtime_error("demo data is not available in this build");
}
