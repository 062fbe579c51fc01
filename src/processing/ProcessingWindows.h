#pragma once
// Puts the processing (fractionation) windows into the window registry.
void registerProcessingWindows();
