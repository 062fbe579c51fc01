/*
 * Adds the three utility window classes to the window registry, one registerWindow call each.
 */
#include "UtilityWindows.h"
#include "Auditoria.h"
#include "CopiaSegurancaJanela.h"
#include "Sobre.h"
#include "core/Janelas.h"

void registerUtilityWindows()
{
    registerWindow<TfrmAuditoria>();
    registerWindow<TfrmCopiaSeguranca>();
    registerWindow<TfrmSobre>();
}
