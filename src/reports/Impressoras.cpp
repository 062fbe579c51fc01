/*
 * Reads the workstation's two printer queue names from the ini file and picks one of them for a
 * given page size.
 */
#include "Impressoras.h"
#include "core/IniFile.h"

Impressoras leImpressoras(const QString &iniPath)
{
    IniFile ini;
    ini.load(iniPath);
    return {ini.readString(QStringLiteral("Instalacao"), QStringLiteral("Impressora")),
            ini.readString(QStringLiteral("Instalacao"), QStringLiteral("ImpressoraEtiquetas"))};
}

QString filaPara(const QSizeF &paginaMm, const Impressoras &impressoras)
{
    // Example: a 100 by 50 mm page counts as a label and a 210 by 297 page does not; a side of
    // zero never counts.
    const bool etiqueta = paginaMm.width() > 0 && paginaMm.height() > 0 && paginaMm.width() <= kEtiquetaMaxMm
        && paginaMm.height() <= kEtiquetaMaxMm;
    return etiqueta && !impressoras.etiquetas.isEmpty() ? impressoras.etiquetas : impressoras.lista;
}
