#pragma once

#include <QWidget>

class QTableView;
class TDataGridModel;

// The footer row under a record grid: each column's aggregate text, kept
// under its column while the user moves, resizes or scrolls the columns.
class TDataGridFooter : public QWidget
{
    Q_OBJECT

public:
    TDataGridFooter(QTableView* grid, TDataGridModel* model, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_grid;
    TDataGridModel* m_model;
};
