#pragma once

#include <QHash>
#include <QString>

#include <functional>

// The program's own pages for the web panes, carried as resources and filled
// in when shown: the top banner and the help page of the list window.
class TBuiltInPages
{
public:
    static inline const QString TopResource = QStringLiteral("WebPane_Top_HTML");
    static inline const QString HelpResource = QStringLiteral("WebPane_Help_HTML");

    // The banner: software name, version, today's sendings, a help link.
    static QString TopBanner();
    static QString Help();

    // The resource's text with every "{{Name}}" replaced by its value,
    // HTML-escaped; empty when the resource is missing.
    static QString Render(const QString& resourceName, const QHash<QString, QString>& values);

    // The number of today's sendings; the mini-app fills it in (the shell
    // itself does not know its tables).
    static inline std::function<int()> TodaySendingCount;
    // Called by the mini-app when its sendings changed; the banner that
    // shows the count renders itself again.
    static inline std::function<void()> SendingsChanged;
};
