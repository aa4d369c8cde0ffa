#pragma once

#include "data/PagedRowSource.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// The search keys of a track, kept in a table of their own so that a search
// over all sendings reads indexes instead of every receiver text (a scan of
// a million receivers takes the engine about two seconds).
//
// A key is a 32-bit hash of one searchable word of the track:
//   "E:" the last four characters of the number, and the last four digits
//        of each phone number (both are typed as four characters);
//   "P:" a phone number (a run of 7 or more digits, also written with blanks
//        or dashes between its groups);
//   "N:" a word of the receiver text: the text is cut at everything that is
//        neither a letter nor a Chinese character, and Chinese runs after the
//        characters that end an address part (省 市 区 县 镇 乡 路 街 村 号);
//        such a part is keyed without its ending when two characters are
//        left ("深圳市" as "深圳": people leave the ending off, and a search
//        for "深圳市" is cut the same way); lower case. A short Chinese word
//        that is no address part is also keyed by its beginnings from two
//        characters on, so that a name is found by its first characters
//        ("罗琳" finds "罗琳十").
// The number itself and its beginning are found through the track table's
// own index of numbers.
//
// All keys of a track are one row (TrackID, K1 … K16), each column indexed:
// a row per key cost the file four times the track table (a row's header
// and the engine's room for its next version outweigh the key), one row
// per track costs less than the tracks. A word matches a track when any
// column holds its hash; the engine ORs the columns' indexes into one bitmap
// and reads the rows newest first along the TrackID index, so the first page
// costs the same for a word of every track as for a word of one. A hash
// shared by two words (about one word in a few thousand on ten years of
// sendings) finds the other word's tracks too; nothing is missed.
class T005WxExpressTrackKeys
{
public:
    static QString TableName() { return QStringLiteral("T_005_WxExpress_SearchKey"); }
    // The key columns of a row; the words of a track beyond them (the last
    // words of a very long receiver) are not keyed.
    static constexpr int KeyColumns = 16;
    // The sequences that hold how far the keying of tracks stored without
    // keys has come: the tracks from DownTo to UpTo have been looked at, the
    // rest are keyed newest first (a search is useful while it goes on).
    // New names when the keys change: a database keyed by an older version
    // starts again and has every track keyed anew beside the window.
    static QString UpToName() { return QStringLiteral("G_005_SEARCHKEY_V3_UPTO"); }
    static QString DownToName() { return QStringLiteral("G_005_SEARCHKEY_V3_DOWNTO"); }

    // The key words of a track ("E:0135", "N:王五", …), without repeats,
    // the most useful first; at most KeyColumns of them are stored.
    static QStringList WordsOf(const QString& waybillNo, const QString& receiverAddress);
    // The keys stored for those words.
    static QList<qint32> KeysOf(const QString& waybillNo, const QString& receiverAddress);
    // The stable 32-bit hash of a key word (FNV-1a over its UTF-8 bytes).
    static qint32 Hash(const QString& word);
    // The condition that the key row under the alias holds the key, through
    // the key columns' indexes.
    static QString HoldsKeyCondition(const QString& alias, qint32 key);

    // One part of a search: a track matches when it has the key (when set)
    // or when its number begins with NumberPrefix (when set).
    struct Part
    {
        std::optional<qint32> Key;
        QString NumberPrefix;
    };
    // The parts every match must have, from what the user typed; empty when
    // the text holds nothing to search for.
    static QList<Part> SearchParts(const QString& typed);
    // The most matches a search counts; more are told as "超过 …".
    static constexpr int CountCap = 10000;
    // The list's statements for a search, newest first: all matches
    // (SelectText), a page of them read through the indexes (PageText) and
    // their count up to countCap + 1 (CountText). Empty SelectText when the
    // text holds nothing to search for.
    static TRowSourceQuery SearchQuery(const QString& typed, int countCap = CountCap);

    // Stores the keys of one track, replacing those it had. False with the
    // reason in *error when a statement failed.
    static bool Store(QSqlDatabase db, int trackID, const QString& waybillNo, const QString& receiverAddress,
                      QString* error = nullptr);
    // Stores the keys of new tracks (TrackID, number, receiver) within the
    // caller's transaction: they are stored with the tracks, or not at all.
    struct NewTrack
    {
        int TrackID = 0;
        QString WaybillNo;
        QString ReceiverAddress;
    };
    static bool StoreNew(QSqlDatabase db, const QList<NewTrack>& tracks, QString* error = nullptr);
    // Keys tracks not yet looked at (written by an older version of the
    // program, or before the key table existed): first those stored above
    // the marks, then the older ones newest first, at most `maxTracks` of
    // them (all when 0), in one committed transaction, and moves the marks
    // past them. Safe beside the window's own writes on another connection:
    // it only inserts, and a store of the window waits at most for one step
    // of TracksPerStep tracks (or for the commit, when it corrects a track
    // the batch keyed), never for the transaction.
    // Ends early, committing what it keyed, once *stop is set; tells
    // `stepped` the tracks of each step but the last, between the steps
    // (the window's stores may run then). The number of tracks passed, or
    // -1 when a statement failed.
    static int CatchUp(QSqlDatabase db, int maxTracks = 0, QString* error = nullptr,
                       const std::atomic<bool>* stop = nullptr, const std::function<void(int)>& stepped = {});
    static constexpr int TracksPerStep = 2000;
    // True when every track is keyed.
    static bool IsCaughtUp(QSqlDatabase db);
    // How many tracks are still to be looked at; -1 when it cannot be read.
    static int TracksLeft(QSqlDatabase db);
};
