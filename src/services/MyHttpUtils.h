#pragma once

#include <QString>

// The texts the program fetches from the maker's client service.
class TMyHttpUtils
{
public:
    // The popular mini-app list text, or empty when the service cannot be
    // had (an error message never stands in for the list). Waits up to the
    // HTTP time-out; empty at once when the remote service is turned off.
    static QString DoHttp_GetPopularMiniAppsString();
    // The address of that text, or empty when the service is turned off.
    static QString PopularMiniAppsAddress();
};
