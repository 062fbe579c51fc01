/*
 * Declares the function that registers the three transfusion windows.
 */
#pragma once
void registerTransfusionWindows();
