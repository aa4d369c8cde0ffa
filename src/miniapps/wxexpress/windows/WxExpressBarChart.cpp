/*
 * Draws a bar chart from a stored list of labels and values. SetBars replaces the list and asks
 * for a repaint; paintEvent then works everything out from the current size and font, so no
 * geometry is cached. PlotRect fixes the bar area, LabelEvery picks the bars that carry text and
 * LabelRect places it, the last two dividing the plot width by the number of bars as the painting
 * does.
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

namespace {

// Space between the axis and the labels below it.
constexpr int kLabelGap = 4;

} // namespace

// The margins leave room for a line of text above the bars and one below the axis. With a font
// height of 15, a 600 by 220 widget gives a plot at (12, 23), 576 wide and 172 high.
QRect TWxExpressBarChart::PlotRect() const
{
    const int textHeight = fontMetrics().height();
    return rect().adjusted(12, textHeight + 8, -12, -(textHeight + kLabelGap + 6));
}

// Values are measured too, as they are drawn at the same bars. With 30 bars over 576 pixels a slot
// is 19.2; a widest text of 40 plus 6 for spacing takes 2.4 slots, so every third bar gets text.
int TWxExpressBarChart::LabelEvery() const
{
    const QFontMetrics metrics = fontMetrics();
    const double slot = static_cast<double>(PlotRect().width()) / std::max<qsizetype>(1, m_bars.size());
    int widest = 0;
    for (const Bar& bar : m_bars)
        widest = std::max(
            {widest, metrics.horizontalAdvance(bar.Label), metrics.horizontalAdvance(QString::number(bar.Value))});
    return std::max(1, static_cast<int>(std::ceil((widest + 6) / std::max(slot, 1.0))));
}

QRectF TWxExpressBarChart::LabelRect(int index) const
{
    const QRect plot = PlotRect();
    const double slot = static_cast<double>(plot.width()) / std::max<qsizetype>(1, m_bars.size());
    const QFontMetrics metrics = fontMetrics();
    // A label wider than its slot spreads over neighbours that LabelEvery leaves without text.
    const double width = std::max<double>(slot, metrics.horizontalAdvance(m_bars.value(index).Label) + 6);
    const double centre = plot.left() + (index + 0.5) * slot;
    // The first and last labels would reach past the widget's edges.
    const double left = std::clamp(centre - width / 2, 0.0, std::max(0.0, width < this->width() ? this->width() - width : 0.0));
    return {left, static_cast<double>(plot.bottom() + 1 + kLabelGap), width, static_cast<double>(metrics.height())};
}

void TWxExpressBarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int textHeight = fontMetrics().height();
    const QRect plot = PlotRect();
    painter.setPen(QColor(120, 120, 120));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    // Returning here also keeps an empty list from the maximum and the division by count below.
    if (m_bars.isEmpty() || plot.width() <= 0 || plot.height() <= 0) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("没有寄件记录"));
        return;
    }
    // At least 1, so that bars that are all zero do not divide by zero.
    const qint64 top =
        std::max<qint64>(1, std::max_element(m_bars.begin(), m_bars.end(), [](const Bar& a, const Bar& b) {
                                return a.Value < b.Value;
                            })->Value);
    const int count = static_cast<int>(m_bars.size());
    const double slot = static_cast<double>(plot.width()) / count;
    // Two bars are not two walls: a bar is never wider than 60 pixels.
    const double barWidth = std::clamp(slot * 0.7, 1.0, 60.0);
    // Labels and values only where they fit: every n-th one.
    const int every = LabelEvery();
    for (int i = 0; i < count; ++i) {
        const Bar& bar = m_bars.at(i);
        const double height = static_cast<double>(plot.height()) * static_cast<double>(bar.Value) / top;
        const double x = plot.left() + i * slot + (slot - barWidth) / 2;
        const QRectF rectangle(x, plot.bottom() - height, barWidth, height);
        painter.fillRect(rectangle, QColor(46, 139, 87));
        if (i % every != 0)
            continue;
        const QRectF label = LabelRect(i);
        painter.setPen(Qt::black);
        painter.drawText(label, Qt::AlignCenter, bar.Label);
        const QRectF value(label.left(), rectangle.top() - textHeight - 2, label.width(), textHeight);
        painter.drawText(value, Qt::AlignCenter, QString::number(bar.Value));
    }
}
