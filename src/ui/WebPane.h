#pragma once

#include <QPointer>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The program's own small web pane: pages are fetched with Qt Network and
// shown as rich text; no script ever runs. Every link and redirect passes the
// pane's navigation rules: an address inside the pane's home base stays in
// the pane, any other one, and every request for a new window, opens in the
// user's default browser. Fetching never blocks; a page that cannot be had
// leaves the pane empty, silently.
class TWebPane : public QTextBrowser
{
    Q_OBJECT

public:
    explicit TWebPane(QWidget* parent = nullptr);

    // Addresses below this base stay in the pane.
    void SetHomeBase(const QUrl& base) { m_homeBase = base; }
    QUrl HomeBase() const { return m_homeBase; }
    void Navigate(const QUrl& url);
    QUrl CurrentUrl() const { return m_currentUrl; }

    // True when the address may be shown in the pane.
    bool IsInsideHome(const QUrl& url) const;

    // Where addresses that leave the pane go; the default browser unless
    // replaced (tests record them instead).
    using ExternalOpener = std::function<void(const QUrl&)>;
    void SetExternalOpener(ExternalOpener opener) { m_openExternal = std::move(opener); }

Q_SIGNALS:
    // The page is shown (ok) or could not be had.
    void DocumentComplete(const QUrl& url, bool ok);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void onAnchorClicked(const QUrl& url);
    void onFinished(QNetworkReply* reply, int redirectsLeft);
    void fetch(const QUrl& url, int redirectsLeft);
    void openOutside(const QUrl& url);

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_pending;
    QUrl m_homeBase;
    QUrl m_currentUrl;
    // Links of the current page that ask for a new window.
    QSet<QUrl> m_newWindowLinks;
    ExternalOpener m_openExternal;
};
