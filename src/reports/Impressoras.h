#pragma once
#include <QSizeF>
#include <QString>

// The printing queues (CUPS) of this workstation, from [Instalacao] of CRUORIX.INI: Impressora for
// everything printed without the dialog (empty: the system's default printer) and
// ImpressoraEtiquetas for label stock (empty: the same as Impressora).
struct Impressoras {
    QString lista;
    QString etiquetas;
};
Impressoras leImpressoras(const QString &iniPath);

// A page no larger than this on each side (mm) is a label.
constexpr double kEtiquetaMaxMm = 110.0;
// The queue for a page of this size (mm): the label queue for a label when there is one.
QString filaPara(const QSizeF &paginaMm, const Impressoras &impressoras);
