#pragma once
// Puts the collection room's windows into the window registry.
void registerCollectionWindows();
