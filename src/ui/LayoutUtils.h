#pragma once

#include <QString>

class QColor;
class QLabel;
class QWidget;
class QToolButton;

// The shared look of toolbars and module windows. Toolbar buttons are tool
// buttons; their "tag" property says in which toolbars they show (a tag
// holding "1" in master toolbars, "2" in detail toolbars, 12 in both) and an
// "align" property of "right" puts them on the right side.
class TLayoutUtils
{
public:
    enum class ToolBarMode { Master, Detail };

    static void SetToolBarAsMaster(QWidget* panel);
    static void SetToolBarAsDetail(QWidget* panel);
    static void SetToolBar(QWidget* panel, ToolBarMode mode);
    static void SetFormStyle_Left_Right(QWidget* form);
    static void SetFormStyle_WebHome(QWidget* form);

    // A button's width: glyph width + 6 (half the glyph for two-image
    // glyphs) and caption width + 8, each only when present.
    static int ButtonWidth(int glyphWidth, bool twoImageGlyph, int captionWidth);
    // Whether a button of that tag shows in a toolbar of the mode.
    static bool ShowsInMode(int tag, ToolBarMode mode);
    // A label whose text has the colour (through its palette, so that style
    // sheets of the window still apply).
    static QLabel* ColouredLabel(const QString& text, const QColor& colour, QWidget* parent);
};
