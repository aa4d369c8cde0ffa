#pragma once

#include "shell/NoSkinLabel.h"

// A blue link text with the hand cursor, underlined while the mouse is over
// it. A click emits Clicked; it opens Url() in the default browser only when
// UrlAutoOpen is set (owners that handle their clicks leave it off).
class TVorlLinkLabel : public TNoSkinLabel
{
    Q_OBJECT

public:
    explicit TVorlLinkLabel(QWidget* parent = nullptr);

    QString Url() const { return FUrl; }
    void SetUrl(const QString& url) { FUrl = url; }
    bool UrlAutoOpen() const { return FUrlAutoOpen; }
    void SetUrlAutoOpen(bool autoOpen) { FUrlAutoOpen = autoOpen; }
    QString TagString() const { return FTagString; }
    void SetTagString(const QString& tag) { FTagString = tag; }

Q_SIGNALS:
    void Clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUnderlined(bool underlined);

    QString FUrl;
    bool FUrlAutoOpen = false;
    QString FTagString;
};
