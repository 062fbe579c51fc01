#pragma once
// Puts the windows of this library (users) into the window registry.
void registerCoreWindows();
