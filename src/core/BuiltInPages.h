#pragma once

#include <QHash>
#include <QString>

// The program's own pages for the web panes, carried as resources and filled
// in when shown: the top banner and the help page of the list window.
class TBuiltInPages
{
public:
    static inline const QString TopResource = QStringLiteral("WebPane_Top_HTML");
    static inline const QString HelpResource = QStringLiteral("WebPane_Help_HTML");

    // The banner: software name, version, today's sendings (the mini-app
    // counts them), a help link.
    static QString TopBanner();
    static QString Help();

    // The resource's text with every "{{Name}}" replaced by its value,
    // HTML-escaped; empty when the resource is missing.
    static QString Render(const QString& resourceName, const QHash<QString, QString>& values);
};
