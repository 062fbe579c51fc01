#pragma once
#include <QString>
#include <QVariant>

// The text a field prints for a value and its display format.
// Dates and times use Qt's date patterns ("dd/MM/yyyy"); numbers a pattern such as "0",
// "#,##0.00" or "000000", with literal text before or after ("0 ml"), printed the Brazilian
// way (1.234,50). Without a format: dates dd/MM/yyyy, date-times dd/MM/yyyy hh:mm, times
// hh:mm, whole numbers as they are, other numbers with a decimal comma.
QString formatReportValue(const QVariant &value, const QString &format, bool blankWhenZero = false);

bool isNumericValue(const QVariant &value);
