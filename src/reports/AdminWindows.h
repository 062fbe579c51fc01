#pragma once

// Registers the administration windows of the blood bank (donation administration,
// financial report).
void registerAdminWindows();
