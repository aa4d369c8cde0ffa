/*
 * Paints one row of bordered cells below a table view, asking the model for each column's text at
 * paint time and keeping no copy. The constructor ties header, scroll bar and model signals to
 * update(). paintEvent then works out the geometry afresh, so the grid and model must outlive this
 * widget's painting.
 */
#include "DataGridFooter.h"

#include "ui/DataGridModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

TDataGridFooter::TDataGridFooter(QTableView* grid, TDataGridModel* model, QWidget* parent)
    : QWidget(parent), m_grid(grid), m_model(model)
{
    const auto repaint = [this] { update(); };
    QHeaderView* header = grid->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // Both signals are needed: a Refresh that finds the same row count emits Reloaded without a
    // reset, while SetFields resets without Reloaded.
    connect(model, &TDataGridModel::Reloaded, this, repaint);
    connect(model, &QAbstractItemModel::modelReset, this, repaint);
}

QSize TDataGridFooter::sizeHint() const
{
    return {100, 18 + 2};
}

void TDataGridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QHeaderView* header = m_grid->horizontalHeader();
    // Cells start where the grid's viewport starts (after the indicator).
    const int offset = mapFromGlobal(m_grid->viewport()->mapToGlobal(QPoint(0, 0))).x();
    for (int column = 0; column < m_model->ColumnCount(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // The header takes logical column numbers, so a moved column still gets its own text.
        const QRect cell(offset + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        painter.setPen(palette().mid().color());
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const QString text = m_model->FooterText(column);
        if (text.isEmpty())
            continue;
        painter.setPen(palette().text().color());
        const Qt::Alignment alignment = m_model->ColumnField(column).Alignment;
        // The 6 pixels taken off the width match the 3-pixel margins on each side.
        painter.drawText(cell.adjusted(3, 0, -3, 0), int(alignment | Qt::AlignVCenter),
                         fontMetrics().elidedText(text, Qt::ElideRight, cell.width() - 6));
    }
}
