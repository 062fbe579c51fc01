#pragma once
// Kept for older includes: the test environment lives in TestEnv.h.
#include "TestEnv.h"
