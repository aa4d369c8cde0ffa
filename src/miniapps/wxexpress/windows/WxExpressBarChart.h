#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// A small bar chart drawn with QPainter: one bar per label with its value
// above it, the labels below (every n-th when they would overlap). Enough
// for the counts of the statistics view; Qt Charts would add a library of
// several megabytes (with its OpenGL dependencies) for this one picture.
class TWxExpressBarChart : public QWidget
{
    Q_OBJECT

public:
    explicit TWxExpressBarChart(QWidget* parent = nullptr);

    struct Bar
    {
        QString Label;
        qint64 Value = 0;
    };
    void SetBars(const QList<Bar>& bars);
    const QList<Bar>& Bars() const { return m_bars; }

    QSize sizeHint() const override { return {600, 220}; }

    // Where the bars stand: the axis is its bottom line.
    QRect PlotRect() const;
    // Every how many bars a label is drawn so that labels do not overlap.
    int LabelEvery() const;
    // Where bar i's label is drawn below the axis: centred under the bar,
    // moved inside the widget at its ends, never up onto the axis.
    QRectF LabelRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Bar> m_bars;
};
