#pragma once

#include "miniapps/wxexpress/logic/005WxExpressPendingTracks.h"

#include <QMetaType>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// Writes the kept sendings of a file (T005WxExpressPendingTracks) into the
// track table of a connection, in batches of one transaction each; the
// entries of a batch leave the file once it is committed, in one
// replacement of the file per batch. A kept sending whose key a row already
// carries (a write-back cut short after its commit) is not stored again,
// only taken off the file. One the database refuses for its values is moved
// out of the way (the file's rejected sendings) and the others go on.
//
// Runs on any thread that owns the connection: the window's write-back runs
// it on a thread of its own (T005WxExpressKeptWriteBack).
class T005WxExpressKeptStore
{
public:
    // Kept sendings per transaction.
    static constexpr int BatchSize = 100;

    struct Result
    {
        int Written = 0;      // rows stored now
        int AlreadyThere = 0; // found stored by an earlier write-back, taken off the file
        int Left = 0;         // still kept in the file
        QString Error;        // why the write-back stopped before the end
        QString SetAsidePath; // where an unreadable file was moved
        QString RejectedPath; // where kept sendings that can never be stored were moved
        int Rejected = 0;     // how many
    };
    // Called after each committed batch with the totals so far; false stops
    // the write-back there, before the next batch (the window closing).
    using AfterBatch = std::function<bool(const Result& soFar)>;

    static Result WriteBack(QSqlDatabase db, T005WxExpressPendingTracks& file, const AfterBatch& afterBatch = {},
                            int batchSize = BatchSize);

    // Stores one batch in one transaction: the entries whose keys no row
    // carries yet, oldest first, with their search keys. An entry the
    // database refuses for its values (TServerErrors::RefusesTheValues) is
    // left out and said; any other refusal stops the batch there (*error
    // says why) and the ones before it are committed. The keys of the
    // entries now in the table (stored or found), or none when the commit
    // failed.
    struct Batch
    {
        QStringList Done;
        QList<int> WrittenIDs; // the new rows' TrackIDs, in the order of Done's stored ones
        int Written = 0;
        int AlreadyThere = 0;
        // Refused for their values: they never will be stored as they are.
        QList<T005WxExpressPendingTracks::Rejected> Refused;
        // The batch stopped because the server cannot be reached (the
        // connection closed included), not because of a value.
        bool ServerGone = false;
    };
    static Batch StoreBatch(QSqlDatabase db, const QList<T005WxExpressPendingTracks::Entry>& entries, QString* error);
};

Q_DECLARE_METATYPE(T005WxExpressKeptStore::Result)
