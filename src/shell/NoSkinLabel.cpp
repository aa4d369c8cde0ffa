/*
 * Draws a label whose stored text colour is written back to the palette whenever the two differ at
 * paint time.
 */
#include "NoSkinLabel.h"

TCustomNoSkinLabel::TCustomNoSkinLabel(QWidget* parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TCustomNoSkinLabel::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    update();
}

void TCustomNoSkinLabel::paintEvent(QPaintEvent* event)
{
    QPalette pal = palette();
    // Setting the palette requests another paint; without this comparison, painting would repeat
    // endlessly.
    if (pal.color(QPalette::WindowText) != m_fontColor) {
        pal.setColor(QPalette::WindowText, m_fontColor);
        setPalette(pal);
    }
    QLabel::paintEvent(event);
}
