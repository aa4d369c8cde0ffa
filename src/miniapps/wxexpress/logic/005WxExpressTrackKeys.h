#pragma once

#include "data/PagedRowSource.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The search keys of a track, kept in a table of their own so that a search
// over all sendings reads an index instead of every receiver text (a scan of
// a million receivers takes the engine about two seconds).
//
// A key is a 64-bit hash of one searchable word of the track:
//   "W:" the whole waybill number;
//   "V:" the number's last four characters;
//   "P:" a phone number (a run of 7 or more digits, also written with blanks
//        or dashes between its groups);
//   "T:" the last four digits of a phone number;
//   "N:" a word of the receiver text: the text is cut at everything that is
//        neither a letter nor a Chinese character, and Chinese runs after the
//        characters that end an address part (省 市 区 县 镇 乡 路 街 村 号),
//        so that a name, a city or a street is a word, also without that
//        ending ("深圳市" and "深圳"); lower case. A short Chinese word is
//        also keyed by its beginnings from two characters on, so that a
//        name is found by its first characters ("罗琳" finds "罗琳十").
// A search term is cut the same way; every word of it has to match. The
// number's beginning is found through the track table's own index.
class T005WxExpressTrackKeys
{
public:
    static QString TableName() { return QStringLiteral("T_005_WxExpress_TrackKey"); }
    // The sequence holding the highest TrackID whose keys are known stored.
    // A new name when the keys change: a database keyed by an older version
    // starts again from 0 and has every track keyed anew while the window
    // idles (the catch-up replaces the keys it finds).
    static QString WatermarkName() { return QStringLiteral("G_005_TRACKKEY_V2_UPTO"); }

    // The key words of a track ("W:SF123", "N:王五", …), without repeats.
    static QStringList WordsOf(const QString& waybillNo, const QString& receiverAddress);
    // The keys stored for those words.
    static QList<qint64> KeysOf(const QString& waybillNo, const QString& receiverAddress);
    // The stable 64-bit hash of a key word (FNV-1a over its UTF-8 bytes).
    static qint64 Hash(const QString& word);

    // One part of a search: a track matches when any of the keys is one of
    // its keys, or when its number begins with NumberPrefix (when set).
    struct Alternatives
    {
        QList<qint64> Keys;
        QString NumberPrefix;
    };
    // The parts every match must have, from what the user typed; empty when
    // the text holds nothing to search for.
    static QList<Alternatives> SearchParts(const QString& typed);
    // The list's statement for a search: the matching tracks, read through
    // the key index and the track table's key. Empty SelectText when the
    // text holds nothing to search for.
    static TRowSourceQuery SearchQuery(const QString& typed);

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
    // Keys the tracks above the watermark (written by an older version of
    // the program, or before the key table existed), oldest first, at most
    // `maxTracks` of them (all when 0), and moves the watermark past them.
    // Safe beside the window's own writes on another connection: it only
    // inserts. The number of tracks passed, or -1 when a statement failed.
    static int CatchUp(QSqlDatabase db, int maxTracks = 0, QString* error = nullptr);
    // True when every track is keyed.
    static bool IsCaughtUp(QSqlDatabase db);
};
