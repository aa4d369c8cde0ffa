#pragma once

#include <QString>

// Where the program fetches texts from the maker's client service.
class TMyHttpUtils
{
public:
    // The address of the popular mini-app list text, or empty when the
    // service is turned off.
    static QString PopularMiniAppsAddress();
};
