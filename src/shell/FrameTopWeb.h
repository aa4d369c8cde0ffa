#pragma once

#include "ui/WebPane.h"

#include <QWidget>

class QFrame;
class QTimer;

// The banner pane across the top of the main window. It shows the program's
// own banner at once and, once the window is visible, asks the maker's
// client service for its banner page, which replaces the built-in one when
// it comes within the time-out. A link ending with "UpdateNow" starts the
// manual update; a link (or redirect, or frame) outside the client service
// and every new window open in the default browser.
class TFrameTopWeb : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameTopWeb(QWidget* parent = nullptr);
    ~TFrameTopWeb() override;

    TWebPane* wbTop = nullptr;
    QFrame* Bevel1 = nullptr;
    QTimer* Timer1 = nullptr;
    // Set when a loaded banner's address asks for an update
    // ("UpdateAction=ask" or "force"); what that should start is not settled,
    // so nothing reads it yet.
    bool FUpdateIsAsked = false;

    // Builds the banner's address and sends the pane there (the built-in
    // banner only, when the client service is turned off).
    void Sub_Navigate_Top();
    // Today's count follows every sending stored or deleted: the built-in
    // banner renders again (a page of the service stays as it is).
    void ShowSendingCount();
    // The banner's address for a client service base.
    static QString TopUrl(const QString& clientRoot);

    enum class TTopLink { UpdateNow, Inside, Outside };
    // The top pane's rule for an address: inside when the client service's
    // root holds it (TUrlScope: scheme, host, port, path below the root's).
    static TTopLink Classify(const QUrl& url, const QString& clientRoot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTimer();
    void onDocumentComplete(const QUrl& url, bool ok);
    void onPageAction(const QString& name);
    TWebPane::TNavigation navigation(const QUrl& url) const;

    QString m_clientRoot;
};
