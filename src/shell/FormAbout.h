#pragma once

#include "shell/BaseChildForm.h"

#include <QLabel>

// A blue label that acts as a link: hand cursor, underlined while the mouse
// is over it, clicked() on a left click.
class TLinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLinkLabel(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUnderline(bool on);
};

// The about tab: what the module is, the maker's other programs and how to
// reach the maker.
class TFormAbout : public TBaseChildForm
{
    Q_OBJECT

public:
    explicit TFormAbout(QWidget* parent = nullptr);

    QWidget* pnlToolbar = nullptr;
    QWidget* pnlClient = nullptr;
    TLinkLabel* lblQQ = nullptr;
    TLinkLabel* lblWebSite = nullptr;

    // The number goes to the clipboard, with a note that it did.
    void lblQQClick();
    void lblWebSiteClick();
};
