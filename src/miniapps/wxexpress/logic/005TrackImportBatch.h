#pragma once

#include "miniapps/wxexpress/logic/005WxExpressTrack.h"

#include <QSqlQuery>
#include <QString>

#include <memory>
#include <vector>

class TAnyDB;

// Stores an import's new tracks with their search keys inside the caller's
// transaction, a batch of them per statement: an EXECUTE BLOCK prepared once
// that inserts the batch's tracks and their key rows. Each statement run
// through the driver costs about as much again as the engine's inserts (the
// driver closes a cursor that is not open, and the engine's refusal is
// looked up in its message file), so a row per statement cost twice.
//
// The IDs are the track sequence's, taken for the tracks still to store up
// to a thousand at a time, as for a single new track. A batch the engine
// refuses is undone by the engine as a whole and stored again a row at a
// time, through the database object's own insert, which takes IDs above the
// stored ones when some exist and names a row's fault as every insert does.
class T005TrackImportBatch
{
public:
    // tracksToStore: how many tracks the import will add in all.
    T005TrackImportBatch(TAnyDB& db, qint64 tracksToStore);
    ~T005TrackImportBatch();
    T005TrackImportBatch(const T005TrackImportBatch&) = delete;
    T005TrackImportBatch& operator=(const T005TrackImportBatch&) = delete;

    // Tracks stored per statement: the parameters of a batch stay within
    // the engine's 64 kB message.
    static constexpr int TracksPerBatch = 16;

    // Adds the track of the file's row `line`; it is stored with a later one
    // or by Finish(). False with *error set when storing failed.
    bool Add(const T005WxExpressTrack& track, qint64 line, QString* error);
    // Stores the tracks still held. False with *error set.
    bool Finish(QString* error);

private:
    struct Pending
    {
        T005WxExpressTrack track;
        qint64 line = 0;
    };
    bool store(QString* error);
    bool storeAsBlock(QSqlQuery& block);
    bool storeRowByRow(QString* error);
    int nextID();

    TAnyDB& m_db;
    qint64 m_tracksLeft; // to be given an ID, counting those held
    qint64 m_nextID = 0;
    qint64 m_lastID = -1;
    std::vector<Pending> m_pending;
    // The statements for a whole batch and for the last, shorter one;
    // prepared when first needed.
    std::unique_ptr<QSqlQuery> m_full;
    std::unique_ptr<QSqlQuery> m_rest;
    bool m_fullFailed = false;
};
