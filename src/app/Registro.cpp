/*
 * Fills the window registry at start-up: each library's register function puts its own window
 * classes in, so registraJanelas only calls them one after another before the main menu is built.
 */
#include "Registro.h"
#include "collection/CollectionWindows.h"
#include "core/CoreWindows.h"
#include "donorcards/DonorCardWindows.h"
#include "laboratory/LaboratoryWindows.h"
#include "processing/ProcessingWindows.h"
#include "reception/ReceptionWindows.h"
#include "reports/AdminWindows.h"
#include "reportcatalog/Relatorios.h"
#include "reference/ReferenceWindows.h"
#include "screening/ScreeningWindows.h"
#include "transfusion/TransfusionWindows.h"

// Each library registers its own windows.
void registraJanelas()
{
    registerCoreWindows();
    registerReferenceWindows();
    registerReceptionWindows();
    registerDonorCardWindows();
    registerScreeningWindows();
    registerCollectionWindows();
    registerLaboratoryWindows();
    registerProcessingWindows();
    registerAdminWindows();
    registerTransfusionWindows();
    registerReportCatalogWindows();
}
