/*
 * A label that acts as a hyperlink: entering and leaving switch the underline, and releasing the
 * left button over it may open the address and then signals the click.
 */
#include "VorlLinkLabel.h"

#include "shell/ShellOpen.h"

#include <QMouseEvent>

TVorlLinkLabel::TVorlLinkLabel(QWidget* parent) : TNoSkinLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(QFont(QStringLiteral("SimSun"), 9));
    SetFontColor(Qt::blue);
}

void TVorlLinkLabel::setUnderlined(bool underlined)
{
    QFont f = font();
    f.setUnderline(underlined);
    setFont(f);
}

void TVorlLinkLabel::enterEvent(QEnterEvent* event)
{
    setUnderlined(true);
    TNoSkinLabel::enterEvent(event);
}

void TVorlLinkLabel::leaveEvent(QEvent* event)
{
    setUnderlined(false);
    TNoSkinLabel::leaveEvent(event);
}

void TVorlLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    TNoSkinLabel::mouseReleaseEvent(event);
    // Dragging off the label before letting go cancels the click, as on a push button.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (FUrlAutoOpen && !FUrl.isEmpty())
        TxShell::OpenUrl(FUrl);
    Q_EMIT Clicked();
}
