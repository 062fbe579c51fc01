/*
 * Hands each of the six stock window classes to registerWindow in turn, so one call to
 * registerStockWindows covers every stock window.
 */
#include "StockWindows.h"
#include "Autoclave.h"
#include "BxEstoque.h"
#include "Descarte.h"
#include "Estoque.h"
#include "ManutencaoEstoque.h"
#include "Transferencia.h"
#include "core/Janelas.h"

void registerStockWindows()
{
    registerWindow<TfrmEstoque>();
    registerWindow<TfrmBxEstoque>();
    registerWindow<TfrmManutencao_Estoque>();
    registerWindow<TfrmTransferencia>();
    registerWindow<TfrmDescarte>();
    registerWindow<TfrmAutoclave>();
}
