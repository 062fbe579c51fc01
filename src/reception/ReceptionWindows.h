#pragma once
// Puts the reception desk's windows (persons, donations) into the window registry.
void registerReceptionWindows();
