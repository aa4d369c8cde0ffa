/*
 * Draws labelled bars scaled to the largest value, on a white background. SetBars stores the data
 * and asks for a repaint; paintEvent then works out the whole layout from the current size and
 * font, so a resize needs no stored geometry to be updated.
 */
#include "WxExpressBarChart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

TWxExpressBarChart::TWxExpressBarChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chart"));
    setMinimumHeight(160);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void TWxExpressBarChart::SetBars(const QList<Bar>& bars)
{
    m_bars = bars;
    update();
}

void TWxExpressBarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    // The top margin leaves room for the value above the tallest bar, the bottom one for the
    // labels.
    const QRect plot = rect().adjusted(12, textHeight + 8, -12, -(textHeight + 10));
    painter.setPen(QColor(120, 120, 120));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    // This return also protects the code below, which dereferences the largest element and divides
    // by the number of bars.
    if (m_bars.isEmpty() || plot.width() <= 0 || plot.height() <= 0) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("没有寄件记录"));
        return;
    }
    // At least 1, so that bars which are all zero don't cause a division by zero.
    const qint64 top =
        std::max<qint64>(1, std::max_element(m_bars.begin(), m_bars.end(), [](const Bar& a, const Bar& b) {
                                return a.Value < b.Value;
                            })->Value);
    const int count = static_cast<int>(m_bars.size());
    const double slot = static_cast<double>(plot.width()) / count;
    // Two bars are not two walls: a bar is never wider than 60 pixels.
    const double barWidth = std::clamp(slot * 0.7, 1.0, 60.0);
    // Labels and values only where they fit: every n-th one.
    int widest = 0;
    for (const Bar& bar : m_bars)
        widest = std::max(
            {widest, metrics.horizontalAdvance(bar.Label), metrics.horizontalAdvance(QString::number(bar.Value))});
    // With a widest text of 34 pixels and slots of 10, (34 + 6) / 10 gives 4: bars 0, 4, 8 and so
    // on get their texts.
    const int every = std::max(1, static_cast<int>(std::ceil((widest + 6) / std::max(slot, 1.0))));
    for (int i = 0; i < count; ++i) {
        const Bar& bar = m_bars.at(i);
        const double height = static_cast<double>(plot.height()) * static_cast<double>(bar.Value) / top;
        const double x = plot.left() + i * slot + (slot - barWidth) / 2;
        const QRectF rectangle(x, plot.bottom() - height, barWidth, height);
        painter.fillRect(rectangle, QColor(46, 139, 87));
        if (i % every != 0)
            continue;
        // The text area is as wide as the skipped slots together and centred on its bar: with
        // every = 3 it starts one slot further left.
        const QRectF labelSlot(plot.left() + i * slot - (every - 1) * slot / 2, 0, slot * every, textHeight);
        painter.setPen(Qt::black);
        painter.drawText(labelSlot.translated(0, plot.bottom() + 4), Qt::AlignCenter, bar.Label);
        painter.drawText(labelSlot.translated(0, rectangle.top() - textHeight - 2), Qt::AlignCenter,
                         QString::number(bar.Value));
    }
}
