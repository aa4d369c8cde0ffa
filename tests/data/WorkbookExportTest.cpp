#include "data/TableExport.h"
#include "data/XlsxReader.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <vector>

namespace {

using Kind = TTableExport::CellKind;

const QStringList kCaptions{QStringLiteral("寄件时间"), QStringLiteral("快递单号"), QStringLiteral("运费"),
                            QStringLiteral("收件人地址")};
const QList<Kind> kKinds{Kind::DateTime, Kind::Text, Kind::Number, Kind::Text};

// The cells of sending i as a list exports them.
QStringList sendingCells(int i)
{
    return {QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(i).toString(Qt::ISODateWithMs),
            QStringLiteral("SF%1").arg(1000000000 + i), QString::number(i % 40 + 0.5),
            QStringLiteral("广东省深圳市南山区科技园%1号 王五").arg(i)};
}

// count sendings, row by row; the rows in emptyRows have no cell at all.
TTableExport::RowReader sendings(int count, QList<int> emptyRows = {})
{
    return [count, emptyRows, next = 0](QStringList& cells) mutable {
        if (next >= count)
            return false;
        cells = emptyRows.contains(next) ? QStringList(kCaptions.size(), QString()) : sendingCells(next);
        ++next;
        return true;
    };
}

bool exportSendings(const QString& path, int count, QString* error, const QList<int>& emptyRows = {})
{
    return TTableExport::Write(kCaptions, sendings(count, emptyRows), path, TTableExport::Format::Excel, error, {},
                               kKinds);
}

// The names in a folder, hidden ones and folders included.
QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Expects the workbook to read back with the header and the given sendings.
void expectSendings(const QString& path, int count, const QList<int>& emptyRows = {})
{
    std::vector<TXlsxReader::Row> rows;
    QString error;
    ASSERT_TRUE(TXlsxReader::ReadFirstSheet(path, rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("寄件时间"), QStringLiteral("时刻"), QStringLiteral("快递单号"),
                                     QStringLiteral("运费"), QStringLiteral("收件人地址")}));
    for (int i = 0; i < count; ++i) {
        const TXlsxReader::Row& row = rows[static_cast<size_t>(i) + 1];
        if (emptyRows.contains(i)) {
            ASSERT_TRUE(row.isEmpty()) << "row " << i;
            continue;
        }
        const QStringList cells = sendingCells(i);
        ASSERT_EQ(row.size(), 5) << "row " << i;
        ASSERT_EQ(row[0].toDateTime(), QDateTime::fromString(cells[0], Qt::ISODateWithMs)) << "row " << i;
        ASSERT_EQ(row[2].toString(), cells[1]) << "row " << i;
        ASSERT_EQ(row[3].toDouble(), cells[2].toDouble()) << "row " << i;
        ASSERT_EQ(row[4].toString(), cells[3]) << "row " << i;
    }
}

// The parts of a zip archive, by name, in their order.
std::vector<std::pair<QByteArray, QByteArray>> zipParts(const QString& path)
{
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    if (!archive)
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        const zip_int64_t got = file ? zip_fread(file, bytes.data(), stat.size) : -1;
        if (file)
            zip_fclose(file);
        if (got != static_cast<zip_int64_t>(stat.size))
            return {};
        parts.emplace_back(stat.name, bytes);
    }
    zip_discard(archive);
    return parts;
}

// A well-formed zip archive of the given parts.
void writeZip(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& parts)
{
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source =
            zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        ASSERT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

const QByteArray kSheetPart = "xl/worksheets/sheet1.xml";

// The owner's, group's and others' permissions, without those of the user
// that runs the test.
const QFileDevice::Permissions kNotUser(0x7077);

} // namespace

TEST(WorkbookExport, AnExportReadsBackWholeAndTakesTheOldFilesPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("寄件记录.xlsx"));
    writeBytes(path, "old");
    const QFileDevice::Permissions ownerAndGroup =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, ownerAndGroup));
    // Rows without any cell are left out of the sheet, which the check of
    // the written workbook has to count right.
    const QList<int> emptyRows{0, 1234, 2999};
    QString error;
    ASSERT_TRUE(exportSendings(path, 3000, &error, emptyRows)) << error.toStdString();
    expectSendings(path, 2999, emptyRows); // the last row, empty, is not in the sheet
    qint64 sheetRows = 0;
    ASSERT_TRUE(TXlsxReader::CheckWhole(path, &sheetRows, &error)) << error.toStdString();
    EXPECT_EQ(sheetRows, 1 + 3000 - emptyRows.size());
    EXPECT_EQ(QFile::permissions(path) & kNotUser, ownerAndGroup) << "the old file's permissions";

    const QString fresh = dir.filePath(QStringLiteral("new.xlsx"));
    ASSERT_TRUE(exportSendings(fresh, 10, &error)) << error.toStdString();
    expectSendings(fresh, 10);
    EXPECT_EQ(QFile::permissions(fresh) & kNotUser, ownerAndGroup | QFileDevice::ReadOther);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"new.xlsx", QStringLiteral("寄件记录.xlsx")}))
        << "the staging folder and the library's temporary files are gone";
}

TEST(WorkbookExport, AWorkbookCutShortAnywhereFailsTheCheck)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.xlsx");
    QString error;
    ASSERT_TRUE(exportSendings(whole, 2000, &error)) << error.toStdString();
    qint64 rows = 0;
    ASSERT_TRUE(TXlsxReader::CheckWhole(whole, &rows, &error)) << error.toStdString();
    ASSERT_EQ(rows, 2001);
    const QByteArray bytes = fileBytes(whole);
    const auto parts = zipParts(whole);
    ASSERT_FALSE(parts.empty());

    // A zip archive around parts of which one is changed.
    const auto withPart = [&](const QByteArray& name, const std::function<QByteArray(const QByteArray&)>& change) {
        auto changed = parts;
        for (auto& [partName, partBytes] : changed) {
            if (partName == name)
                partBytes = change(partBytes);
        }
        return changed;
    };
    const auto cutAt = [](double share) {
        return [share](const QByteArray& part) { return part.left(static_cast<qsizetype>(part.size() * share)); };
    };
    // The sheet closed properly after its 500th row: well-formed, rows lost.
    const auto closedEarly = [](const QByteArray& sheet) {
        const qsizetype end = sheet.indexOf("</row>", sheet.indexOf("<row r=\"500\"")) + 6;
        return sheet.left(end) + sheet.mid(sheet.indexOf("</sheetData>"));
    };
    struct Case
    {
        const char* what;
        QByteArray file;                                        // as the bytes of a file, or
        std::vector<std::pair<QByteArray, QByteArray>> archive; // as a zip archive of these parts
        bool whole;
        qint64 rows;
    };
    QByteArray flipped = bytes;
    flipped[bytes.size() / 3] = static_cast<char>(flipped[bytes.size() / 3] ^ 0x55);
    auto withoutWorkbook = parts;
    std::erase_if(withoutWorkbook, [](const auto& part) { return part.first == "xl/workbook.xml"; });
    const std::vector<Case> cases{
        {"the archive cut in half", bytes.left(bytes.size() / 2), {}, false, 0},
        {"a byte in the middle of the archive changed", flipped, {}, false, 0},
        {"the sheet cut in the middle", {}, withPart(kSheetPart, cutAt(0.5)), false, 0},
        {"the sheet cut before its last tag", {}, withPart(kSheetPart, cutAt(0.999)), false, 0},
        {"the sheet empty", {}, withPart(kSheetPart, cutAt(0)), false, 0},
        {"the styles cut short", {}, withPart("xl/styles.xml", cutAt(0.7)), false, 0},
        {"the workbook part missing", {}, withoutWorkbook, false, 0},
        {"the sheet closed early", {}, withPart(kSheetPart, closedEarly), true, 500},
        {"every part as written", {}, parts, true, 2001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("case.xlsx");
        QFile::remove(path);
        if (c.archive.empty())
            writeBytes(path, c.file);
        else
            writeZip(path, c.archive);
        rows = -1;
        error.clear();
        EXPECT_EQ(TXlsxReader::CheckWhole(path, &rows, &error), c.whole) << error.toStdString();
        if (c.whole) {
            EXPECT_EQ(rows, c.rows);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

// The disk fills up at some point while the library assembles the workbook
// (its temporary files take several times the workbook's size), so for each
// free space the export either writes a whole workbook or fails, and an old
// workbook stays byte for byte.
TEST(WorkbookExport, ANearlyFullDiskGivesAWholeWorkbookOrKeepsTheOldOne)
{
    const int sendingCount = 20000;
    const qint64 kb = 1024;
    // With these rows, 6384 KB free happens to cut the sheet at the end of a
    // row, which leaves a well-formed sheet without its last rows; most
    // others break a tag.
    const qint64 freeSpaces[] = {64 * kb,   1024 * kb, 4096 * kb,  6384 * kb,  7600 * kb,
                                 8800 * kb, 9400 * kb, 12000 * kb, 16000 * kb, 28000 * kb};
    int written = 0;
    int failed = 0;
    for (const qint64 freeSpace : freeSpaces) {
        SCOPED_TRACE("free: " + std::to_string(freeSpace));
        TFullDisk disk(32);
        if (!disk.IsMounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (tests run as root in CI)";
        const QString path = disk.FilePath(QStringLiteral("寄件记录.xlsx"));
        QString error;
        ASSERT_TRUE(exportSendings(path, 3, &error)) << error.toStdString();
        const QByteArray old = fileBytes(path);
        ASSERT_TRUE(disk.Fill(freeSpace)) << "free: " << disk.FreeBytes();

        if (exportSendings(path, sendingCount, &error)) {
            ++written;
            expectSendings(path, sendingCount);
        } else {
            ++failed;
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("磁盘"))) << error.toStdString();
            EXPECT_EQ(fileBytes(path), old) << "the old workbook stays as it was";
        }
        EXPECT_EQ(entriesOf(disk.Path()), (QStringList{"filler.bin", QStringLiteral("寄件记录.xlsx")}))
            << "no temporary file or folder stays behind";
    }
    EXPECT_GT(written, 0) << "the largest free space holds the workbook";
    EXPECT_GT(failed, 0) << "the smaller ones do not";
}
