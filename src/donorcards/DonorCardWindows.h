#pragma once
// Puts the donor history, donor card and bleeding label windows into the window registry.
void registerDonorCardWindows();
