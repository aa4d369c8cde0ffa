#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QSpacerItem;
class QTimer;

// A short-lived coloured panel with an icon and a text, laid over a control
// to confirm or refuse an action without a message box. It closes (and frees
// itself) when its timer fires.
class THintPanel : public QFrame
{
    Q_OBJECT

public:
    // Icon kinds: the message-box icon codes, and one for "please wait".
    enum : int {
        IconError = 16,
        IconWarning = 48,
        IconInformation = 64,
        IconWaiting = 900,
    };

    explicit THintPanel(QWidget* parent);

    QString Text() const;
    void SetText(const QString& text);
    // The width that shows the text on one line beside the icon.
    int NeededWidth() const;

    // Greater than 0: the panel closes that many milliseconds from now.
    // 0: it stays until it is closed.
    int TimerInterval() const;
    void SetTimerInterval(int milliseconds);
    bool TimerActive() const;

    int IconIndex() const { return m_iconIndex; }
    // Throws std::runtime_error when the icon's resource cannot be loaded.
    void SetIconIndex(int iconIndex);
    // The image sits at the panel's left edge instead of 20 pixels in.
    void SetImageAtLeftEdge(bool atLeftEdge);

    // The resource of an icon kind; empty for a kind without icon.
    static QString IconResourceName(int iconIndex);

    // True once the timer has closed the panel; it is then freed.
    bool IsClosing() const { return m_closing; }

    QLabel* ImageLabel() const { return m_image; }
    QLabel* TextLabel() const { return m_label; }

private:
    void closeByTimer();
    void applyImageMargins();

    QSpacerItem* m_leftSpace = nullptr;
    QSpacerItem* m_rightSpace = nullptr;
    QLabel* m_image = nullptr;
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
    int m_iconIndex = 0;
    bool m_imageAtLeftEdge = false;
    bool m_closing = false;
};

// Shows, reuses and closes the hint panels of controls. The panel of a
// control lives in the control's parent (a window holds its own panel), one
// per container: a second show call while a panel is there replaces its text
// and icon and restarts its timer.
class TxHintPanel
{
public:
    static constexpr int DefaultDuration = 1500;
    static constexpr int DefaultWidth = 300;
    static constexpr int DefaultHeight = 70;

    // Centred over the base control (over the area above a visible
    // "pnlOKCancel" when the base is a window), at most the area's width - 40
    // and height - 20. Returns the panel, or nullptr when there is no
    // container to hold it.
    static THintPanel* ShowHintPanel_Center(QWidget* base, int width, int height, const QString& text, int icon,
                                            int milliseconds);
    // At left, top in the base control's parent (in the base when it is a
    // window), in the panel's own size; closes after 1500 ms.
    static THintPanel* ShowHintPanel_At(QWidget* base, int left, int top, const QString& text, int icon);
    // A new panel over the whole client area of the window; closes after 1500 ms.
    static THintPanel* ShowHintPanel_FullForm(QWidget* form, const QString& text, int icon);

    // As the three above with the waiting icon, never closing by themselves.
    static THintPanel* ShowWaitingPanel_Center(QWidget* base, int width, int height, const QString& text);
    static THintPanel* ShowWaitingPanel_At(QWidget* base, int left, int top, const QString& text);
    static THintPanel* ShowWaitingPanel_FullForm(QWidget* form, const QString& text);

    // Frees the base's panel now; true when there was one.
    static bool CloseHintPanel(QWidget* base);

    // The widget that holds the base's panel: the base itself when it is a
    // window, otherwise its parent.
    static QWidget* Container(QWidget* base);
    // The base's open panel, if any.
    static THintPanel* FindHintPanel(QWidget* base);

    // The space a panel over the base is centred in: its size, and as its
    // top-left corner the shift from the area's centre position to the
    // container's coordinates.
    static QRect CenterArea(QWidget* base);
    // The panel's geometry in that area: clamped to the area's width - 40 and
    // height - 20, centred (halves truncated), shifted by the area's corner.
    static QRect CenteredGeometry(const QRect& area, QSize panelSize);
    // The same over a control narrower than the panel (an amount box of 80
    // pixels): the panel keeps its width, centred over the control and moved
    // inside `bounds` (the container's rectangle).
    static QRect CenteredGeometry(const QRect& area, QSize panelSize, const QRect& bounds);

private:
    static THintPanel* showAt(QWidget* base, int left, int top, const QString& text, int icon, int milliseconds);
    static THintPanel* showFullForm(QWidget* form, const QString& text, int icon, int milliseconds);
};
