#pragma once
// Puts the screening windows (haematological and clinical screening, self-exclusion vote) into the window registry.
void registerScreeningWindows();
