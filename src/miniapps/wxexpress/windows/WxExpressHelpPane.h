#pragma once

#include <QDate>

class TAnyDB;
class TWebPane;

// The help pane under the list of sendings: the maker's help page when it
// comes within the pane's time-out, the program's own help page otherwise
// (at once, and for good when the service is turned off).
class TWxExpressHelpPane
{
public:
    static void Load(TWebPane* pane);
    // Fills the banner's count of today's sendings from the track table.
    static void Install();
    // The number of sendings made on the day.
    static int CountOfDay(TAnyDB& db, const QDate& day);
};
