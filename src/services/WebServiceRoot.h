#pragma once

#include <QString>

// The client service address the web panes and the popular list use: the
// "ClientRootUrl" of Options.ini's "WebService" section when set, else the
// maker record's. Empty when the setting is "none": no remote page is asked
// for and the panes show the program's built-in pages.
class TWebServiceRoot
{
public:
    static QString ClientRootUrl();
    // The rule itself, for a setting and the maker's address.
    static QString Resolve(const QString& setting, const QString& makerAddress);
    static bool IsOff() { return ClientRootUrl().isEmpty(); }
};
