#pragma once

#include <QString>

class QPagedPaintDevice;
class QPainter;
class T005WxExpressHandover;

// Draws the handover list on A4 pages: the shop, the title, the date, the
// courier and the count, the numbered table (its head repeated on every
// page), the total and the lines for both signatures, and the page numbers.
// The same drawing goes to a PDF file, to a printer and to the preview.
class TWxExpressHandoverPrint
{
public:
    // Paints on the painter's device (begun on it); new pages as needed.
    // The number of pages.
    static int Paint(const T005WxExpressHandover& list, QPainter& painter, QPagedPaintDevice& device);
    // Writes an A4 PDF; false with the reason when the file cannot be written.
    static bool WritePdf(const T005WxExpressHandover& list, const QString& fileName, QString* error = nullptr);
};
