#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The recycle bin of tracks: a deleted track moves into a table of its own
// with the time of its deletion, so that the lists, the search, the search
// keys and the statistics keep reading only the track table. A restored
// track goes back with its own ID and values, and gets its search keys back.
class T005WxExpressTrackBin
{
public:
    static QString TableName() { return QStringLiteral("T_005_WxExpress_TrackBin"); }
    // Tracks deleted longer ago than this go for good.
    static constexpr int KeepDays = 90;

    // The bin's table and index; Complete makes what is missing (an
    // existing database gets them at its next open). Complete is true when
    // it changed something.
    static bool IsComplete(QSqlDatabase db);
    static bool Complete(QSqlDatabase db, QString* error = nullptr);
    // The columns of the bin's table, as Complete makes it.
    static QStringList ColumnNames();

    // Moves the track into the bin, stamped with `at`; one transaction.
    // False with the reason when the track is not there or a statement failed.
    static bool MoveIn(QSqlDatabase db, int trackID, const QDateTime& at, QString* error = nullptr);
    // Puts the track back with its ID and values and stores its search keys.
    // False when it is not in the bin or a track with its ID exists.
    static bool Restore(QSqlDatabase db, int trackID, QString* error = nullptr);
    static bool DeleteForGood(QSqlDatabase db, int trackID, QString* error = nullptr);
    // Deletes for good the tracks deleted before now minus KeepDays: how
    // many, or -1 when the statement failed.
    static int Purge(QSqlDatabase db, const QDateTime& now, QString* error = nullptr);

    struct Entry
    {
        int TrackID = 0;
        int CompanyID = 0;
        QString WayBillNo;
        QString ReceiverAddress;
        double Freight = 0;
        QDateTime CreationDateTime;
        QString Remark;
        QDateTime DeletedDateTime;
    };
    // The tracks in the bin, the latest deleted first; empty also when the
    // table cannot be read (*ok false then).
    static QList<Entry> Entries(QSqlDatabase db, bool* ok = nullptr);
};
