#pragma once

#include <QString>
#include <QTemporaryDir>

class QProcess;

// A folder on a small file system that can be filled up, for tests of what
// the program does when a disk is full. As root (CI) a tmpfs of a few
// megabytes is mounted on a temporary folder and unmounted again by the
// destructor. Where mounting is not allowed, IsMounted() is false and the
// folder is an ordinary one: tests then limit the size of the files a child
// process may write instead (LimitFileSize), which fails writes the same way.
class TFullDisk
{
public:
    explicit TFullDisk(int megabytes = 4);
    ~TFullDisk();
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

    bool IsMounted() const { return m_mounted; }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString& name) const;

    // Fills the free space of the mounted file system with a filler file,
    // all of it or all but leaveFree bytes (to the page); false when it is
    // not mounted or the filler could not be written.
    bool Fill(qint64 leaveFree = 0);
    // Removes the filler file again.
    void Free();
    // Bytes still free on the file system.
    qint64 FreeBytes() const;

    // Makes the process, when started, unable to grow any file beyond the
    // given size (RLIMIT_FSIZE, with SIGXFSZ ignored so that the write fails
    // with an error instead of killing the process).
    static void LimitFileSize(QProcess& process, qint64 bytes);
    // The same, done in the child process itself between fork and exec
    // (for a child process modifier that sets other limits too).
    static void LimitFileSizeInChild(qint64 bytes);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// While it lives, no file of this process can grow beyond the given size
// (RLIMIT_FSIZE with SIGXFSZ ignored): the in-process stand-in for a full
// disk where no file system can be mounted.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(qint64 bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
    unsigned long long m_oldCurrent = 0;
    void (*m_oldHandler)(int) = nullptr;
};
