/*
 * Pure arithmetic for placing and scaling dialogs: lengths, sizes and work areas go in, pixels
 * come out, and no state is kept. Both the scaling and the two-fifths rule go through one rounding
 * routine, while centring truncates.
 */
#include "DialogPlacement.h"

#include <algorithm>

qint64 TxDialogPlacement::RoundHalfEven(qint64 numerator, qint64 denominator)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    qint64 quotient = numerator / denominator;
    qint64 remainder = numerator % denominator;
    // Floor division, so the remainder is in [0, denominator).
    if (remainder < 0) {
        quotient -= 1;
        remainder += denominator;
    }
    const qint64 twice = remainder * 2;
    // The odd test compares with 0 because % yields -1 for a negative odd quotient. For -5 / 2 the
    // floor step gives quotient -3 and remainder 1, a tie, and the odd -3 moves up to -2.
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        quotient += 1;
    return quotient;
}

int TxDialogPlacement::Scaled(int designed, int pixelsPerInch)
{
    if (pixelsPerInch == DesignPixelsPerInch || pixelsPerInch <= 1)
        return designed;
    // At 120 pixels per inch a length of 100 becomes 11900 / 96, about 123.96, so 124. The product
    // is taken in 64 bits.
    return static_cast<int>(RoundHalfEven(qint64(designed) * (pixelsPerInch - 1), DesignPixelsPerInch));
}

QSize TxDialogPlacement::Scaled(QSize designed, int pixelsPerInch)
{
    return QSize(Scaled(designed.width(), pixelsPerInch), Scaled(designed.height(), pixelsPerInch));
}

QPoint TxDialogPlacement::Position(QSize workArea, QSize dialog)
{
    const int left = (workArea.width() - dialog.width()) / 2;
    const int top = static_cast<int>(RoundHalfEven(qint64(workArea.height() - dialog.height()) * 2, 5));
    return QPoint(std::max(0, left), std::max(0, top));
}

QPoint TxDialogPlacement::PositionOnWorkArea(const QRect& workArea, QSize dialog)
{
    return workArea.topLeft() + Position(workArea.size(), dialog);
}

QPoint TxDialogPlacement::CentredOnWorkArea(const QRect& workArea, QSize dialog)
{
    const int left = std::max(0, (workArea.width() - dialog.width()) / 2);
    const int top = std::max(0, (workArea.height() - dialog.height()) / 2);
    return workArea.topLeft() + QPoint(left, top);
}
