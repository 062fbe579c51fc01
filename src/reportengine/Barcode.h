#pragma once
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

// zint's symbology number for a template name (code128, code39, ean13, itf, qrcode,
// datamatrix, pdf417); -1 when unknown.
int barcodeSymbology(const QString &type);
bool barcodeIsTwoDimensional(int symbology);

struct BarcodeBars {
    bool ok = false;
    QString error;
    QSizeF size;            // in modules
    QVector<QRectF> bars;   // dark rectangles, in modules
};

// Encodes the data with zint; the result is resolution-free and is scaled by the caller.
BarcodeBars encodeBarcode(int symbology, const QString &data);
