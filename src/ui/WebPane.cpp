#include "WebPane.h"

#include "net/HttpAnswerGuard.h"
#include "net/UrlScope.h"
#include "ui/WebImageCache.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// A fetch given this full count is taken as the start of a new navigation, which also starts its
// deadline.
constexpr int kMaxRedirects = 5;

// Images of every pane, for the rest of the run.
TWebImageCache& imageCache()
{
    static TWebImageCache cache(TWebPane::MaxImageCacheBytes, TWebPane::MaxImageCacheEntries);
    return cache;
}

bool isWeb(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// What may be handed to the desktop: pages to the browser, mail addresses
// to the mail program.
bool opensOutside(const QUrl& url)
{
    return isWeb(url) || url.scheme() == QLatin1String("mailto");
}

const QUrl& builtInBase()
{
    static const QUrl base(QStringLiteral("qrc:/res/"));
    return base;
}

} // namespace

TWebPane::TWebPane(QWidget* parent) : QTextBrowser(parent), m_network(new QNetworkAccessManager(this))
{
    // The browser must not follow links by itself; it still emits anchorClicked, so each click
    // goes through onAnchorClicked() and its checks.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    m_openExternal = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    connect(this, &QTextBrowser::anchorClicked, this, &TWebPane::onAnchorClicked);
}

bool TWebPane::IsInsideHome(const QUrl& url) const
{
    return TUrlScope::Contains(m_homeBase, url);
}

TWebPane::TNavigation TWebPane::verdict(const QUrl& url) const
{
    // A rule that is set replaces the home test entirely; it is not an addition to it.
    if (m_rule)
        return m_rule(url);
    return IsInsideHome(url) ? TNavigation::Allow : TNavigation::OpenOutside;
}

// Not a pure test: an address meant for outside is opened here, so call this once for each
// navigation. checkFrames() relies on that effect and ignores the result.
bool TWebPane::allows(const QUrl& url)
{
    switch (verdict(url)) {
    case TNavigation::Allow:
        return true;
    case TNavigation::OpenOutside:
        openOutside(url);
        return false;
    case TNavigation::Handled:
        return false;
    }
    return false;
}

void TWebPane::Navigate(const QUrl& url)
{
    // The pane is never blank while the page loads.
    if (m_builtIn && m_currentHtml.isEmpty())
        ShowBuiltIn();
    // Nobody clicked: an address the pane may not show opens nothing.
    if (verdict(url) != TNavigation::Allow) {
        notHad(url);
        return;
    }
    fetch(url, kMaxRedirects, false);
}

void TWebPane::notHad(const QUrl& url)
{
    if (m_builtIn) {
        if (!m_showingBuiltIn)
            ShowBuiltIn();
    } else {
        clear();
        m_currentHtml.clear();
    }
    Q_EMIT DocumentComplete(url, false);
}

void TWebPane::ShowBuiltIn()
{
    if (!m_builtIn)
        return;
    m_showingBuiltIn = true;
    // These links belong to the page being replaced and would otherwise send the new page's links
    // outside.
    m_newWindowLinks.clear();
    showHtml(m_builtIn(), builtInBase());
}

void TWebPane::fetch(const QUrl& url, int redirectsLeft, bool byUser)
{
    // The older load ends as cancelled, no longer the pending one.
    if (QPointer<QNetworkReply> older = std::exchange(m_pending, nullptr))
        older->abort();
    QNetworkRequest request(url);
    // Redirects pass the same rules as links, so they are followed by hand.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (redirectsLeft == kMaxRedirects)
        m_deadline = QDeadlineTimer(m_timeoutMs);
    QNetworkReply* reply = m_network->get(request);
    THttpAnswerGuard::Watch(reply, {static_cast<int>(std::max<qint64>(m_deadline.remainingTime(), 1)), MaxPageBytes,
                                    THttpAnswerGuard::TextTypes});
    m_pending = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, redirectsLeft, byUser] { onFinished(reply, redirectsLeft, byUser); });
}

void TWebPane::onFinished(QNetworkReply* reply, int redirectsLeft, bool byUser)
{
    reply->deleteLater();
    const QUrl url = reply->url();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Aborted for a newer navigation; a time-out ends the same way but is
    // still the pending one.
    if (reply->error() == QNetworkReply::OperationCanceledError && m_pending != reply)
        return;
    if (status >= 300 && status < 400) {
        const QUrl target = url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        // A load nobody clicked for (a captive portal, a blocking proxy
        // answering for the service) only ever stays in the pane.
        if (!byUser) {
            if (redirectsLeft > 0 && target.isValid() && verdict(target) == TNavigation::Allow)
                fetch(target, redirectsLeft - 1, false);
            else
                notHad(url);
            return;
        }
        if (redirectsLeft > 0 && target.isValid() && allows(target))
            fetch(target, redirectsLeft - 1, true);
        return;
    }
    // Read only now that the answer is known to be whole, text and small.
    const QByteArray body = reply->error() == QNetworkReply::NoError && status == 200 ? reply->readAll() : QByteArray();
    if (body.trimmed().isEmpty()) {
        notHad(url);
        return;
    }
    const QString html = QString::fromUtf8(body);
    m_showingBuiltIn = false;
    m_newWindowLinks.clear();
    // A link naming any window but this one ("_blank", "_new", a window's
    // name) asks for a window of its own: the browser's.
    static const QRegularExpression targetedAnchor(
        QStringLiteral(R"(<a\b[^>]*\btarget\s*=\s*["']?([^"'\s>]+)["']?[^>]*>)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(QStringLiteral(R"(\bhref\s*=\s*["']([^"']*)["'])"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = targetedAnchor.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch anchor = it.next();
        if (anchor.captured(1).compare(QLatin1String("_self"), Qt::CaseInsensitive) == 0)
            continue;
        const auto link = href.match(anchor.captured(0));
        if (link.hasMatch())
            m_newWindowLinks.insert(url.resolved(QUrl(link.captured(1))));
    }
    showHtml(html, url);
    Q_EMIT DocumentComplete(url, true);
    checkFrames(html, url);
}

void TWebPane::showHtml(const QString& html, const QUrl& base)
{
    // Set before setHtml(), because loadResource() resolves the page's relative image names
    // against it.
    m_currentUrl = base;
    m_currentHtml = html;
    setSearchPaths({});
    document()->setBaseUrl(base);
    setHtml(html);
}

void TWebPane::checkFrames(const QString& html, const QUrl& base)
{
    // Rich text shows no frames, and nobody clicked for them: a frame from
    // elsewhere opens nothing; one the rule handles (an action of the
    // program's own) is still handed to it.
    static const QRegularExpression frame(QStringLiteral(R"(<i?frame\b[^>]*\bsrc\s*=\s*["']([^"']*)["'])"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = frame.globalMatch(html); it.hasNext();) {
        const QUrl target = base.resolved(QUrl(it.next().captured(1)));
        if (target.isValid() && verdict(target) == TNavigation::Handled)
            allows(target);
    }
}

void TWebPane::onAnchorClicked(const QUrl& link)
{
    if (link.scheme() == ActionScheme) {
        Q_EMIT PageAction(link.path());
        return;
    }
    const QUrl url = m_currentUrl.resolved(link);
    if (m_newWindowLinks.contains(url)) {
        openOutside(url);
        return;
    }
    if (allows(url))
        fetch(url, kMaxRedirects, true);
}

void TWebPane::openOutside(const QUrl& url)
{
    if (m_openExternal && opensOutside(url))
        m_openExternal(url);
}

QVariant TWebPane::loadResource(int type, const QUrl& name)
{
    // Style sheets would need a blocking fetch; pages are written without.
    if (type != QTextDocument::ImageResource)
        return {};
    const QUrl url = name.isRelative() ? m_currentUrl.resolved(name) : name;
    if (url.scheme() == QLatin1String("qrc")) {
        QFile file(QLatin1Char(':') + url.path());
        return file.open(QIODevice::ReadOnly) ? QVariant(QImage::fromData(file.readAll())) : QVariant();
    }
    if (!isWeb(url))
        return {};
    if (const std::optional<QImage> kept = imageCache().Find(url))
        return kept->isNull() ? QVariant() : QVariant(*kept);
    fetchImage(url);
    return {};
}

QImage TWebPane::DecodeImage(const QByteArray& bytes, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > maxPixels)
        return {};
    // Also for a header that told less than the picture holds.
    reader.setAllocationLimit(static_cast<int>(maxPixels * 8 / (1024 * 1024) + 1));
    return reader.read();
}

qint64 TWebPane::ImageCacheBytes()
{
    return imageCache().TotalBytes();
}

void TWebPane::fetchImage(const QUrl& url)
{
    if (m_imagesPending.contains(url))
        return;
    m_imagesPending.insert(url);
    QNetworkReply* reply = m_network->get(QNetworkRequest(url));
    THttpAnswerGuard::Watch(reply, {m_timeoutMs, MaxImageBytes, THttpAnswerGuard::ImageTypes});
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        m_imagesPending.remove(url);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QImage image;
        if (reply->error() == QNetworkReply::NoError && status == 200)
            image = DecodeImage(reply->readAll());
        imageCache().Insert(url, image);
        if (!image.isNull())
            scheduleRerender();
        Q_EMIT ImageLoaded(url, !image.isNull());
    });
}

void TWebPane::scheduleRerender()
{
    // Images arriving together lay the page out once.
    if (m_rerenderScheduled)
        return;
    m_rerenderScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_rerenderScheduled = false;
        const int scrolled = verticalScrollBar()->value();
        // The text is read when the timer fires, so a page changed meanwhile is the one rendered.
        // Setting it moves the view to the top, hence the saved scroll position.
        setHtml(m_currentHtml);
        verticalScrollBar()->setValue(scrolled);
    });
}
