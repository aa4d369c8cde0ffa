#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the program does with files beyond Qt's file classes: second names,
// renames that replace, writes that reach the disk, fast copies. A failure
// comes back as the system's error code (an errno value; 0 is success), so
// that each caller words it for the user.
namespace wx::platform {

// Gives an existing file a second name (a hard link). Never replaces: EEXIST
// when the name is taken.
int linkFile(const QString& existing, const QString& newName);

// Renames `from` to `to` in one step, replacing a file of that name: whoever
// opens `to` finds the old file or the new one, never none.
int replaceFile(const QString& from, const QString& to);

// Makes the file's bytes lasting: written from the system's cache to the disk.
int syncFile(const QString& path);
// The same for a folder's list of names, after a file was renamed into it.
int syncFolder(const QString& path);

// How copyFileBytes() went.
struct FileCopy
{
    enum class Failure {
        None,
        OpenSource,   // `from` cannot be opened for reading
        CreateTarget, // `to` cannot be made or emptied
        Write         // reading, writing or closing failed half-way
    };
    Failure failure = Failure::None;
    int error = 0; // the system's error code of the failure
    // The system's own copy was refused (another file system, one that
    // cannot do it) and the bytes went through plain reads and writes.
    bool plainCopy = false;
};
// Copies the bytes of `from` into `to` (made with mode 0644 less the umask,
// or emptied): the system copies them where it can (as fast as cp, sharing
// blocks where the file system does), plain reads and writes do elsewhere.
// A source that shrinks under the copy fails with EIO.
FileCopy copyFileBytes(const QString& from, const QString& to);

// What tells a file apart from every other on the computer, whatever its
// path or links.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// None when the file cannot be reached.
std::optional<FileIdentity> fileIdentity(const QString& path);

// What changes whenever a file's bytes are written or the file is replaced
// under its name: the file itself, its size and its times to the
// nanosecond. A reader that holds what it read with the stamp of that
// moment can tell whether the file is still the same.
struct FileStamp
{
    FileIdentity identity;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp& other) const
    {
        return identity.device == other.identity.device && identity.inode == other.identity.inode &&
               size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
};
// Following links; none when the file cannot be reached.
std::optional<FileStamp> fileStamp(const QString& path);

// The file's type and permission bits as Unix writes them (0100644 for an
// ordinary file rw-r--r--), following links; none where the system keeps
// no such bits or the file cannot be reached.
std::optional<quint32> unixFileMode(const QString& path);

// Why readRegularFile() read nothing.
struct FileRead
{
    enum class Failure {
        None,
        Missing,    // no file of that name (or a link to none)
        NotRegular, // a folder, FIFO, socket or device (also through a link): never read
        TooLarge,   // more bytes than the caller takes
        System      // opening or reading failed (error says why)
    };
    Failure failure = Failure::None;
    int error = 0; // the system's error code of a System failure
};
// Reads the whole of a file that is a regular file (links are followed,
// their target's type counts) of at most maxBytes bytes into *contents.
// The open never waits (a FIFO without a writer, a device), the type is
// checked on the opened file itself, and no more than maxBytes + 1 bytes are
// ever read, so that a hostile file can neither hold the caller nor fill
// its memory. False with *failure saying why, *contents then empty.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* contents, FileRead* failure = nullptr);

// Removes what is at path (a file, a link or a folder with everything it
// holds) without ever following a symbolic link (or a junction): a link in
// the folder's place or anywhere inside it goes itself, and what it points to
// stays as it was. 0 when nothing is left at path (also when nothing was
// there), else the system's error code of the first step that failed (the
// rest is still removed where it can be).
int removeTree(const QString& path);

// True when path names an executable program of this system itself, not a
// link to one: here a regular ELF file its owner may run; on Windows a file
// beginning with "MZ".
bool isProgramFile(const QString& path);

// Makes the folder (mode 0700) unless it exists. True when it is a folder,
// not a link, of the user running the program that nobody else may read,
// write or enter.
bool makePrivateFolder(const QString& path);

// The number that tells the user running the program apart from the
// computer's other users, for names of per-user files in shared folders.
qint64 currentUserId();

} // namespace wx::platform
