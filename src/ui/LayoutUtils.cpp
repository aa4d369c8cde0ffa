/*
 * Gives toolbars and module windows their common heights, margins and button widths. The form
 * styles look up panels by object name, skip those that are absent, and pass toolbars on to the
 * shared toolbar routine. That routine hides buttons by tag and sizes the rest from their icon and
 * caption.
 */
#include "LayoutUtils.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

#include <QBoxLayout>
#include <QFrame>
#include <QToolButton>

namespace {

void removeBevels(QWidget* panel)
{
    // A plain widget that isn't a QFrame has no frame to remove and is left alone.
    if (auto* frame = qobject_cast<QFrame*>(panel))
        frame->setFrameShape(QFrame::NoFrame);
}

} // namespace

bool TLayoutUtils::ShowsInMode(int tag, ToolBarMode mode)
{
    if (tag <= 0)
        return true;
    // The tag is read as decimal digits: 12 shows in both modes, 2 only in detail, 3 in neither.
    // Zero or less, including an unset tag, shows everywhere.
    return QString::number(tag).contains(mode == ToolBarMode::Master ? QLatin1Char('1') : QLatin1Char('2'));
}

int TLayoutUtils::ButtonWidth(int glyphWidth, bool twoImageGlyph, int captionWidth)
{
    int width = 0;
    // A 16-pixel glyph with a 30-pixel caption gives 22 + 38 = 60; a two-image glyph of 32 counts
    // as 16.
    if (glyphWidth > 0)
        width += (twoImageGlyph ? glyphWidth / 2 : glyphWidth) + 6;
    if (captionWidth > 0)
        width += captionWidth + 8;
    return width;
}

void TLayoutUtils::SetToolBarAsMaster(QWidget* panel)
{
    SetToolBar(panel, ToolBarMode::Master);
}

void TLayoutUtils::SetToolBarAsDetail(QWidget* panel)
{
    SetToolBar(panel, ToolBarMode::Detail);
}

void TLayoutUtils::SetToolBar(QWidget* panel, ToolBarMode mode)
{
    if (!panel || !panel->window())
        return;
    const bool master = mode == ToolBarMode::Master;
    removeBevels(panel);
    panel->setFixedHeight(master ? 34 : 27);
    const int vertical = master ? 3 : 1;
    if (auto* box = qobject_cast<QBoxLayout*>(panel->layout())) {
        box->setContentsMargins(2, vertical, 2, vertical);
        box->setSpacing(4);
    }
    // The search is recursive, so buttons in nested widgets are styled too.
    const QList<QToolButton*> buttons = panel->findChildren<QToolButton*>();
    for (QToolButton* button : buttons) {
        const int tag = button->property("tag").toInt();
        // Buttons are only ever hidden here; a later call with the other mode doesn't bring them
        // back.
        if (!button->isHidden() && tag > 0 && !ShowsInMode(tag, mode))
            button->hide();
        button->setCursor(Qt::PointingHandCursor);
        const bool hasGlyph = !button->icon().isNull();
        const int glyph = hasGlyph ? button->iconSize().width() : 0;
        const int caption = button->text().isEmpty() ? 0 : button->fontMetrics().horizontalAdvance(button->text());
        if (glyph > 0 && caption > 0)
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        const int width = ButtonWidth(glyph, false, caption);
        // The extra 8 comes on top of ButtonWidth, so 60 becomes 68. A button with neither icon
        // nor text keeps its width.
        if (width > 0)
            button->setFixedWidth(width + 8);
    }
}

void TLayoutUtils::SetFormStyle_Left_Right(QWidget* form)
{
    if (!form)
        return;
    for (const char* name : {"layoutRoot", "layoutLeft", "layoutRight"}) {
        if (auto* panel = form->findChild<QWidget*>(QLatin1String(name)))
            removeBevels(panel);
    }
    if (auto* toolbar = form->findChild<QWidget*>(QStringLiteral("pnlToolbar")))
        SetToolBarAsMaster(toolbar);
    for (const char* name : {"pnlBack", "pnlSpace"}) {
        if (auto* panel = form->findChild<QWidget*>(QLatin1String(name))) {
            removeBevels(panel);
            // The same height as a master toolbar, so these panels line up with it.
            panel->setFixedHeight(34);
        }
    }
}

void TLayoutUtils::SetFormStyle_WebHome(QWidget* form)
{
    if (!form)
        return;
    if (auto* toolbar = form->findChild<QWidget*>(QStringLiteral("pnlToolbar"))) {
        removeBevels(toolbar);
        SetToolBarAsMaster(toolbar);
    }
    if (auto* help = form->findChild<QWidget*>(QStringLiteral("pnlHelp"))) {
        removeBevels(help);
        help->setFixedWidth(300);
        // Also fixes the height at 34; the width of 300 set above stays.
        SetToolBarAsMaster(help);
    }
}

QLabel* TLayoutUtils::ColouredLabel(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    // Changes a copy of the label's own palette, so its other colours stay as they were.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}
