/*
 * Formats the printed period text and turns an optional code into a LIKE pattern.
 */
#include "RelCatalogo.h"

QString textoPeriodo(const QDate &d1, const QDate &d2)
{
    const QString f = QStringLiteral("dd/MM/yyyy");
    return d1.toString(f) + QStringLiteral(" à ") + d2.toString(f);
}

QString padraoCodigo(int codigo)
{
    return codigo > 0 ? QString::number(codigo) : QStringLiteral("%");
}
