#pragma once
// What the report catalogue's reports share: for a filter, a report says what to print
// (template, its main query, element texts, the message when there is nothing), before
// anything is opened; the report window and cruorix-admin report run it.

#include <QDate>
#include <QHash>
#include <QVariantMap>
#include <QString>

// What a report run reads and prints, before anything is opened: the template, its main query
// (pipeline, SQL made of fixed pieces, parameter values) and the element texts.
struct PlanoCatalogo {
    QString erro;      // a filter missing: this warning is shown and nothing runs
    QString modelo;
    QString msgVazio;
    QString pipeline;
    QString sql;
    QVariantMap params;
    bool iniciais = false;
    QList<QPair<QString, QString>> elementos;
};

// "dd/MM/yyyy à dd/MM/yyyy"
QString textoPeriodo(const QDate &d1, const QDate &d2);
// An optional code as the pattern of a LIKE condition: 0 or less matches everything.
QString padraoCodigo(int codigo);
