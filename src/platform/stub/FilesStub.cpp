/*
 * Reads, copies, renames and removes files with only Qt and the C library. Operations that report
 * a system error use errno values, with 0 for success, and take a fallback code where errno may
 * not have been set. Linking and syncing answer ENOSYS, while file identity and Unix mode come
 * back empty, so callers must cope with both.
 */
#include "platform/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace wx::platform {

namespace {

// Closes the copy's source on every return path; unique_ptr does not call it for a null stream.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The nonzero fallback keeps a failure from being returned as 0, which callers read as success.
int lastErrorOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

} // namespace

bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* contents, FileRead* failure)
{
    contents->clear();
    // Every failure leaves the contents empty, so a partly read file never reaches the caller; the
    // reason is stored only when asked for.
    const auto fail = [&](FileRead::Failure why, int error = 0) {
        contents->clear();
        if (failure)
            *failure = FileRead{why, error};
        return false;
    };
    // Qt alone cannot open without waiting: the type is checked by name
    // first, which leaves a moment in which the file may be swapped.
    const QFileInfo info(path);
    if (!info.exists())
        return fail(FileRead::Failure::Missing);
    if (!info.isFile())
        return fail(FileRead::Failure::NotRegular);
    if (info.size() > maxBytes)
        return fail(FileRead::Failure::TooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(FileRead::Failure::System, lastErrorOr(EIO));
    *contents = file.read(maxBytes + 1);
    // One byte more than allowed was requested, to catch a file that grew after the size check:
    // with a limit of 100, reading 101 bytes fails and 100 passes.
    if (contents->size() > maxBytes)
        return fail(FileRead::Failure::TooLarge);
    if (failure)
        *failure = FileRead{};
    return true;
}

int removeTree(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, which still has to be removed.
    if (!info.exists() && !info.isSymLink())
        return 0;
    // Links and junctions are removed themselves and not entered, so the files they lead to stay.
    if (info.isSymLink() || info.isJunction() || !info.isDir()) {
        // A link to a folder goes as a folder's name does where the system
        // says so.
        if (QFile::remove(path) || QDir().rmdir(path))
            return 0;
        return lastErrorOr(EIO);
    }
    int first = 0;
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const int result = removeTree(QDir(path).filePath(name));
        // The loop goes on after a failure to remove as much as it can, but reports the first
        // error.
        if (first == 0)
            first = result;
    }
    if (first != 0)
        return first;
    return QDir().rmdir(path) ? 0 : lastErrorOr(EIO);
}

bool isProgramFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || !info.isExecutable())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

int linkFile(const QString&, const QString&)
{
    return ENOSYS;
}

int replaceFile(const QString& from, const QString& to)
{
    // The C standard leaves it to the system whether an existing target is replaced.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

int syncFile(const QString&)
{
    return ENOSYS;
}

int syncFolder(const QString&)
{
    return ENOSYS;
}

FileCopy copyFileBytes(const QString& from, const QString& to)
{
    FileCopy result;
    result.plainCopy = true;
    // Cleared before each step, so that an error left by an earlier call is not reported for this
    // one.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(QFile::encodeName(from).constData(), "rb"));
    if (!in) {
        result.failure = FileCopy::Failure::OpenSource;
        result.error = lastErrorOr(ENOENT);
        return result;
    }
    errno = 0;
    std::FILE* out = std::fopen(QFile::encodeName(to).constData(), "wb");
    if (!out) {
        result.failure = FileCopy::Failure::CreateTarget;
        result.error = lastErrorOr(EACCES);
        return result;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    int failure = 0;
    for (;;) {
        errno = 0;
        const size_t got = std::fread(buffer.data(), 1, static_cast<size_t>(buffer.size()), in.get());
        if (got > 0 && std::fwrite(buffer.constData(), 1, got, out) != got) {
            failure = lastErrorOr(ENOSPC);
            break;
        }
        // A short read means the end or an error, and ferror tells which. A file of 2.5 MiB
        // arrives as 1, 1 and 0.5 MiB, and the last read ends the loop.
        if (got < static_cast<size_t>(buffer.size())) {
            if (std::ferror(in.get()))
                failure = lastErrorOr(EIO);
            break;
        }
    }
    errno = 0;
    // Closing writes out what stdio still buffers, so a full disk may show only here. An earlier
    // failure keeps its own code.
    if (std::fclose(out) != 0 && !failure)
        failure = lastErrorOr(EIO);
    if (failure) {
        result.failure = FileCopy::Failure::Write;
        result.error = failure;
    }
    return result;
}

std::optional<FileIdentity> fileIdentity(const QString&)
{
    return std::nullopt;
}

std::optional<FileStamp> fileStamp(const QString& path)
{
    // Qt's times are whole milliseconds: two writes within one may look the
    // same when the size is the same too.
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    FileStamp stamp;
    stamp.size = info.size();
    // Milliseconds become nanoseconds: 1500 ms is stored as 1500000000.
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
    return stamp;
}

std::optional<quint32> unixFileMode(const QString&)
{
    return std::nullopt;
}

bool makePrivateFolder(const QString& path)
{
    // The result is ignored because the folder may exist already; the checks below decide. An
    // existing folder with rights for group or others is refused, not narrowed.
    QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo info(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return info.isDir() && !info.isSymLink() && (info.permissions() & others) == 0;
}

qint64 currentUserId()
{
    return 0;
}

} // namespace wx::platform
