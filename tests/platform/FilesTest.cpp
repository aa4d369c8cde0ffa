#include "platform/Files.h"

#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

using Failure = wx::platform::FileCopy::Failure;

// Bytes in which every stretch differs from every other, so that a chunk
// written twice or at the wrong place shows.
QByteArray patterned(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (qint64 i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(state);
    }
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// On one file system the system copies the bytes itself; across two it
// refuses and the plain reads and writes take over. Either way the target,
// even one that was longer before, ends up as the source, over several
// chunks of the plain copy's buffer and a short last one.
TEST(CopyFileBytes, CopiesEveryByteTheSystemsWayOrThePlainWay)
{
    TFullDisk otherDisk(32);
    if (!otherDisk.IsMounted())
        GTEST_SKIP() << "no second file system can be mounted here (tests run as root in CI)";
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QString here = local.path();
    const QString there = otherDisk.Path();

    struct Case
    {
        const char* name;
        QString sourceFolder;
        QString targetFolder;
        qint64 size;
        bool plain;
    } cases[] = {
        {"on one disk", here, here, 3 * 1024 * 1024 + 123, false},
        {"on the other disk", there, there, 3 * 1024 * 1024 + 123, false},
        {"onto another file system", here, there, 3 * 1024 * 1024 + 123, true},
        {"from another file system", there, here, 2 * 1024 * 1024, true},
        {"one byte across", here, there, 1, true},
        {"an empty file", here, here, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = QDir(c.sourceFolder).filePath(QStringLiteral("source.fdb"));
        const QString target = QDir(c.targetFolder).filePath(QStringLiteral("target.fdb"));
        const QByteArray bytes = patterned(c.size);
        ASSERT_TRUE(writeFile(source, bytes));
        ASSERT_TRUE(writeFile(target, QByteArray(c.size + 5000, 'x')));

        const wx::platform::FileCopy copy = wx::platform::copyFileBytes(source, target);
        EXPECT_EQ(copy.failure, Failure::None);
        EXPECT_EQ(copy.error, 0);
        EXPECT_EQ(copy.plainCopy, c.plain);
        EXPECT_TRUE(readFile(target) == bytes) << "the copy has " << QFileInfo(target).size() << " bytes";
        QFile::remove(source);
        QFile::remove(target);
    }
}

// Each failure names its step and the system's reason; a full disk fails the
// copy the same way whichever way the bytes went.
TEST(CopyFileBytes, NamesTheStepAndTheReasonOfAFailure)
{
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QString missing = local.filePath(QStringLiteral("missing.fdb"));
    const QString present = local.filePath(QStringLiteral("present.fdb"));
    ASSERT_TRUE(writeFile(present, patterned(4096)));

    struct Case
    {
        const char* name;
        QString from;
        QString to;
        Failure failure;
        int error;
    };
    const QList<Case> cases = {
        {"no source", missing, local.filePath(QStringLiteral("copy.fdb")), Failure::OpenSource, ENOENT},
        {"no target folder", present, local.filePath(QStringLiteral("gone/copy.fdb")), Failure::CreateTarget, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wx::platform::FileCopy copy = wx::platform::copyFileBytes(c.from, c.to);
        EXPECT_EQ(copy.failure, c.failure);
        EXPECT_EQ(copy.error, c.error);
    }

    TFullDisk disk(8);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (tests run as root in CI)";
    const QByteArray bytes = patterned(2 * 1024 * 1024);
    const QString elsewhere = local.filePath(QStringLiteral("big.fdb"));
    const QString onTheDisk = disk.FilePath(QStringLiteral("big.fdb"));
    ASSERT_TRUE(writeFile(elsewhere, bytes));
    ASSERT_TRUE(writeFile(onTheDisk, bytes));
    ASSERT_TRUE(disk.Fill(64 * 1024));
    const struct
    {
        const char* name;
        QString from;
        bool plain;
    } full[] = {{"the system's copy", onTheDisk, false}, {"the plain copy", elsewhere, true}};
    for (const auto& c : full) {
        SCOPED_TRACE(c.name);
        const wx::platform::FileCopy copy =
            wx::platform::copyFileBytes(c.from, disk.FilePath(QStringLiteral("copy.fdb")));
        EXPECT_EQ(copy.failure, Failure::Write);
        EXPECT_EQ(copy.error, ENOSPC);
        EXPECT_EQ(copy.plainCopy, c.plain);
        QFile::remove(disk.FilePath(QStringLiteral("copy.fdb")));
    }
}

// A link never takes a name that is in use, a replacing rename does; both
// leave the file itself (its identity) as it was.
TEST(FileNames, ALinkKeepsATakenNameAndAReplaceTakesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString one = dir.filePath(QStringLiteral("one"));
    const QString two = dir.filePath(QStringLiteral("two"));
    const QString three = dir.filePath(QStringLiteral("three"));
    ASSERT_TRUE(writeFile(one, "first"));
    ASSERT_TRUE(writeFile(two, "second"));

    EXPECT_EQ(wx::platform::linkFile(one, two), EEXIST);
    EXPECT_EQ(readFile(two), "second");
    EXPECT_EQ(wx::platform::linkFile(one, three), 0);
    const auto ofOne = wx::platform::fileIdentity(one);
    const auto ofThree = wx::platform::fileIdentity(three);
    ASSERT_TRUE(ofOne && ofThree);
    EXPECT_EQ(ofOne->device, ofThree->device);
    EXPECT_EQ(ofOne->inode, ofThree->inode);
    EXPECT_NE(ofOne->inode, wx::platform::fileIdentity(two)->inode);

    EXPECT_EQ(wx::platform::replaceFile(three, two), 0);
    EXPECT_FALSE(QFileInfo::exists(three));
    EXPECT_EQ(readFile(two), "first");
    EXPECT_EQ(wx::platform::fileIdentity(two)->inode, ofOne->inode);
    EXPECT_EQ(wx::platform::replaceFile(three, two), ENOENT);
    EXPECT_EQ(wx::platform::linkFile(three, dir.filePath(QStringLiteral("four"))), ENOENT);
    EXPECT_FALSE(wx::platform::fileIdentity(three));
}

// A private folder is made closed to everybody else, and only a real folder
// that nobody else may enter counts as one.
TEST(PrivateFolder, OnlyAFolderClosedToOthersCounts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = dir.filePath(QStringLiteral("made"));
    const QString open = dir.filePath(QStringLiteral("open"));
    const QString link = dir.filePath(QStringLiteral("link"));
    const QString file = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(QDir().mkdir(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("target")),
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target")), link));
    ASSERT_TRUE(writeFile(file, "x"));

    const struct
    {
        const char* name;
        QString path;
        bool counts;
    } cases[] = {
        {"a new folder", made, true},
        {"the same folder again", made, true},
        {"a folder the group may enter", open, false},
        {"a link to a private folder", link, false},
        {"a file", file, false},
        {"a folder in a missing one", dir.filePath(QStringLiteral("gone/inner")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wx::platform::makePrivateFolder(c.path), c.counts);
    }
    // The owner's, the group's and the others' bits (the "user" ones only
    // repeat the owner's for the one asking).
    EXPECT_EQ(QFileInfo(made).permissions() & QFileDevice::Permissions(0x7077),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

// Only a regular file within the size limit is read, whatever the name
// points at; nothing the name points at can hold the reader or fill its
// memory.
TEST(ReadRegularFile, ReadsOnlyARegularFileWithinTheLimit)
{
    using Read = wx::platform::FileRead::Failure;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    constexpr qint64 kLimit = 4096;
    const QByteArray full = patterned(kLimit);
    ASSERT_TRUE(writeFile(path("small"), "[1, 2]"));
    ASSERT_TRUE(writeFile(path("full"), full));
    ASSERT_TRUE(writeFile(path("over"), patterned(kLimit + 1)));
    ASSERT_TRUE(writeFile(path("empty"), {}));
    ASSERT_TRUE(QFile::link(path("small"), path("link-to-file")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("link-to-zero")));
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling")));
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);

    const struct
    {
        const char* name;
        Read failure;
        QByteArray contents;
    } cases[] = {
        {"small", Read::None, "[1, 2]"}, {"full", Read::None, full},
        {"empty", Read::None, {}},       {"link-to-file", Read::None, "[1, 2]"},
        {"over", Read::TooLarge, {}},    {"link-to-zero", Read::NotRegular, {}},
        {"fifo", Read::NotRegular, {}},  {"folder", Read::NotRegular, {}},
        {"dangling", Read::Missing, {}}, {"missing", Read::Missing, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // On a thread of its own: a reader held by the FIFO is let go by a
        // writer after the deadline, and the case fails.
        auto reading = std::async(std::launch::async, [&] {
            QByteArray contents("left over");
            wx::platform::FileRead failure;
            const bool read = wx::platform::readRegularFile(path(c.name), kLimit, &contents, &failure);
            return std::make_tuple(read, failure.failure, contents);
        });
        if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waited";
            const int writer = ::open(QFile::encodeName(path(c.name)).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        const auto [read, failure, contents] = reading.get();
        EXPECT_EQ(read, c.failure == Read::None);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(contents, c.contents) << "nothing is kept of a file refused";
    }
}

} // namespace
