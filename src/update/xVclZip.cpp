/*
 * Unpacks a password-protected zip archive into a folder and packs files into a new one, both
 * through libzip. Unpacking makes two passes over the same entry indexes: the first checks counts,
 * sizes, names and link types and collects the target paths, the second creates folders and
 * inflates files, holding the bytes that come against the sizes collected before. Packing stores
 * each file's Unix mode in the high half of the external attributes, where unpacking looks for it
 * again. Failures come back as false, with a text for the user where a size or count limit was
 * passed.
 */
#include "xVclZip.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <memory>

namespace {

// Gives the archive up without writing, which fits one opened for reading; early returns while
// unpacking then need no cleanup of their own.
struct ZipCloser
{
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser
{
    void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};

// The Unix mode bits of an entry, as every zip packer on Unix stores them
// (written out so that the reading needs no Unix header).
constexpr quint32 TypeMask = 0170000;
constexpr quint32 TypeSymbolicLink = 0120000;
constexpr quint32 OwnerExecute = 0100;

// The mode a Unix packer stored, or 0.
quint32 unixMode(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Other packers put something else into these attributes, so their value counts as no mode at
    // all: no link type and no executable bit.
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX)
        return 0;
    // The mode is the upper 16 bits: 0100755 for a program, 0120777 for a symbolic link, whose
    // type bits under TypeMask give 0120000.
    return attributes >> 16;
}

// Maps the owner's execute bit alone; the other stored bits are dropped. 0100755 contains 0100 and
// becomes executable for everyone, while 0100644, or 0 for an unknown mode, yields a plain file
// the owner can write.
QFileDevice::Permissions permissionsOf(quint32 mode)
{
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                 QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (mode & OwnerExecute)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return p;
}

} // namespace

QString TxVclZip::UnsafeEntryReason(const QString& entryName)
{
    if (entryName.isEmpty())
        return QStringLiteral("empty name");
    if (entryName.startsWith(QLatin1Char('/')) || entryName.startsWith(QLatin1Char('\\')))
        return QStringLiteral("absolute path");
    // A colon in second place covers "C:/x" as well as the drive-relative "C:x".
    if (entryName.size() >= 2 && entryName.at(1) == QLatin1Char(':'))
        return QStringLiteral("drive");
    const QStringList steps = QString(entryName).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& step : steps) {
        // Whole steps are compared, with both slashes as separators: "a\..\b" is refused, "a..b"
        // passes.
        if (step == QLatin1String(".."))
            return QStringLiteral("parent step");
    }
    return {};
}

bool TxVclZip::UnZipAllFilesToDir(const QString& zipFilePath, const QString& outDir, const QString& password,
                                  QString* refusal, const TUnpackLimits& limits)
{
    // Returns false so that a check can leave with "return tooLarge()"; the text is skipped when
    // the caller passed no refusal. The limit is shown in whole megabytes, 512 for the default.
    const auto tooLarge = [&refusal, &limits] {
        if (refusal)
            *refusal = QStringLiteral("升级包解压后超过 %1 MB，已拒绝。").arg(limits.maxTotalBytes / (1024 * 1024));
        return false;
    };
    int error = 0;
    ZipPtr za(zip_open(QFile::encodeName(zipFilePath).constData(), ZIP_RDONLY, &error));
    if (!za)
        return false;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    // An archive without entries counts as a failure and leaves refusal untouched.
    if (count <= 0)
        return false;
    if (count > limits.maxEntries) {
        if (refusal)
            *refusal = QStringLiteral("升级包含有 %1 个文件，超过 %2 个，已拒绝。").arg(count).arg(limits.maxEntries);
        return false;
    }
    const QDir root(outDir);
    // Absolute and cleaned, so that the prefix test on each target below compares paths of the
    // same form.
    const QString rootPath = QDir::cleanPath(root.absolutePath());

    // Every entry is checked before the first byte is written.
    QStringList targets;
    QList<qint64> announced;
    qint64 announcedTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return false;
        // Each size on its own first: a sum of huge sizes could overflow.
        if (stat.size > static_cast<zip_uint64_t>(limits.maxTotalBytes))
            return tooLarge();
        announced << static_cast<qint64>(stat.size);
        announcedTotal += static_cast<qint64>(stat.size);
        // With the default limit, two entries of 300 MB each pass the test above, and the second
        // one fails here at 600 MB.
        if (announcedTotal > limits.maxTotalBytes)
            return tooLarge();
        const char* raw = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // A name libzip cannot give becomes an empty string, which the next check refuses.
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!UnsafeEntryReason(name).isEmpty())
            return false;
        if ((unixMode(za.get(), static_cast<zip_uint64_t>(i)) & TypeMask) == TypeSymbolicLink)
            return false;
        const QString target = QDir::cleanPath(rootPath + QLatin1Char('/') + name);
        // The slash belongs to the prefix: for a root "/tmp/up" it keeps "/tmp/upx/f" out, and
        // also an entry "." that cleans to the root itself.
        if (!target.startsWith(rootPath + QLatin1Char('/')))
            return false;
        targets << target;
    }

    if (!root.mkpath(QStringLiteral(".")))
        return false;
    const QByteArray secret = password.toLocal8Bit();
    qint64 unpacked = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // The first pass either appended one target and one size per entry or returned, so both
        // lists share the archive's index.
        const QString& target = targets.at(i);
        const char* raw = zip_get_name(za.get(), index, ZIP_FL_ENC_GUESS);
        // A trailing slash marks a folder entry. The raw name is asked again because cleanPath
        // took that slash off the target.
        if (QByteArray(raw).endsWith('/')) {
            if (!QDir().mkpath(target))
                return false;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return false;
        std::unique_ptr<zip_file_t, FileCloser> zf(zip_fopen_index_encrypted(za.get(), index, 0, secret.constData()));
        if (!zf)
            return false;
        // The bytes go to a temporary file that replaces the target at commit(), so a return
        // before that leaves an existing target as it was.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        qint64 entryBytes = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(zf.get(), chunk.data(), static_cast<zip_uint64_t>(chunk.size()));
            if (got < 0)
                return false;
            if (got == 0)
                break;
            // The sizes told before are the maker's word; the bytes that
            // come are counted all the same.
            entryBytes += got;
            unpacked += got;
            // Both counts are tested before the chunk is written, so the excess does not reach the
            // disk.
            if (unpacked > limits.maxTotalBytes) {
                out.cancelWriting();
                return tooLarge();
            }
            if (entryBytes > announced.at(i)) {
                out.cancelWriting();
                if (refusal)
                    *refusal = QStringLiteral("升级包中的文件%1比它标明的大小更大，已拒绝。")
                                   .arg(QFileInfo(target).fileName());
                return false;
            }
            if (out.write(chunk.constData(), got) != got)
                return false;
        }
        // A wrong password shows up as a CRC error at the end of the entry.
        if (out.error() != QFileDevice::NoError || !out.commit())
            return false;
        // The permissions are set by path, which needs the committed file in place.
        QFile::setPermissions(target, permissionsOf(unixMode(za.get(), index)));
    }
    return true;
}

bool TxVclZip::ZipFiles(const QString& zipFilePath, const QList<QPair<QString, QString>>& entries,
                        const QString& password)
{
    // ZIP_EXCL below makes the open fail on an existing file, so an earlier archive has to go
    // first.
    QFile::remove(zipFilePath);
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(zipFilePath).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!za)
        return false;
    const QByteArray secret = password.toLocal8Bit();
    const zip_uint16_t method =
        zip_encryption_method_supported(ZIP_EM_AES_256, 1) ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
    for (const auto& [entryName, filePath] : entries) {
        // The source only names the file; libzip reads its content in zip_close(), so the files
        // must stay in place until then.
        zip_source_t* source = zip_source_file(za, QFile::encodeName(filePath).constData(), 0, -1);
        if (!source) {
            zip_discard(za);
            return false;
        }
        const zip_int64_t index =
            zip_file_add(za, entryName.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes the source over only when the add succeeds. After a failure it
            // still belongs to this function and is freed separately; later failures leave it to
            // zip_discard().
            zip_source_free(source);
            zip_discard(za);
            return false;
        }
        // 0100644, a regular file its owner may write, stands in when the platform gives no mode.
        const quint32 mode = wx::platform::unixFileMode(filePath).value_or(0100644);
        if (zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), method, secret.constData()) != 0 ||
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t{mode} << 16) != 0) {
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}
