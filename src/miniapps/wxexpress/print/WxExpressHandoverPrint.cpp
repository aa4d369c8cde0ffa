/*
 * Lays the handover list out in millimetres and draws it on whatever paged device the caller
 * supplies. Paint moves a running y down the page, starts a new page when the next row or the
 * closing block would not fit, and returns the page count. Pager turns millimetres into device
 * units and counts the pages. WritePdf sets up an A4 PDF device, has Paint draw on it and then
 * checks the file on disk.
 */
#include "WxExpressHandoverPrint.h"

#include "miniapps/wxexpress/logic/005WxExpressHandover.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <array>

namespace {

// The list's table: column captions and widths in millimetres (180 in all,
// the width of A4 inside 15 mm margins).
struct Column
{
    const char* caption;
    double width;
    Qt::Alignment align;
};
// The order must match the cells array in Paint, which is read with the same index.
constexpr std::array<Column, 4> kColumns{{
    {"序号", 16, Qt::AlignCenter},
    {"快递单号", 74, Qt::AlignLeft | Qt::AlignVCenter},
    {"收件人", 50, Qt::AlignLeft | Qt::AlignVCenter},
    {"电话", 40, Qt::AlignLeft | Qt::AlignVCenter},
}};
constexpr double kRowHeight = 7.5;
constexpr double kFooterHeight = 10;
// The total and the two signature lines at the end of the list.
constexpr double kClosingHeight = 40;

// Positions and sizes go in as millimetres from the top left of the printable area; font sizes go
// in as points.
class Pager
{
public:
    Pager(QPainter& painter, QPagedPaintDevice& device) : m_painter(painter), m_device(device)
    {
        // Device dots per millimetre: at 300 dpi this is 300 / 25.4, about 11.8. The vertical
        // resolution serves both directions.
        m_unit = device.logicalDpiY() / 25.4;
        // The area inside the margins: A4 with 15 mm margins gives 180 by 267, so Bottom() is 257.
        const QRectF area = device.pageLayout().paintRect(QPageLayout::Millimeter);
        m_width = area.width();
        m_height = area.height();
    }

    double Unit() const { return m_unit; }
    double Width() const { return m_width; }
    double Bottom() const { return m_height - kFooterHeight; }
    int Pages() const { return m_pages; }

    QRectF Rect(double x, double y, double w, double h) const
    {
        return QRectF(x * m_unit, y * m_unit, w * m_unit, h * m_unit);
    }
    void Text(double x, double y, double w, double h, const QString& text, Qt::Alignment align, double points,
              bool bold = false)
    {
        QFont font = m_painter.font();
        // Points are not multiplied by m_unit, because the painter scales them to the device's
        // resolution itself.
        font.setPointSizeF(points);
        font.setBold(bold);
        m_painter.setFont(font);
        m_painter.drawText(Rect(x, y, w, h), static_cast<int>(align), text);
    }
    void Line(double x1, double y1, double x2, double y2)
    {
        m_painter.drawLine(QPointF(x1 * m_unit, y1 * m_unit), QPointF(x2 * m_unit, y2 * m_unit));
    }
    void NewPage()
    {
        m_device.newPage();
        ++m_pages;
    }

private:
    QPainter& m_painter;
    QPagedPaintDevice& m_device;
    double m_unit = 1;
    double m_width = 180;
    double m_height = 267;
    // A device begins on its first page without a newPage call, so counting starts at 1.
    int m_pages = 1;
};

void tableHead(Pager& pager, double y)
{
    double x = 0;
    for (const Column& column : kColumns) {
        // The text is set in 1.5 mm from both column edges; the rows in Paint use the same inset,
        // which keeps captions and cells aligned.
        pager.Text(x + 1.5, y, column.width - 3, kRowHeight, QString::fromUtf8(column.caption), column.align, 10.5,
                   true);
        x += column.width;
    }
    pager.Line(0, y, pager.Width(), y);
    pager.Line(0, y + kRowHeight, pager.Width(), y + kRowHeight);
}

} // namespace

int TWxExpressHandoverPrint::Paint(const T005WxExpressHandover& list, QPainter& painter, QPagedPaintDevice& device)
{
    Pager pager(painter, device);
    // A quarter of a millimetre, about 3 dots at 300 dpi; a fixed width in dots would change
    // thickness with the resolution.
    painter.setPen(QPen(Qt::black, 0.25 * pager.Unit()));
    const int count = static_cast<int>(list.Lines.size());
    const QString date = list.Date.toString(QStringLiteral("yyyy-MM-dd"));

    double y = 0;
    // Without a shop name the title moves up by 11 mm and takes its place.
    if (!list.ShopName.trimmed().isEmpty()) {
        pager.Text(0, y, pager.Width(), 10, list.ShopName.trimmed(), Qt::AlignCenter, 16, true);
        y += 11;
    }
    pager.Text(0, y, pager.Width(), 10, list.Title(), Qt::AlignCenter, 15, true);
    y += 13;
    pager.Text(0, y, pager.Width(), 7,
               QStringLiteral("快递公司：%1      日期：%2      共 %3 件").arg(list.CompanyName, date).arg(count),
               Qt::AlignLeft | Qt::AlignVCenter, 11);
    y += 10;

    const auto pageHead = [&](double top) {
        tableHead(pager, top);
        return top + kRowHeight;
    };
    y = pageHead(y);
    for (int i = 0; i < count; ++i) {
        // The test comes before drawing, so no row is split. On A4 with a shop name the first row
        // starts at 41.5 mm and 28 rows fit; a following page starts its rows at 7.5 mm and holds
        // 33.
        if (y + kRowHeight > pager.Bottom()) {
            pager.NewPage();
            y = pageHead(0);
        }
        const T005WxExpressHandover::Line& line = list.Lines.at(i);
        const QString cells[] = {QString::number(i + 1), line.WayBillNo, line.ReceiverName, line.PhoneTail};
        double x = 0;
        for (size_t c = 0; c < kColumns.size(); ++c) {
            pager.Text(x + 1.5, y, kColumns[c].width - 3, kRowHeight, cells[c], kColumns[c].align, 10.5);
            x += kColumns[c].width;
        }
        y += kRowHeight;
        pager.Line(0, y, pager.Width(), y);
    }

    // The block below takes 4 + 16 + 12 + 8 = 40 mm and is kept together, so the signatures are
    // not parted from the total. Its new page gets no table head, as no rows follow.
    if (y + kClosingHeight > pager.Bottom()) {
        pager.NewPage();
        y = 0;
    }
    y += 4;
    pager.Text(0, y, pager.Width(), 8, QStringLiteral("合计：%1 件").arg(count), Qt::AlignLeft | Qt::AlignVCenter, 12,
               true);
    y += 16;
    // Two halves side by side: at a width of 180 the left signature line runs from 28 to 82 mm and
    // the right one from 118 to 180.
    const double half = pager.Width() / 2;
    pager.Text(0, y, 40, 8, QStringLiteral("寄件方签字："), Qt::AlignLeft | Qt::AlignBottom, 11);
    pager.Line(28, y + 8, half - 8, y + 8);
    pager.Text(half, y, 40, 8, QStringLiteral("快递员签字："), Qt::AlignLeft | Qt::AlignBottom, 11);
    pager.Line(half + 28, y + 8, pager.Width(), y + 8);
    y += 12;
    pager.Text(0, y, 40, 8, QStringLiteral("日期："), Qt::AlignLeft | Qt::AlignBottom, 11);
    pager.Line(14, y + 8, half - 8, y + 8);
    pager.Text(half, y, 40, 8, QStringLiteral("日期："), Qt::AlignLeft | Qt::AlignBottom, 11);
    pager.Line(half + 14, y + 8, pager.Width(), y + 8);
    return pager.Pages();
}

bool TWxExpressHandoverPrint::WritePdf(const T005WxExpressHandover& list, const QString& fileName, QString* error)
{
    // QPdfWriter reports no write error: the folder is checked first and the
    // file afterwards.
    const QFileInfo target(fileName);
    if (!target.absoluteDir().exists()) {
        if (error)
            *error = QStringLiteral("文件夹不存在：%1").arg(target.absolutePath());
        return false;
    }
    {
        // The inner block destroys painter and writer before the file is examined, so the size
        // check sees a finished file.
        QPdfWriter writer(fileName);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // Page size, margins and resolution have to be set before Paint, because Pager reads them
        // once when it is built.
        writer.setResolution(300);
        writer.setTitle(list.Title());
        writer.setCreator(QStringLiteral("wxexpress"));
        // Declared after the writer, so it is destroyed first, also on the early return; a painter
        // must not outlive its device.
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("无法写入文件：%1").arg(fileName);
            return false;
        }
        Paint(list, painter, writer);
        painter.end();
    }
    const QFileInfo written(fileName);
    if (!written.exists() || written.size() == 0) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(fileName);
        return false;
    }
    return true;
}
