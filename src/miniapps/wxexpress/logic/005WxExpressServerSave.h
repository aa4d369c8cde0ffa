#pragma once

#include "miniapps/wxexpress/logic/005WxExpressTrack.h"

#include <QString>

class T005WxExpressServerWorker;

// Stores one new sending on the database server through the server worker,
// so that a server that stops answering holds the window for DeadlineMs at
// most. The window's thread goes on painting meanwhile; input waits until
// the answer (or the deadline).
//
// What the user is told is what happens: a sending that is not stored in
// time is kept in the file of kept sendings under the key its insert
// carries. If the late insert lands, the kept entry is taken off the file;
// if a write-back comes first, the late insert finds the key taken (the
// column's unique index) and the write-back finds the row: one row either way.
class T005WxExpressServerSave
{
public:
    static constexpr int DeadlineMs = 4000;

    enum class Outcome {
        Stored,  // TrackID is the new row
        Kept,    // in the file of kept sendings, written when the server answers
        Refused, // the database refused it (Error), nothing kept: the input must be mended
        NotKept, // the server is gone and the file could not be written (Error)
    };
    struct Result
    {
        Outcome What = Outcome::Refused;
        int TrackID = 0;
        QString Error;
        QString SetAsidePath; // an unreadable file of kept sendings moved aside while keeping
    };

    // While the worker knows the connection lost, the sending is kept at once.
    static Result Store(T005WxExpressServerWorker& worker, const T005WxExpressTrack& track,
                        int deadlineMs = DeadlineMs);
};
