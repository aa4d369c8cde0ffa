#pragma once

#include <QWidget>

// Base of the module windows shown inside the main window. Closing one frees
// it; Escape closes it only when it stands alone, not as a module window.
class TBaseChildForm : public QWidget
{
    Q_OBJECT

public:
    explicit TBaseChildForm(QWidget* parent = nullptr);

    // True until the window's first activation work has run.
    bool IsFirstActive = true;

    void UnifyStyles_001_Left_Right_Master_Details();
    void UnifyStyles_002_WebHome();
    void UnifyStyles_003_Toolbar();

    bool IsMdiChild() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Base of the stand-alone windows: centred on the work area, Escape closes.
class TBaseFormSingle : public QWidget
{
    Q_OBJECT

public:
    explicit TBaseFormSingle(QWidget* parent = nullptr);

    bool IsFirstActive = true;

    void UnifyStyles_Normal();
    // Horizontally centred (integer halving), top at 0.4 of the free height.
    static QPoint CentredPosition(const QRect& workArea, const QSize& size);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_placed = false;
};
