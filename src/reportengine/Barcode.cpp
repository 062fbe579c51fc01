/*
 * Maps template barcode type names to zint symbologies and encodes data with zint into a
 * resolution-free list of dark rectangles. encodeBarcode asks zint for a vector buffer and keeps
 * its dark rectangles with the symbol's size. The caller scales them to the page. Every failure
 * path returns ok false with a message.
 */
#include "Barcode.h"

#include <QHash>

#include <zint.h>

int barcodeSymbology(const QString &type)
{
    static const QHash<QString, int> names = {
        {QStringLiteral("code128"), BARCODE_CODE128},   {QStringLiteral("code39"), BARCODE_CODE39},
        {QStringLiteral("ean13"), BARCODE_EANX},        {QStringLiteral("itf"), BARCODE_C25INTER},
        {QStringLiteral("qrcode"), BARCODE_QRCODE},     {QStringLiteral("datamatrix"), BARCODE_DATAMATRIX},
        {QStringLiteral("pdf417"), BARCODE_PDF417},
    };
    // The lookup lowers the name, so "QRCode" and "qrcode" give the same symbology.
    return names.value(type.toLower(), -1);
}

bool barcodeIsTwoDimensional(int symbology)
{
    return symbology == BARCODE_QRCODE || symbology == BARCODE_DATAMATRIX || symbology == BARCODE_PDF417;
}

BarcodeBars encodeBarcode(int symbology, const QString &data)
{
    BarcodeBars out;
    // Empty data fails before zint is called.
    if (data.isEmpty()) {
        out.error = QStringLiteral("sem dados");
        return out;
    }
    zint_symbol *symbol = ZBarcode_Create();
    if (!symbol) {
        out.error = QStringLiteral("sem memória");
        return out;
    }
    symbol->symbology = symbology;
    // The text is passed as UTF-8 in zint's Unicode mode. The human-readable line, the quiet zone
    // and the border are turned off, so the output holds only the bars.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const QByteArray utf8 = data.toUtf8();
    int rc = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()));
    // Results below ZINT_ERROR are warnings; the symbol is still drawn and the warning is not
    // reported.
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer_Vector(symbol, 0);
    if (rc >= ZINT_ERROR || !symbol->vector) {
        out.error = QString::fromLatin1(symbol->errtxt);
        ZBarcode_Delete(symbol);
        return out;
    }
    out.size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour == -1 || r->colour == 7) // foreground or black
            out.bars.append(QRectF(r->x, r->y, r->width, r->height));
    }
    // An encoding with no dark rectangle or zero size is reported as a failure, not as an empty
    // success.
    out.ok = !out.bars.isEmpty() && out.size.width() > 0 && out.size.height() > 0;
    if (!out.ok)
        out.error = QStringLiteral("código vazio");
    ZBarcode_Delete(symbol);
    return out;
}
