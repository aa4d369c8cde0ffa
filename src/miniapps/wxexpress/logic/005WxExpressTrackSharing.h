#pragma once

#include <QSqlDatabase>
#include <QString>

// What lets several desks use one track table on a Firebird server (and the
// embedded file the same way, so that there is one rule):
// - the sequence G_005_TRACK_ID gives every new track its TrackID; two desks
//   never take the same key, as "highest ID + 1" would;
// - the trigger TR_005_TRACK_CHANGED_EVENT posts the event
//   WXEXPRESS_TRACK_CHANGED at every committed change of the table, so that
//   the lists of the other desks refresh.
class T005WxExpressTrackSharing
{
public:
    static inline const QString SequenceName = QStringLiteral("G_005_TRACK_ID");
    static inline const QString TriggerName = QStringLiteral("TR_005_TRACK_CHANGED_EVENT");
    static inline const QString EventName = QStringLiteral("WXEXPRESS_TRACK_CHANGED");

    // True when the sequence and the trigger exist.
    static bool IsComplete(QSqlDatabase db);
    // Creates what is missing and raises the sequence to the highest TrackID
    // (at every start: a database restored from an older copy, or rows stored
    // by an older version, never make it give an existing key). True when it
    // created an object; false with *error when a step failed.
    static bool Complete(QSqlDatabase db, QString* error = nullptr);
    // The sequence's current value (the last key given out); -1 when unknown.
    static qint64 CurrentValue(QSqlDatabase db);
    // Raises the key sequence above every TrackID stored (also by another
    // program, and in the recycle bin); never lowers it. Part of every
    // start, complete schema or not.
    static bool RaiseSequence(QSqlDatabase db, QString* error = nullptr);
};
