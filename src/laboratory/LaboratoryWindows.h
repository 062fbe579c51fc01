#pragma once
// Puts the laboratory windows (sample reception, immunohematology, serology) into the window registry.
void registerLaboratoryWindows();
