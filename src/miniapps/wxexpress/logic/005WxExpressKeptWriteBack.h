#pragma once

#include "data/FirebirdConnectionParams.h"
#include "miniapps/wxexpress/logic/005WxExpressKeptStore.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;

// The window's write-back of the kept sendings: T005WxExpressKeptStore on a
// thread of its own with a connection of its own (a Qt SQL connection
// belongs to the thread that made it), so that the window goes on handling
// events however many sendings wait. What it did reaches the window through
// queued calls, as signals of this object on the window's thread; the
// thread itself shows nothing.
class T005WxExpressKeptWriteBack : public QObject
{
    Q_OBJECT

public:
    // The database as the window's own connection reaches it; the file of
    // the program folder when filePath is empty.
    explicit T005WxExpressKeptWriteBack(const TFirebirdConnectionParams& database, const QString& filePath = {},
                                        QObject* parent = nullptr);
    // Stops after the batch under way and waits for it, at most 2 s: a
    // server that does not answer keeps the thread, which ends by itself
    // when it does (what it stored by then has left the file, the rest
    // stays kept).
    ~T005WxExpressKeptWriteBack() override;

    // Starts writing the kept sendings back. While a write-back runs, it runs
    // once more when it ends (for sendings kept meanwhile).
    void Start();
    bool IsRunning() const { return m_thread != nullptr; }
    QString FilePath() const { return m_filePath; }

signals:
    // After each committed batch: the totals so far.
    void BatchWritten(const T005WxExpressKeptStore::Result& soFar);
    // The end of one round; IsRunning() is true when another has started.
    void Finished(const T005WxExpressKeptStore::Result& result);

private:
    struct Shared;
    // On the write-back's thread.
    static T005WxExpressKeptStore::Result run(const TFirebirdConnectionParams& database, const QString& filePath,
                                              const std::shared_ptr<Shared>& shared);
    void ended(const T005WxExpressKeptStore::Result& result);

    TFirebirdConnectionParams m_database;
    QString m_filePath;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<Shared> m_shared;
    bool m_again = false;
};
