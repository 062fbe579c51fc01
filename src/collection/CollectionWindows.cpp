/*
 * Registers the collection room window, TfrmColeta, in the window registry.
 */
#include "CollectionWindows.h"
#include "Coleta.h"
#include "core/Janelas.h"

void registerCollectionWindows() { registerWindow<TfrmColeta>(); }
