#pragma once

#include <QColor>
#include <QLabel>

// A transparent label that keeps its own text colour whatever the style
// says: the colour is applied to its palette before each paint.
class TCustomNoSkinLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TCustomNoSkinLabel(QWidget* parent = nullptr);

    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fontColor = Qt::green;
};

class TNoSkinLabel : public TCustomNoSkinLabel
{
    Q_OBJECT

public:
    using TCustomNoSkinLabel::TCustomNoSkinLabel;
};
