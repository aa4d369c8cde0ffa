/*
 * Narrows the question step by step: both addresses must be absolute, then scheme, host, port and
 * user information must agree, and only then are the paths cleaned and compared. Whatever cannot
 * be judged counts as outside the root.
 */
#include "UrlScope.h"

#include <QDir>
#include <QUrl>

#include <optional>

namespace {

int portOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http"))
        return url.port(80);
    if (scheme == QLatin1String("https"))
        return url.port(443);
    return url.port();
}

// The decoded path with its "." and ".." steps taken (either kind of slash,
// as some servers take both), without a trailing "/"; none when it climbs
// above the top.
std::optional<QString> cleanPathOf(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // "/client/a/../b" becomes "/client/b", but "/client/../../x" becomes "/../x", which the next
    // test turns away.
    path = QDir::cleanPath(path);
    if (path == QLatin1String("/..") || path.startsWith(QLatin1String("/../")))
        return std::nullopt;
    return path;
}

} // namespace

bool TUrlScope::Contains(const QUrl& root, const QUrl& url)
{
    if (!root.isValid() || !url.isValid() || root.isRelative() || url.isRelative() || root.host().isEmpty())
        return false;
    if (url.scheme().compare(root.scheme(), Qt::CaseInsensitive) != 0 ||
        url.host().compare(root.host(), Qt::CaseInsensitive) != 0 || portOf(url) != portOf(root) ||
        url.userInfo() != root.userInfo())
        return false;
    const std::optional<QString> rootPath = cleanPathOf(root);
    const std::optional<QString> path = cleanPathOf(url);
    if (!rootPath || !path)
        return false;
    // Answered apart, since adding a "/" to this root below would give "//", which no cleaned path
    // starts with.
    if (*rootPath == QLatin1String("/"))
        return true;
    return path->compare(*rootPath, Qt::CaseInsensitive) == 0 ||
           path->startsWith(*rootPath + QLatin1Char('/'), Qt::CaseInsensitive);
}
