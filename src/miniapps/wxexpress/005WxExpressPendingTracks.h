#pragma once

#include <QList>
#include <QString>

class T005WxExpressTrack;

// Sendings typed while the database server could not be reached: kept in a
// file of the program folder ("PendingTracks.json") and written to the
// database when the connection is back (at the next start at the latest), so
// that nothing typed is lost. The file goes when it is empty.
class T005WxExpressPendingTracks
{
public:
    static inline const QString FileName = QStringLiteral("PendingTracks.json");

    // The file of the program folder.
    T005WxExpressPendingTracks();
    explicit T005WxExpressPendingTracks(const QString& filePath);

    QString FilePath() const { return m_filePath; }
    // The kept sendings, oldest first (TrackID 0).
    QList<T005WxExpressTrack> Read() const;
    int Count() const;
    // Adds the sending at the end. The file is replaced whole, never left
    // half written. False with *error when it could not be written.
    bool Append(const T005WxExpressTrack& track, QString* error = nullptr);
    // Stores the kept sendings in the process's database in their order,
    // each with a new TrackID, and takes each off the file as soon as it is
    // stored. Stops at the first one the database refuses (*error says why);
    // the rest stay. The number stored.
    int WriteToDatabase(QString* error = nullptr);

    // The sending could not be stored because the server is gone: it is
    // kept in the file. True when kept; false for other errors (a wrong
    // value must be mended, not queued) or when the file cannot be written.
    bool KeepWhenServerIsGone(const T005WxExpressTrack& track, const QString& databaseError);

    // The box about a lost connection is shown once per loss: true the first
    // time after a loss, false until ConnectionBack().
    static bool FirstNoticeOfLoss();
    static void ConnectionBack();

    // The message after OK when the sending was kept.
    static QString KeptText(int keptCount);

private:
    bool writeAll(const QList<T005WxExpressTrack>& tracks, QString* error);

    QString m_filePath;
};
