#pragma once
// Puts the laboratory windows (sample reception, immunohematology) into the window registry.
void registerLaboratoryWindows();
