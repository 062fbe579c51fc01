#pragma once

// Registers the utility windows (audit trail, backup, about) in the window registry.
void registerUtilityWindows();
