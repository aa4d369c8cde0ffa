#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Earlier receivers that match what is being typed into the fill-in
// dialog's receiver: a name, a phone number (whole, or its last four digits)
// or words of an address.
//
// The matches are found through the tracks' search keys
// (T005WxExpressTrackKeys): every word typed must be a key word of the
// track. Of the most recent matching sendings (at most RecentSendings) the
// distinct receivers are offered, the one sent to most often first, then
// the one sent to last. Only the newest sendings of the first word (a phone
// when one is typed) are read, so a suggestion costs about the same on a
// million tracks as on a thousand.
class T005ReceiverRecall
{
public:
    static constexpr int MostSuggestions = 10;
    static constexpr int RecentSendings = 200;
    // The shortest text that is looked up.
    static constexpr int ShortestTyped = 2;

    // The key words a typed text is looked up by, one list per word typed
    // (one word each) ("P:…" a phone, "E:…" its last four digits, "N:…" a
    // name or address word); empty when there is nothing to look up.
    static QList<QStringList> LookupWords(const QString& typed);
    // The receivers as they were stored (CR LF between their lines), best
    // first; empty when nothing matches or the text is too short.
    static QStringList Suggest(QSqlDatabase db, const QString& typed, int most = MostSuggestions);
};
