#pragma once

#include "miniapps/wxexpress/logic/005WxExpressTrack.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TAnyDB;

// Sendings typed while the database server could not be reached: kept in a
// file of the program folder ("PendingTracks.json") and written to the
// database when the connection is back (at the next start at the latest), so
// that nothing typed is lost. The file goes when it is empty.
//
// Each kept sending carries a key of its own, made when it is kept and
// stored with its row (T005WxExpressKeptStore): a write-back cut short
// between its commit and the file's update finds the rows it stored and
// only takes them off the file. Entries of older versions get their key at
// their first load for a change, saved before any write-back. Entries with
// the same key are one sending: it is kept, and stored, once.
//
// A file that cannot be read as kept sendings is never overwritten: the
// first change moves it aside (PendingTracks.unreadable-<time>.json beside
// it) and says where it went. Only a regular file of at most MaxFileBytes
// is read at all: a FIFO, a device or a link to one, or a larger file, is
// such a file, and reading it never waits.
//
// A kept sending that breaks the rules every sending is held to
// (T005WxExpressTrackRules: the company, the number, the lengths, the
// freight, the time) can never be stored as it is: the write-back moves it
// out of the way, into PendingTracks.rejected-<time>.json beside the file,
// so that it holds none of the others back, and says where it went.
//
// The file is replaced whole, never left half written; changes from several
// threads of the process (the window keeping a sending while the write-back
// runs) take turns. What the file holds is read once and kept with the
// file's stamp: reading it again costs a look at the stamp while nobody
// else changed it.
class T005WxExpressPendingTracks
{
public:
    static inline const QString FileName = QStringLiteral("PendingTracks.json");
    // A file this large holds no kept sendings (a busy day's are a few
    // hundred kilobytes): it is unreadable.
    static constexpr qint64 MaxFileBytes = 64LL * 1024 * 1024;

    struct Entry
    {
        QString Key; // empty for an entry of an older version not yet loaded for a change
        T005WxExpressTrack Track;
    };
    // A kept sending that can never be stored as it is, and why.
    struct Rejected
    {
        Entry Kept;
        QString Reason;
        QJsonObject Raw; // as the file held it, written out again as it was
    };
    // Files a change moved out of the way.
    struct SetAside
    {
        QString UnreadablePath; // the whole file, unreadable
        QString RejectedPath;   // the kept sendings that can never be stored
        int RejectedCount = 0;
    };

    // The file of the program folder.
    T005WxExpressPendingTracks();
    explicit T005WxExpressPendingTracks(const QString& filePath);

    QString FilePath() const { return m_filePath; }
    // The kept sendings that can be stored, oldest first (TrackID 0), once
    // each; none also when the file cannot be read.
    QList<Entry> Read() const;
    int Count() const;
    // True when the file is there but cannot be read as kept sendings.
    bool IsUnreadable() const;

    // Adds the sending at the end with a new key. False with *error when it
    // could not be written; *setAsidePath names the file an unreadable one
    // was moved to (empty when none was).
    bool Append(const T005WxExpressTrack& track, QString* error = nullptr, QString* setAsidePath = nullptr);
    // The same with the key the sending already carries (an insert that may
    // still land under it).
    bool Append(const Entry& entry, QString* error = nullptr, QString* setAsidePath = nullptr);
    static QString NewKey();

    // The kept sendings for a write-back, every one with its key (keys made
    // for entries of older versions are saved first); those that break the
    // rules are moved aside first (*setAside says where). None with *error
    // when a file could not be moved aside or the keys not saved.
    std::optional<QList<Entry>> LoadForWriteBack(QString* error, SetAside* setAside);
    // Takes the entries with these keys off the file; *left: how many stay.
    bool Remove(const QStringList& keys, int* left, QString* error, QString* setAsidePath);
    // After a batch of a write-back, in one replacement of the file: takes
    // the stored ones off and moves the refused ones aside, into the file
    // *setAside already names or a new one (*setAside counts them).
    bool TakeOff(const QStringList& stored, const QList<Rejected>& refused, int* left, QString* error,
                 SetAside* setAside);

    // The sending could not be stored because the server is gone (db's
    // judgement of the error, the connection being closed included): it is
    // kept in the file. True when kept; false for other errors (a wrong
    // value must be mended, not queued) or when the file cannot be written.
    bool KeepWhenServerIsGone(const T005WxExpressTrack& track, const TAnyDB* db, const QString& databaseError,
                              QString* setAsidePath = nullptr);

    // The box about a lost connection is shown once per loss: true the first
    // time after a loss, false until ConnectionBack().
    static bool FirstNoticeOfLoss();
    static void ConnectionBack();

    // The message after OK when the sending was kept.
    static QString KeptText(int keptCount);
    // The message when an unreadable file was moved aside.
    static QString SetAsideText(const QString& setAsidePath);
    // The message when kept sendings that can never be stored were moved
    // aside.
    static QString RejectedText(const QString& rejectedPath, int count);
    static inline const QString Caption = QStringLiteral("暂存的寄件");

    enum class State { Missing, Readable, Unreadable };
    // What the file holds, as read now (or kept from the last read while the
    // file is unchanged).
    struct Contents
    {
        State FileState = State::Missing;
        QList<Entry> Entries;    // once each, in the file's order
        QList<Rejected> Rejects; // breaking the rules, in the file's order
        int Duplicates = 0;      // entries whose key an earlier one had
    };

private:
    Contents contents() const;
    // The contents for a change (the caller holds the file's lock): an
    // unreadable file is moved aside first; none when it could not be.
    std::optional<Contents> loadForChange(QString* error, QString* setAsidePath);
    bool setAside(QString* error, QString* setAsidePath);
    // A new file beside this one for what a change moves out of the way.
    QString asidePath(const QString& kind) const;
    // Writes the rejected sendings into a new file, or adds them to *path
    // when it names one already made by this write-back.
    bool writeRejected(const QList<Rejected>& rejected, QString* path, QString* error);
    bool writeAll(const Contents& contents, QString* error);

    QString m_filePath;
};
