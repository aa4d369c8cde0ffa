#pragma once

#include <QDialog>
#include <QSize>

// What both base dialogs share: the look (button-face background, "SimSun"
// 12 pixels, a fixed-size frame with only the system menu and close button),
// the designed client size scaled to the screen, the placement on the work
// area when first shown, and the first-activation caret rule.
//
// The designed size is where the dialog starts, never less than what its
// layout needs: fonts differ between systems, and a control squeezed below
// its minimum shows nothing. The size follows the layout while the dialog is
// shown (a group shown by a check box makes it grow).
//
// A dialog ends with one of the modal results below; exec() returns it.
class TBaseDialog : public QDialog
{
    Q_OBJECT

public:
    enum : int {
        mrNone = 0,
        mrOK = 1,
        mrCancel = 2,
    };

    explicit TBaseDialog(QWidget* owner);

    // While true, each activation brings the dialog to the front and puts
    // the caret at the end of the focused editor's text. Subclasses with
    // first-activation work of their own clear it.
    bool IsFirstActive = true;

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int modalResult) { m_modalResult = modalResult; }

    // The client size as designed at 96 pixels per inch; the dialog takes it
    // scaled to its screen, or what its layout needs where that is more, and
    // keeps it fixed.
    void SetDesignedClientSize(int width, int height);
    // The designed size made large enough for what the layout needs.
    void FitToLayout();
    QSize DesignedClientSize() const { return m_designedSize; }
    // The screen's pixels per inch the dialog was scaled for.
    int PixelsPerInch() const { return m_pixelsPerInch; }
    int Scaled(int designed) const;

    // Moves the dialog to its place on its screen's work area; done
    // automatically when it is first shown.
    void PlaceOnWorkArea();
    QRect WorkArea() const;

    void done(int result) override;
    void reject() override;
    void setVisible(bool visible) override;

protected:
    // Runs at every activation of the window.
    virtual void FormActivate();
    // Runs once, just before the dialog is first shown.
    virtual void BeforeFirstShow() {}

    bool event(QEvent* event) override;

private:
    // Before the dialog hides: keys and keyboard to the window below it.
    void handKeyboardBelow();

    QSize m_designedSize;
    int m_pixelsPerInch = 96;
    int m_modalResult = mrNone;
    bool m_placed = false;
};
