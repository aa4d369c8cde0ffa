#pragma once

#include "miniapps/wxexpress/logic/005WxExpressTrack.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Sendings typed while the database server could not be reached: kept in a
// file of the program folder ("PendingTracks.json") and written to the
// database when the connection is back (at the next start at the latest), so
// that nothing typed is lost. The file goes when it is empty.
//
// Each kept sending carries a key of its own, made when it is kept and
// stored with its row (T005WxExpressKeptStore): a write-back cut short
// between its commit and the file's update finds the rows it stored and
// only takes them off the file. Entries of older versions get their key at
// their first load for a change, saved before any write-back.
//
// A file that cannot be read as kept sendings is never overwritten: the
// first change moves it aside (PendingTracks.unreadable-<time>.json beside
// it) and says where it went.
//
// The file is replaced whole, never left half written; changes from several
// threads of the process (the window keeping a sending while the write-back
// runs) take turns.
class T005WxExpressPendingTracks
{
public:
    static inline const QString FileName = QStringLiteral("PendingTracks.json");

    struct Entry
    {
        QString Key; // empty for an entry of an older version not yet loaded for a change
        T005WxExpressTrack Track;
    };

    // The file of the program folder.
    T005WxExpressPendingTracks();
    explicit T005WxExpressPendingTracks(const QString& filePath);

    QString FilePath() const { return m_filePath; }
    // The kept sendings, oldest first (TrackID 0), as the file holds them;
    // none also when the file cannot be read.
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
    // for entries of older versions are saved first). None with *error when
    // the file could not be moved aside or the keys not saved.
    std::optional<QList<Entry>> LoadForWriteBack(QString* error, QString* setAsidePath);
    // Takes the entries with these keys off the file; *left: how many stay.
    bool Remove(const QStringList& keys, int* left, QString* error, QString* setAsidePath);

    // The sending could not be stored because the server is gone: it is
    // kept in the file. True when kept; false for other errors (a wrong
    // value must be mended, not queued) or when the file cannot be written.
    bool KeepWhenServerIsGone(const T005WxExpressTrack& track, const QString& databaseError,
                              QString* setAsidePath = nullptr);

    // The box about a lost connection is shown once per loss: true the first
    // time after a loss, false until ConnectionBack().
    static bool FirstNoticeOfLoss();
    static void ConnectionBack();

    // The message after OK when the sending was kept.
    static QString KeptText(int keptCount);
    // The message when an unreadable file was moved aside.
    static QString SetAsideText(const QString& setAsidePath);
    static inline const QString Caption = QStringLiteral("暂存的寄件");

private:
    enum class State { Missing, Readable, Unreadable };
    State parse(QList<Entry>* entries) const;
    // The entries for a change (the caller holds the file's lock): an
    // unreadable file is moved aside first; none when it could not be.
    std::optional<QList<Entry>> loadForChange(QString* error, QString* setAsidePath);
    bool setAside(QString* error, QString* setAsidePath);
    bool writeAll(const QList<Entry>& entries, QString* error);

    QString m_filePath;
};
