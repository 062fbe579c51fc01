#pragma once

// Registers the stock windows (stock card, expiry write-off, storage maintenance,
// transfers, discard, autoclaving).
void registerStockWindows();
