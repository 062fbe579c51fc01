#pragma once
// Puts every window class the menu opens into the window registry.
void registraJanelas();
