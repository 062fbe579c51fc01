#pragma once
// Puts the reference-table maintenance windows into the window registry.
void registerReferenceWindows();
