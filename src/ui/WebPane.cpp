#include "WebPane.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace {

constexpr int kMaxRedirects = 5;
constexpr int kTimeoutMs = 5000;

} // namespace

TWebPane::TWebPane(QWidget* parent) : QTextBrowser(parent), m_network(new QNetworkAccessManager(this))
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    m_openExternal = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    connect(this, &QTextBrowser::anchorClicked, this, &TWebPane::onAnchorClicked);
}

bool TWebPane::IsInsideHome(const QUrl& url) const
{
    if (!m_homeBase.isValid() || !url.isValid())
        return false;
    if (url.scheme().compare(m_homeBase.scheme(), Qt::CaseInsensitive) != 0 ||
        url.host().compare(m_homeBase.host(), Qt::CaseInsensitive) != 0 || url.port() != m_homeBase.port())
        return false;
    QString basePath = m_homeBase.path();
    if (!basePath.endsWith(QLatin1Char('/')))
        basePath += QLatin1Char('/');
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')) && path + QLatin1Char('/') == basePath)
        return true;
    return path.startsWith(basePath, Qt::CaseInsensitive);
}

void TWebPane::Navigate(const QUrl& url)
{
    if (!IsInsideHome(url)) {
        openOutside(url);
        return;
    }
    fetch(url, kMaxRedirects);
}

void TWebPane::fetch(const QUrl& url, int redirectsLeft)
{
    if (m_pending)
        m_pending->abort();
    QNetworkRequest request(url);
    // Redirects pass the same rules as links, so they are followed by hand.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    m_pending = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, redirectsLeft] { onFinished(reply, redirectsLeft); });
}

void TWebPane::onFinished(QNetworkReply* reply, int redirectsLeft)
{
    reply->deleteLater();
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return;
    const QUrl url = reply->url();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        const QUrl target = url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        if (redirectsLeft > 0 && IsInsideHome(target))
            fetch(target, redirectsLeft - 1);
        else if (target.isValid())
            openOutside(target);
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        clear();
        Q_EMIT DocumentComplete(url, false);
        return;
    }
    const QString html = QString::fromUtf8(reply->readAll());
    m_currentUrl = url;
    m_newWindowLinks.clear();
    static const QRegularExpression newWindowAnchor(QStringLiteral(R"(<a\b[^>]*\btarget\s*=\s*["']?_blank["']?[^>]*>)"),
                                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(QStringLiteral(R"(\bhref\s*=\s*["']([^"']*)["'])"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = newWindowAnchor.globalMatch(html); it.hasNext();) {
        const auto link = href.match(it.next().captured(0));
        if (link.hasMatch())
            m_newWindowLinks.insert(url.resolved(QUrl(link.captured(1))));
    }
    setSearchPaths({});
    document()->setBaseUrl(url);
    setHtml(html);
    Q_EMIT DocumentComplete(url, true);
}

void TWebPane::onAnchorClicked(const QUrl& link)
{
    const QUrl url = m_currentUrl.resolved(link);
    if (m_newWindowLinks.contains(url) || !IsInsideHome(url)) {
        openOutside(url);
        return;
    }
    fetch(url, kMaxRedirects);
}

void TWebPane::openOutside(const QUrl& url)
{
    if (m_openExternal && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        m_openExternal(url);
}

QVariant TWebPane::loadResource(int type, const QUrl& name)
{
    // Images and style sheets would need a blocking fetch; the pane shows
    // its pages without them rather than wait.
    Q_UNUSED(type);
    Q_UNUSED(name);
    return {};
}
