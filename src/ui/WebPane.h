#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The program's own small web pane: pages are fetched with Qt Network and
// shown as rich text; no script ever runs. Every navigation (the pane's own,
// a link, a redirect, a frame of a page) passes the pane's navigation rule:
// by default an address inside the pane's home base stays in the pane. What
// the user clicks that may not stay, and every link naming a window of its
// own, opens in the user's default browser (a "mailto:" address in the mail
// program). What loads without a click (Navigate, its redirects, frames)
// never opens anything outside the program: a load that leaves the pane's
// addresses counts as not had. Fetching never blocks. A page must come whole within the time-out
// (its redirects included), be text and no larger than MaxPageBytes; an
// answer that is late, too large (aborted as soon as it is known), empty or
// of another kind counts as not had. A pane with a built-in page shows it at
// once and whenever the remote page cannot be had; without one such a pane
// stays empty, silently. Images load after the page, fetched without
// waiting; an image is decoded only when its header tells a size within
// MaxImagePixels, and the images of all panes are kept for the run within
// MaxImageCacheBytes (the oldest go first).
class TWebPane : public QTextBrowser
{
    Q_OBJECT

public:
    // What a navigation rule decides for an address.
    enum class TNavigation {
        Allow,       // load it in the pane
        OpenOutside, // open it in the default browser, the pane unchanged
        Handled,     // the rule did what the address asks; nothing loads
    };
    using NavigationRule = std::function<TNavigation(const QUrl&)>;

    explicit TWebPane(QWidget* parent = nullptr);

    // Addresses below this base stay in the pane (the default rule).
    void SetHomeBase(const QUrl& base) { m_homeBase = base; }
    QUrl HomeBase() const { return m_homeBase; }
    // Replaces the default rule.
    void SetNavigationRule(NavigationRule rule) { m_rule = std::move(rule); }
    void Navigate(const QUrl& url);
    QUrl CurrentUrl() const { return m_currentUrl; }

    // True when the address may be shown in the pane.
    bool IsInsideHome(const QUrl& url) const;

    // The program's own page (HTML from the resources, rendered when shown).
    // Links "wxexpress:NAME" of it raise PageAction(NAME).
    void SetBuiltInPage(std::function<QString()> render) { m_builtIn = std::move(render); }
    void ShowBuiltIn();
    bool IsShowingBuiltIn() const { return m_showingBuiltIn; }

    // How long a page (from the first request to the end of the last
    // redirect's body) or an image may take; 5000 ms unless set.
    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // The panes show small pages of the maker's service; what is larger is
    // not such a page, and rich text would spend seconds laying it out.
    static constexpr qint64 MaxPageBytes = 256 * 1024;
    static constexpr qint64 MaxImageBytes = 1024 * 1024;
    // A few bytes of a compressed image can stand for a picture of any size:
    // decoded, one of 2048 x 2048 takes 16 MB.
    static constexpr qint64 MaxImagePixels = 2048 * 2048;
    static constexpr qint64 MaxImageCacheBytes = 32 * 1024 * 1024;
    static constexpr int MaxImageCacheEntries = 256;

    // The picture of an image answer; a null image when it is none, or when
    // its header tells more than maxPixels (nothing is decoded then).
    static QImage DecodeImage(const QByteArray& bytes, qint64 maxPixels = MaxImagePixels);
    // The images kept for the panes (what they take, for tests).
    static qint64 ImageCacheBytes();

    // Where addresses that leave the pane go; the default browser unless
    // replaced (tests record them instead).
    using ExternalOpener = std::function<void(const QUrl&)>;
    void SetExternalOpener(ExternalOpener opener) { m_openExternal = std::move(opener); }

    // The scheme of built-in pages' action links.
    static inline const QString ActionScheme = QStringLiteral("wxexpress");

Q_SIGNALS:
    // The page is shown (ok) or could not be had.
    void DocumentComplete(const QUrl& url, bool ok);
    // A built-in page's action link was clicked.
    void PageAction(const QString& name);
    // An image of the page came (shown) or could not be had (refused, too
    // large, not an image).
    void ImageLoaded(const QUrl& url, bool shown);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void onAnchorClicked(const QUrl& url);
    // byUser: the load follows a click, not the pane's own start.
    void onFinished(QNetworkReply* reply, int redirectsLeft, bool byUser);
    void fetch(const QUrl& url, int redirectsLeft, bool byUser);
    // The page could not be had: the built-in page, or nothing.
    void notHad(const QUrl& url);
    void openOutside(const QUrl& url);
    // Applies the rule; true when the pane should load the address.
    bool allows(const QUrl& url);
    TNavigation verdict(const QUrl& url) const;
    void showHtml(const QString& html, const QUrl& base);
    void checkFrames(const QString& html, const QUrl& base);
    void fetchImage(const QUrl& url);
    void scheduleRerender();

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_pending;
    QUrl m_homeBase;
    QUrl m_currentUrl;
    QString m_currentHtml;
    NavigationRule m_rule;
    std::function<QString()> m_builtIn;
    bool m_showingBuiltIn = false;
    bool m_rerenderScheduled = false;
    int m_timeoutMs = 5000;
    // The time-out of the current navigation, shared by its redirects.
    QDeadlineTimer m_deadline;
    // Links of the current page that ask for a new window.
    QSet<QUrl> m_newWindowLinks;
    QSet<QUrl> m_imagesPending;
    ExternalOpener m_openExternal;
};
