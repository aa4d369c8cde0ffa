// Unpacking the update archive: the password, the file modes, and archives
// that try to write outside the update folder.
#include "update/xVclZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include "support/FileBytes.h"

namespace {

// writeRawZip spells the same password out again, because libzip takes a C string. The two must
// stay equal: otherwise the raw archives would be refused for their password and the tests on
// names, modes and sizes would prove nothing.
const QString Password = QStringLiteral("OrchidPlumTea");

// Folders are listed as well as files, hidden ones too, so a stray empty folder also shows up in a
// comparison. The order is whatever the file system gives, and a folder that does not exist yields
// an empty list.
QStringList filesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// An archive written with libzip itself, for entries the maker's tool never
// writes: each entry a name, its bytes and its Unix mode.
struct RawEntry
{
    QByteArray name;
    QByteArray bytes;
    // The whole mode, file type included: 0100755 is a regular executable file, 0120777 a symbolic
    // link.
    mode_t mode;
};

// The assertions in here leave only this function when they fail; the calling test is marked as
// failed but runs on.
void writeRawZip(const QString& path, const QList<RawEntry>& entries)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const RawEntry& e : entries) {
        // The final 0 tells libzip not to free the buffer. It keeps only the pointer and reads the
        // bytes during zip_close, so the entries must outlive that call.
        zip_source_t* source = zip_source_buffer(za, e.bytes.constData(), static_cast<zip_uint64_t>(e.bytes.size()), 0);
        // Encryption and attributes are set through the index returned here, so a failed add (a
        // negative index) must stop before them.
        const zip_int64_t index = zip_file_add(za, e.name.constData(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << e.name.constData();
        zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, "OrchidPlumTea");
        // The Unix mode sits in the upper 16 bits of the external attributes: 0100755 is 0x81ED
        // and becomes 0x81ED0000.
        zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(e.mode) << 16);
    }
    ASSERT_EQ(zip_close(za), 0);
}

class UnZip : public ::testing::Test
{
protected:
    // Each test gets a new folder, deleted with the fixture, so names such as "out" and "u.zip"
    // can be used again in another test.
    QTemporaryDir dir;
    QString in(const QString& name) const { return dir.filePath(name); }
};

// A round trip. Entry names differ from the source names, and one source goes in twice, so the
// comparisons show that the entry name alone decides where a file comes out, a subfolder included.
TEST_F(UnZip, PackedFilesComeBackWithTheirBytesFoldersAndExecutableBit)
{
    QDir(dir.path()).mkpath(QStringLiteral("src"));
    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // ELF is one. The length is 1 + 11 = 12 bytes.
    writeBytes(in(QStringLiteral("src/exe")), QByteArray("\x7f"
                                                         "ELF program",
                                                         12));
    QFile::setPermissions(in(QStringLiteral("src/exe")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Non-ASCII text and a CRLF line end would both show a text conversion on the way in or out.
    writeBytes(in(QStringLiteral("src/data.txt")), "数据\r\n");
    const QString zip = in(QStringLiteral("u.zip"));
    ASSERT_TRUE(TxVclZip::ZipFiles(zip,
                                   {{QStringLiteral("_Main"), in(QStringLiteral("src/exe"))},
                                    {QStringLiteral("_data.txt_"), in(QStringLiteral("src/data.txt"))},
                                    {QStringLiteral("sub/config.ini"), in(QStringLiteral("src/data.txt"))}},
                                   Password));
    // The entries are really encrypted: the bytes are not in the archive.
    EXPECT_FALSE(fileBytes(zip).contains("ELF program"));

    const QString out = in(QStringLiteral("out"));
    // Neither the target folder nor its "sub" exists yet; unpacking has to create both.
    ASSERT_TRUE(TxVclZip::UnZipAllFilesToDir(zip, out, Password));
    EXPECT_EQ(fileBytes(out + QStringLiteral("/_Main")), fileBytes(in(QStringLiteral("src/exe"))));
    EXPECT_EQ(fileBytes(out + QStringLiteral("/_data.txt_")), fileBytes(in(QStringLiteral("src/data.txt"))));
    EXPECT_EQ(fileBytes(out + QStringLiteral("/sub/config.ini")), fileBytes(in(QStringLiteral("src/data.txt"))));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/_Main")).isExecutable());
    // The counterpart to the line above: without it, an unpacker that made every file executable
    // would pass.
    EXPECT_FALSE(QFileInfo(out + QStringLiteral("/_data.txt_")).isExecutable());
}

TEST_F(UnZip, AWrongPasswordOrNoArchiveUnpacksNothingUsable)
{
    writeBytes(in(QStringLiteral("f")), QByteArray(5000, 'x'));
    const QString zip = in(QStringLiteral("u.zip"));
    ASSERT_TRUE(TxVclZip::ZipFiles(zip, {{QStringLiteral("_Main"), in(QStringLiteral("f"))}}, Password));
    EXPECT_FALSE(TxVclZip::UnZipAllFilesToDir(zip, in(QStringLiteral("out")), QStringLiteral("wrong")));
    // Only the entry is looked for. Whether an empty target folder stays behind is left open here.
    EXPECT_FALSE(QFileInfo::exists(in(QStringLiteral("out/_Main"))));

    writeBytes(in(QStringLiteral("not.zip")), "PK but not a zip");
    EXPECT_FALSE(TxVclZip::UnZipAllFilesToDir(in(QStringLiteral("not.zip")), in(QStringLiteral("out2")), Password));
    // No entries at all counts as a failure, not as a success with nothing to do.
    writeRawZip(in(QStringLiteral("empty.zip")), {});
    EXPECT_FALSE(TxVclZip::UnZipAllFilesToDir(in(QStringLiteral("empty.zip")), in(QStringLiteral("out3")), Password));
}

struct UnsafeCase
{
    // The marker @TMP@ stands for the test's temporary folder, whose path is known only at run
    // time; the test replaces it before writing the archive.
    const char* name;
    mode_t mode;
};

class UnsafeEntries : public ::testing::TestWithParam<UnsafeCase>
{
};

// A good entry comes first: the whole archive is refused before even it is
// written, and nothing appears outside the update folder.
TEST_P(UnsafeEntries, RefuseTheWholeArchiveBeforeAnythingIsWritten)
{
    QTemporaryDir dir;
    // Two levels below the temporary folder, so that steps upwards still land where filesBelow
    // looks: "../x" would be prog/x, "../../x" would be x beside prog, and "sub/../../x" is prog/x
    // again.
    const QString updateDir = dir.filePath(QStringLiteral("prog/_TempUpdate"));
    ASSERT_TRUE(QDir().mkpath(updateDir));
    const QString zip = dir.filePath(QStringLiteral("prog/update.zip"));
    const QByteArray name = QByteArray(GetParam().name).replace("@TMP@", QFile::encodeName(dir.path()));
    writeRawZip(zip, {{"_Main", "new program", 0100755}, {name, "escaped", GetParam().mode}});
    // Taken after the archive is written, so update.zip is in both lists and any difference comes
    // from unpacking.
    const QStringList before = filesBelow(dir.path());

    EXPECT_FALSE(TxVclZip::UnZipAllFilesToDir(zip, updateDir, Password)) << name.constData();
    EXPECT_EQ(filesBelow(dir.path()), before);
}

// Parent steps, one of them behind a harmless folder, then absolute paths, a backslash and a drive
// letter. The last entry has a harmless name and is refused for its mode: 0120777 makes it a
// symbolic link.
INSTANTIATE_TEST_SUITE_P(Entries, UnsafeEntries,
                         ::testing::Values(UnsafeCase{"../x", 0100644}, UnsafeCase{"../../x", 0100644},
                                           UnsafeCase{"sub/../../x", 0100644}, UnsafeCase{"@TMP@/x", 0100644},
                                           UnsafeCase{"/tmp/x", 0100644}, UnsafeCase{"..\\x", 0100644},
                                           UnsafeCase{"C:/x", 0100644}, UnsafeCase{"_link_", 0120777}));

} // namespace

namespace {

// The archive's bytes with every size field of the entry's headers (the
// local one and the central directory's) set to what the entry announces.
QByteArray withAnnouncedSize(QByteArray zip, quint32 size)
{
    // Zip numbers are little-endian, lowest byte first: 1000 is written as e8 03 00 00.
    const auto put = [&zip](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((value >> (8 * i)) & 0xff);
    };
    // The uncompressed size is at offset 22 of a local header and at offset 24 of a central
    // directory record. Both are changed so that they agree with each other; the compressed size
    // and the checksum stay as they were.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4))
        put(at + 22, size);
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4))
        put(at + 24, size);
    return zip;
}

} // namespace

TEST_F(UnZip, AnArchiveBeyondTheLimitsIsRefusedWithItsReason)
{
    // Zeros compress to a tiny fraction, so a small archive can announce megabytes.
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    // The total of unpacked bytes first, then the number of entries.
    const TUnpackLimits limits{1024 * 1024, 3};
    struct Case
    {
        const char* name;
        QList<RawEntry> entries;
        // A word of the reason given; empty: unpacked.
        QString reason;
    };
    // Four entries against three; 4 MB against 1 MB; 600 KB twice, each below the limit but 1200
    // KB together; and last 1048575 + 1 = 1048576 bytes, exactly the limit, which is still
    // accepted.
    const QList<Case> cases{
        {"more entries than the limit",
         {{"_Main", "p", 0100755}, {"a", "a", 0100644}, {"b", "b", 0100644}, {"c", "c", 0100644}},
         QStringLiteral("超过 3 个")},
        {"one entry announcing more than the limit", {{"_Main", zeros, 0100755}}, QStringLiteral("超过 1 MB")},
        {"entries announcing more together",
         {{"_Main", zeros.left(600 * 1024), 0100755}, {"_data_", zeros.left(600 * 1024), 0100644}},
         QStringLiteral("超过 1 MB")},
        {"at the limits", {{"_Main", zeros.left(1024 * 1024 - 1), 0100755}, {"a", "a", 0100644}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = in(QStringLiteral("limits.zip"));
        writeRawZip(zip, c.entries);
        // Makes sure the refusal can only come from what the entries unpack to, not from the size
        // of the archive file.
        ASSERT_LT(QFileInfo(zip).size(), 64 * 1024) << "a small archive";
        // A folder for each case, so what one case unpacks cannot appear in the listing of
        // another.
        const QString out = in(QStringLiteral("out-%1").arg(c.name));
        QString refusal;
        const bool unpacked = TxVclZip::UnZipAllFilesToDir(zip, out, Password, &refusal, limits);
        EXPECT_EQ(unpacked, c.reason.isEmpty());
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(refusal.isEmpty());
            EXPECT_EQ(QFileInfo(out + QStringLiteral("/_Main")).size(), 1024 * 1024 - 1);
            continue;
        }
        EXPECT_TRUE(refusal.contains(c.reason)) << refusal.toStdString();
        EXPECT_TRUE(filesBelow(out).isEmpty()) << "refused before anything is written";
    }
}

// Sizes that lie: the headers announce less than the entry inflates to. The
// bytes that come are counted, and no more than the limit reaches the disk.
TEST_F(UnZip, AnEntryInflatingPastWhatItAnnouncedIsStopped)
{
    // The lying copy is made from a complete archive: 8 MB of zeros whose headers then say 1000
    // bytes. That passes a check of announced sizes against 1 MB, so only counting while inflating
    // can stop it.
    const QString honest = in(QStringLiteral("honest.zip"));
    writeRawZip(honest, {{"_Main", QByteArray(8 * 1024 * 1024, '\0'), 0100755}});
    const QString lying = in(QStringLiteral("lying.zip"));
    writeBytes(lying, withAnnouncedSize(fileBytes(honest), 1000));
    const QString out = in(QStringLiteral("out"));
    QString refusal;
    EXPECT_FALSE(TxVclZip::UnZipAllFilesToDir(lying, out, Password, &refusal, TUnpackLimits{1024 * 1024, 10}));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/_Main")));
    // Sums up whatever is left under any name, so a partial file that was not called _Main would
    // count too.
    qint64 written = 0;
    for (const QString& file : filesBelow(out))
        written += QFileInfo(file).size();
    EXPECT_LE(written, 1024 * 1024);
}
