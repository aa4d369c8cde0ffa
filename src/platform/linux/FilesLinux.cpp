/*
 * Works directly on Linux system calls and hands errno values back to the caller. Removal, reading
 * and the program test open a file or folder first and then work through its descriptor, so that a
 * name exchanged in between does not change what they act on. Copying tries the kernel's own copy
 * and falls back to plain reads and writes within the same loop. Since a later call such as close
 * may overwrite errno, the code is saved before cleaning up.
 */
#include "platform/Files.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wx::platform {

namespace {

// Reading rights are enough for fsync. With O_DIRECTORY in flags, a path that is no folder fails
// at open with ENOTDIR.
int syncByName(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// Removes the entry `name` of the folder parentFd, never following a link.
int removeEntry(int parentFd, const char* name)
{
    struct stat info = {};
    // An entry that has vanished in the meantime counts as removed, here and in the unlinkat calls
    // below.
    if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT ? 0 : errno;
    // O_NOFOLLOW: a folder swapped for a link since fstatat is not entered.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // From here on the stream owns fd, and closedir closes it; only when fdopendir fails must it
    // be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    int first = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Names are resolved from the open folder, not from a full path, so renaming a folder
        // higher up does not lead the removal elsewhere. The loop goes on after a failure and
        // keeps the first code.
        const int result = removeEntry(::dirfd(dir), entry->d_name);
        if (first == 0)
            first = result;
    }
    ::closedir(dir);
    // Something is still inside, so removing the folder would fail with ENOTEMPTY and hide the
    // real cause.
    if (first != 0)
        return first;
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

} // namespace

bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* contents, FileRead* failure)
{
    contents->clear();
    // Each failure goes through here, so that the caller never gets part of a file.
    const auto fail = [&](FileRead::Failure why, int error = 0) {
        contents->clear();
        if (failure)
            *failure = FileRead{why, error};
        return false;
    };
    // O_NONBLOCK: opening a FIFO without a writer or a device returns at
    // once; the type is then read from the descriptor, not the name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? fail(FileRead::Failure::Missing) : fail(FileRead::Failure::System, errno);
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(FileRead::Failure::System, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(FileRead::Failure::NotRegular);
    }
    // Spares reading a file already known to be too large. The check in the loop is still needed
    // for a file that grows or that reports size 0, as those in /proc do.
    if (info.st_size > maxBytes) {
        ::close(fd);
        return fail(FileRead::Failure::TooLarge);
    }
    // A file that grows while it is read is cut off one byte past the limit.
    contents->reserve(static_cast<qsizetype>(info.st_size));
    char buffer[65536];
    for (;;) {
        // With maxBytes 10 and 8 bytes held, room is 3: getting all 3 makes 11 and proves the file
        // too large. Room stays at least 1 inside the loop, so a read of 0 bytes means the end of
        // the file.
        const qint64 room = maxBytes + 1 - contents->size();
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(std::min<qint64>(room, sizeof buffer)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return fail(FileRead::Failure::System, error);
        }
        if (got == 0)
            break;
        contents->append(buffer, static_cast<qsizetype>(got));
        if (contents->size() > maxBytes) {
            ::close(fd);
            return fail(FileRead::Failure::TooLarge);
        }
    }
    ::close(fd);
    if (failure)
        *failure = FileRead{};
    return true;
}

int removeTree(const QString& path)
{
    // An empty path is an error, unlike a name that does not exist, which counts as removed.
    if (path.isEmpty())
        return ENOENT;
    return removeEntry(AT_FDCWD, QFile::encodeName(path).constData());
}

bool isProgramFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    char magic[4] = {};
    // The tests run in order, so bytes are read only from a regular file its owner may run. The
    // literal is in two pieces because "E" is a hex digit and would be taken into the \x escape.
    const bool program = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0 &&
                         ::read(fd, magic, sizeof magic) == static_cast<ssize_t>(sizeof magic) &&
                         std::memcmp(magic,
                                     "\x7f"
                                     "ELF",
                                     sizeof magic) == 0;
    ::close(fd);
    return program;
}

int linkFile(const QString& existing, const QString& newName)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0 ? 0 : errno;
}

int replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

int syncFile(const QString& path)
{
    return syncByName(path, 0);
}

int syncFolder(const QString& path)
{
    return syncByName(path, O_DIRECTORY);
}

// The variable done counts the bytes copied by either way and is the offset where the next step
// goes on. After a failure the target stays as far as it was written; removing it is left to the
// caller.
FileCopy copyFileBytes(const QString& from, const QString& to)
{
    FileCopy result;
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        result.failure = FileCopy::Failure::OpenSource;
        result.error = errno;
        return result;
    }
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        result.failure = FileCopy::Failure::CreateTarget;
        result.error = errno;
        ::close(in);
        return result;
    }
    struct stat st
    {
    };
    ::fstat(in, &st);
    // Taken once, before copying: the loop ends when this many bytes are through, and a source
    // that ends earlier is a failure. An empty source skips the loop and succeeds.
    const qint64 size = st.st_size;
    qint64 done = 0;
    int failure = 0;
    bool kernelCopy = true;
    while (done < size && !failure) {
        if (kernelCopy) {
            // With null offsets the kernel advances both descriptors' own positions. It may copy
            // less than asked, hence the loop.
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - done), 0);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n == 0) {
                failure = EIO; // the file shrank under the copy
                break;
            }
            if (errno == EINTR)
                continue;
            // These codes are taken to mean that the kernel cannot copy between these two files,
            // so plain copying takes over at done, keeping what is already there.
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) {
                kernelCopy = false;
                result.plainCopy = true;
                continue;
            }
            failure = errno;
            break;
        }
        // One buffer of 1 MiB per thread, kept for later copies; it needs no initial contents
        // because only bytes that pread filled in are written out.
        static thread_local QByteArray buffer(1 << 20, Qt::Uninitialized);
        const ssize_t r = ::pread(in, buffer.data(), static_cast<size_t>(buffer.size()), done);
        if (r <= 0) {
            if (r < 0 && errno == EINTR)
                continue;
            failure = r < 0 ? errno : EIO;
            break;
        }
        ssize_t written = 0;
        while (written < r) {
            // A write may take only part: of 1000 bytes read with 600 written, the next call sends
            // the remaining 400 to offset done + 600.
            const ssize_t w =
                ::pwrite(out, buffer.constData() + written, static_cast<size_t>(r - written), done + written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                failure = w < 0 ? errno : ENOSPC;
                break;
            }
            written += w;
        }
        done += written;
    }
    ::close(in);
    // Closing can report a write error that came late, so it counts as a failure of the copy,
    // unless an earlier one is already recorded.
    if (::close(out) != 0 && !failure)
        failure = errno;
    if (failure) {
        result.failure = FileCopy::Failure::Write;
        result.error = failure;
    }
    return result;
}

std::optional<FileIdentity> fileIdentity(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

std::optional<FileStamp> fileStamp(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    constexpr qint64 kNs = 1000000000;
    FileStamp stamp;
    stamp.identity = FileIdentity{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * kNs + info.st_mtim.tv_nsec;
    // The change time is set by the system and cannot be put back as the modification time can, so
    // a rewrite that restores the latter still shows.
    stamp.changedNs = static_cast<qint64>(info.st_ctim.tv_sec) * kNs + info.st_ctim.tv_nsec;
    return stamp;
}

std::optional<quint32> unixFileMode(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return static_cast<quint32>(st.st_mode);
}

bool makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // A folder that already exists is no failure yet; the checks below decide whether it will do.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    // lstat looks at the name itself, so a link is refused even when it leads to a fitting folder.
    // Mode 0750 leaves 050 under the mask 077 and is refused too; the rights of an existing folder
    // are not changed.
    return ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

qint64 currentUserId()
{
    return static_cast<qint64>(::getuid());
}

} // namespace wx::platform
