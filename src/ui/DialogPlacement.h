#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

// Where a dialog goes and how large it is, apart from any window: the rules
// shared by every dialog of the program, designed at 96 pixels per inch.
class TxDialogPlacement
{
public:
    static constexpr int DesignPixelsPerInch = 96;

    // numerator / denominator rounded to the nearest integer, a half to the
    // even neighbour.
    static qint64 RoundHalfEven(qint64 numerator, qint64 denominator);

    // A designed length on a screen of pixelsPerInch: unchanged at 96,
    // otherwise scaled by (pixelsPerInch - 1) / 96.
    static int Scaled(int designed, int pixelsPerInch);
    static QSize Scaled(QSize designed, int pixelsPerInch);

    // Position relative to the work area: centred horizontally (halving
    // truncated), the top at two fifths of the free height (rounded), never
    // negative, so a dialog taller than the work area sits at its top.
    static QPoint Position(QSize workArea, QSize dialog);
    // The same in screen coordinates.
    static QPoint PositionOnWorkArea(const QRect& workArea, QSize dialog);
    // Plain centring on the work area (halving truncated, not negative).
    static QPoint CentredOnWorkArea(const QRect& workArea, QSize dialog);
};
