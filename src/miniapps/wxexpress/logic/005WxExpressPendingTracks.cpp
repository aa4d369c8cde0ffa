/*
 * Keeps sendings in a JSON array file and hands them back for storing in the database. A change
 * takes fileLock(), gets the current contents from loadForChange(), edits that copy in memory and
 * replaces the file through writeAll(). Reads go through contents(), which parses only when the
 * file's stamp no longer matches the cache. Lock, cache and loss flag belong to the process, not
 * to an object, so short-lived objects on different threads work on the same state. A write-back
 * calls LoadForWriteBack first, which puts keys on the disk, and TakeOff after each batch.
 */
#include "005WxExpressPendingTracks.h"

#include "core/App.h"
#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackRules.h"
#include "platform/Files.h"
#include "settings/Clock.h"
#include "settings/SaveFileCommit.h"
#include "settings/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

namespace {

using Entry = T005WxExpressPendingTracks::Entry;
using Rejected = T005WxExpressPendingTracks::Rejected;
using Contents = T005WxExpressPendingTracks::Contents;
using State = T005WxExpressPendingTracks::State;

// One flag for the whole process, whichever object asks. It has no lock, so FirstNoticeOfLoss and
// ConnectionBack belong on one thread.
bool& lossNoticed()
{
    static bool noticed = false;
    return noticed;
}

// The window keeps sendings on its thread while the write-back takes
// written ones off on its own: each change reads and replaces the file whole
// under this lock, so neither loses the other's.
QMutex& fileLock()
{
    // Not recursive: a method that holds it must not call another that takes it. That is why
    // Remove leaves the locking to TakeOff.
    static QMutex lock;
    return lock;
}

// What each file held at its stamp: a file of hundreds of thousands of kept
// sendings is parsed once, not at each batch of a write-back nor at each
// count of the status bar.
struct Cached
{
    // Taken before the bytes are read, or just after this process wrote them.
    wx::platform::FileStamp stamp;
    Contents contents;
};

// Apart from fileLock, so that Read and Count need not wait while a change rewrites the file. It
// is taken inside fileLock, never the other way round, and no parsing happens under it.
QMutex& cacheLock()
{
    static QMutex lock;
    return lock;
}

// By file path; the caller holds cacheLock.
QHash<QString, Cached>& cache()
{
    static QHash<QString, Cached> files;
    return files;
}

// Used for writing and for reading, so both directions must keep the same pattern. The
// milliseconds stay: 14:07:09.250 comes back as 14:07:09.250.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString kKey = QStringLiteral("Key");
const QString kTime = QStringLiteral("CreationDateTime");

// A random UUID needs no counter and no look at the file or the database to be unique.
QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The counterpart of fromJson; a field added to one must be added to the other. An invalid time
// becomes an empty string, which fromJson accepts as a string and reads as an invalid time again.
QJsonObject toJson(const Entry& entry)
{
    const T005WxExpressTrack& track = entry.Track;
    return QJsonObject{
        {kKey, entry.Key},
        {QStringLiteral("CompanyID"), track.CompanyID},
        {QStringLiteral("WayBillNo"), track.WayBillNo},
        {QStringLiteral("ReceiverAddress"), track.ReceiverAddress},
        {QStringLiteral("Freight"), track.Freight},
        {kTime, track.CreationDateTime.toString(kDateTimeFormat)},
        {QStringLiteral("Remark"), track.Remark},
    };
}

// An entry as this program writes it; none for anything else (a file cut
// short or edited by hand is not guessed at). Its values are not judged
// here: a time that is no time is an invalid one.
std::optional<Entry> fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue number = object.value(QStringLiteral("WayBillNo"));
    const QJsonValue key = object.value(kKey);
    const QJsonValue time = object.value(kTime);
    // Only the shape is checked. A missing key is allowed, but a key that is null or a number is
    // not, and one such entry makes parse refuse the whole file.
    if (!number.isString() || !(key.isUndefined() || key.isString()) || !time.isString())
        return std::nullopt;
    Entry entry;
    entry.Key = key.toString();
    T005WxExpressTrack& track = entry.Track;
    // A value of another type reads as 0 (or NaN), which the rules refuse.
    const QJsonValue company = object.value(QStringLiteral("CompanyID"));
    // toInt gives 0 for a number that is not whole, so 3 stays 3, while 2.5 compares unequal to 0
    // and ends as 0.
    track.CompanyID = company.isDouble() && company.toDouble() == company.toInt() ? company.toInt() : 0;
    track.WayBillNo = number.toString();
    track.ReceiverAddress = object.value(QStringLiteral("ReceiverAddress")).toString();
    const QJsonValue freight = object.value(QStringLiteral("Freight"));
    // A missing or null freight reads as 0. The text "12" becomes NaN, so that it is not mistaken
    // for a freight of 0.
    track.Freight = freight.isUndefined() || freight.isNull() ? 0 : freight.toDouble(qQNaN());
    track.CreationDateTime = QDateTime::fromString(time.toString(), kDateTimeFormat);
    track.Remark = object.value(QStringLiteral("Remark")).toString();
    return entry;
}

// Sorts the array into Entries, Rejects and a count of duplicates. The state starts as Unreadable
// and turns Readable only after the last element. With keys A, B, A and one entry without a key,
// all within the rules, Entries holds three and Duplicates is 1.
Contents parse(const QByteArray& bytes)
{
    Contents contents;
    contents.FileState = State::Unreadable;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return contents;
    QSet<QString> keys;
    for (const QJsonValue& value : document.array()) {
        const auto entry = fromJson(value);
        // A fresh Contents, so that the entries collected so far do not leave here as if they were
        // the whole file.
        if (!entry)
            return Contents{State::Unreadable, {}, {}, 0};
        // Entries without a key cannot be compared and are all kept. The key is noted before the
        // rules are asked, so a second copy of a rejected entry counts as a duplicate too.
        if (!entry->Key.isEmpty()) {
            if (keys.contains(entry->Key)) {
                ++contents.Duplicates;
                continue;
            }
            keys.insert(entry->Key);
        }
        // The object goes along as it was read, so fields that Entry does not know survive when it
        // is written out again.
        if (const QString problem = T005WxExpressTrackRules::Problem(entry->Track); !problem.isEmpty())
            contents.Rejects.append(Rejected{*entry, problem, value.toObject()});
        else
            contents.Entries.append(*entry);
    }
    contents.FileState = State::Readable;
    return contents;
}

// The stamp when the file is a regular file; none for anything else, which
// is read afresh each time (and refused).
std::optional<wx::platform::FileStamp> stampOf(const QString& path)
{
    // QFileInfo follows links: a link to a regular file counts as one, a link to nowhere does not.
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return wx::platform::fileStamp(path);
}

// Needed wherever the file was renamed or is being deleted, or where a replacement failed, so that
// the next contents() looks at the disk.
void forget(const QString& path)
{
    QMutexLocker locker(&cacheLock());
    cache().remove(path);
}

// Called under fileLock right after a write, so the stamp belongs to these contents and the next
// contents() need not parse them.
void remember(const QString& path, const Contents& contents)
{
    QMutexLocker locker(&cacheLock());
    const auto stamp = contents.FileState == State::Readable ? stampOf(path) : std::nullopt;
    if (stamp)
        cache().insert(path, Cached{*stamp, contents});
    else
        cache().remove(path);
}

QByteArray bytesOf(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// On failure the old file keeps its name and its bytes, as a QSaveFile that is not committed drops
// its temporary file.
bool replaceWith(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes a temporary file beside this one, syncs it to the
    // disk and renames it over the old one.
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        file.write(bytes);
        if (TSaveFileCommit::Commit(file, bytes.size(), &reason))
            return true;
    }
    // Both values go into one arg call, so a "%2" inside the path is not taken for the place of
    // the reason.
    if (error)
        *error = QStringLiteral("无法写入文件：%1\n%2").arg(path, reason);
    return false;
}

// Sets *keyed to true but never to false, so a caller may pass a flag that is already set for
// another reason.
void giveKeys(QList<Entry>& entries, bool* keyed = nullptr)
{
    for (Entry& entry : entries) {
        if (entry.Key.isEmpty()) {
            entry.Key = newKey();
            if (keyed)
                *keyed = true;
        }
    }
}

} // namespace

T005WxExpressPendingTracks::T005WxExpressPendingTracks() : m_filePath(TApp::ExeDirWithSlant() + FileName) {}

T005WxExpressPendingTracks::T005WxExpressPendingTracks(const QString& filePath) : m_filePath(filePath) {}

// Returns a copy that the caller may change without touching the cache. It takes no fileLock, so
// it may be called with or without it.
Contents T005WxExpressPendingTracks::contents() const
{
    // Taken before the bytes are read. A stamp taken only afterwards could pair a newer file with
    // older contents in the cache.
    const auto before = stampOf(m_filePath);
    // Without a stamp the cache is skipped, and readRegularFile below tells a missing file from an
    // unreadable one.
    if (before) {
        QMutexLocker locker(&cacheLock());
        const auto found = cache().constFind(m_filePath);
        if (found != cache().constEnd() && found->stamp == *before)
            return found->contents;
    }
    QByteArray bytes;
    wx::platform::FileRead failure;
    // The difference matters to loadForChange: a missing file means an empty start, an unreadable
    // one has to be renamed first.
    if (!wx::platform::readRegularFile(m_filePath, MaxFileBytes, &bytes, &failure))
        return Contents{failure.failure == wx::platform::FileRead::Failure::Missing ? State::Missing
                                                                                    : State::Unreadable,
                        {},
                        {},
                        0};
    Contents read = parse(bytes);
    // Kept only when the file did not change while it was read.
    if (read.FileState == State::Readable && before && stampOf(m_filePath) == before) {
        // Locked again only now, so two threads may both have parsed the file; each then stores
        // what it read under its own stamp.
        QMutexLocker locker(&cacheLock());
        cache().insert(m_filePath, Cached{*before, read});
    }
    return read;
}

QList<T005WxExpressPendingTracks::Entry> T005WxExpressPendingTracks::Read() const
{
    return contents().Entries;
}

int T005WxExpressPendingTracks::Count() const
{
    // Rejects and duplicates are not counted.
    return static_cast<int>(contents().Entries.size());
}

bool T005WxExpressPendingTracks::IsUnreadable() const
{
    return contents().FileState == State::Unreadable;
}

// For PendingTracks.json and the kind "rejected" this gives PendingTracks.rejected-<time>.json.
// The time ends at the seconds, so a second file within the same second gets "-2" before the
// suffix, a third "-3".
QString T005WxExpressPendingTracks::asidePath(const QString& kind) const
{
    const QFileInfo info(m_filePath);
    const QString stem = info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + kind + QLatin1Char('-') +
                                             TClock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString target = stem + QStringLiteral(".json");
    // A link to nowhere takes a name as well as a file.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = stem + QStringLiteral("-%1.json").arg(n);
    return target;
}

// The caller holds fileLock. The target lies in the same folder, so a rename is enough.
bool T005WxExpressPendingTracks::setAside(QString* error, QString* setAsidePath)
{
    const QString target = asidePath(QStringLiteral("unreadable"));
    // The name itself moves (a link stays a link, a FIFO a FIFO): nothing is
    // copied, so nothing the name points at is read.
    if (const int failure = wx::platform::replaceFile(m_filePath, target); failure == 0) {
        forget(m_filePath);
        if (setAsidePath)
            *setAsidePath = target;
        return true;
    } else if (error) {
        *error = QStringLiteral("暂存寄件的文件无法读取，也无法改名保存：%1\n%2")
                     .arg(m_filePath, TSystemErrorText::OfErrno(failure));
    }
    return false;
}

// path must not be null. Empty, it receives the name of a new file; otherwise that file is read
// and written again with the new ones at its end. If a first batch refuses 2 and a second 1, one
// file ends up with 3.
bool T005WxExpressPendingTracks::writeRejected(const QList<Rejected>& rejected, QString* path, QString* error)
{
    QJsonArray array;
    QByteArray earlier;
    if (!path->isEmpty() && wx::platform::readRegularFile(*path, MaxFileBytes, &earlier))
        array = QJsonDocument::fromJson(earlier).array();
    for (const Rejected& entry : rejected) {
        // Raw is empty when the caller built the Rejected without it; the object is then made from
        // the entry.
        QJsonObject object = entry.Raw.isEmpty() ? toJson(entry.Kept) : entry.Raw;
        // Why it was moved out of the way, for whoever mends it.
        object.insert(QStringLiteral("RejectedBecause"), entry.Reason);
        array.append(object);
    }
    // When nothing came back from *path, a new name is taken instead of writing over that file.
    const QString target = !earlier.isEmpty() ? *path : asidePath(QStringLiteral("rejected"));
    if (!replaceWith(target, bytesOf(array), error))
        return false;
    *path = target;
    return true;
}

// A missing file passes through as empty contents, so the first change creates it.
std::optional<Contents> T005WxExpressPendingTracks::loadForChange(QString* error, QString* setAsidePath)
{
    const Contents found = contents();
    if (found.FileState == State::Unreadable && !setAside(error, setAsidePath))
        return std::nullopt;
    if (found.FileState == State::Unreadable)
        return Contents{};
    return found;
}

// The caller holds fileLock. Entries come first and Rejects after them, so a rejected entry that
// stood between others moves to the end at the next change.
bool T005WxExpressPendingTracks::writeAll(const Contents& contents, QString* error)
{
    if (contents.Entries.isEmpty() && contents.Rejects.isEmpty()) {
        forget(m_filePath);
        // exists follows links and says no for a link to nowhere, so the link is asked for
        // separately and removed below. With nothing there, the work is already done.
        if (!QFileInfo(m_filePath).isSymLink() && !QFileInfo::exists(m_filePath))
            return true;
        if (QFile::remove(m_filePath))
            return true;
        if (error)
            *error = QStringLiteral("无法删除文件：%1").arg(m_filePath);
        return false;
    }
    QJsonArray array;
    for (const Entry& entry : contents.Entries)
        array.append(toJson(entry));
    // Kept sendings that break the rules stay as they were until a
    // write-back moves them aside.
    for (const Rejected& entry : contents.Rejects)
        array.append(entry.Raw.isEmpty() ? toJson(entry.Kept) : entry.Raw);
    if (!replaceWith(m_filePath, bytesOf(array), error)) {
        forget(m_filePath);
        return false;
    }
    // The cache gets what the new file holds. Duplicates were not written, so their count starts
    // again at 0.
    Contents written = contents;
    written.FileState = State::Readable;
    written.Duplicates = 0;
    remember(m_filePath, written);
    return true;
}

QString T005WxExpressPendingTracks::NewKey()
{
    return newKey();
}

bool T005WxExpressPendingTracks::Append(const T005WxExpressTrack& track, QString* error, QString* setAsidePath)
{
    // The new key matches no kept entry, so the same waybill number typed twice is kept twice.
    return Append(Entry{newKey(), track}, error, setAsidePath);
}

// Appending a key that is already kept succeeds without a write, so a repeated call leaves one
// entry. The comparison looks at Entries, not at Rejects.
bool T005WxExpressPendingTracks::Append(const Entry& entry, QString* error, QString* setAsidePath)
{
    QMutexLocker locker(&fileLock());
    auto kept = loadForChange(error, setAsidePath);
    if (!kept)
        return false;
    // These keys reach the disk with writeAll below; on the early return they are dropped with
    // this copy.
    giveKeys(kept->Entries);
    const auto sameKey = [&](const Entry& other) { return other.Key == entry.Key; };
    if (std::any_of(kept->Entries.cbegin(), kept->Entries.cend(), sameKey))
        return true;
    // What a read of the file would make of it.
    if (const QString problem = T005WxExpressTrackRules::Problem(entry.Track); !problem.isEmpty())
        kept->Rejects.append(Rejected{entry, problem, toJson(entry)});
    else
        kept->Entries.append(entry);
    return writeAll(*kept, error);
}

// Writes the file only if duplicates were dropped, keys were made or rejected entries moved out;
// otherwise the entries are returned as they were read.
std::optional<QList<T005WxExpressPendingTracks::Entry>> T005WxExpressPendingTracks::LoadForWriteBack(QString* error,
                                                                                                     SetAside* setAside)
{
    QMutexLocker locker(&fileLock());
    auto kept = loadForChange(error, setAside ? &setAside->UnreadablePath : nullptr);
    if (!kept)
        return std::nullopt;
    bool changed = kept->Duplicates > 0;
    giveKeys(kept->Entries, &changed);
    if (!kept->Rejects.isEmpty()) {
        // Moved out of the way before anything is stored: they would hold
        // back every sending after them for ever.
        QString rejectedPath;
        // The rejected ones are in their own file before they leave this one. A stop in between
        // leaves them in both places rather than in neither.
        if (!writeRejected(kept->Rejects, &rejectedPath, error))
            return std::nullopt;
        // The count is set here and added to by TakeOff, so one SetAside serves a whole
        // write-back: 2 here, then 1 and 3 from batches, gives 6.
        if (setAside) {
            setAside->RejectedPath = rejectedPath;
            setAside->RejectedCount = static_cast<int>(kept->Rejects.size());
        }
        kept->Rejects.clear();
        changed = true;
    }
    // A key that is not on the disk is no key: a write-back cut short would
    // find its rows under keys the file never held.
    if (changed && !writeAll(*kept, error))
        return std::nullopt;
    return kept->Entries;
}

bool T005WxExpressPendingTracks::Remove(const QStringList& keys, int* left, QString* error, QString* setAsidePath)
{
    // With no refused entries, only the path of an unreadable file can be filled in, so that alone
    // is passed on.
    SetAside aside;
    const bool removed = TakeOff(keys, {}, left, error, &aside);
    if (setAsidePath)
        *setAsidePath = aside.UnreadablePath;
    return removed;
}

bool T005WxExpressPendingTracks::TakeOff(const QStringList& stored, const QList<Rejected>& refused, int* left,
                                         QString* error, SetAside* setAside)
{
    QMutexLocker locker(&fileLock());
    auto kept = loadForChange(error, setAside ? &setAside->UnreadablePath : nullptr);
    if (!kept)
        return false;
    // Keys the file does not hold are ignored, so taking off an entry that is already gone does no
    // harm.
    QSet<QString> gone(stored.cbegin(), stored.cend());
    for (const Rejected& entry : refused)
        gone.insert(entry.Kept.Key);
    // Written before the entries are taken off: if this fails, the kept file stays unchanged and
    // the refused ones are still in it.
    if (!refused.isEmpty()) {
        QString rejectedPath = setAside ? setAside->RejectedPath : QString();
        if (!writeRejected(refused, &rejectedPath, error))
            return false;
        if (setAside) {
            setAside->RejectedPath = rejectedPath;
            setAside->RejectedCount += static_cast<int>(refused.size());
        }
    }
    kept->Entries.removeIf([&](const Entry& entry) { return gone.contains(entry.Key); });
    // Set before the write, so it describes the file only when the result is true. With A, B and C
    // kept, A stored and B refused, it is 1.
    if (left)
        *left = static_cast<int>(kept->Entries.size());
    return writeAll(*kept, error);
}

// Without a db there is nobody to judge the error, and nothing is kept. The error text of Append
// is not passed on; the caller learns of a failed write only through false.
bool T005WxExpressPendingTracks::KeepWhenServerIsGone(const T005WxExpressTrack& track, const TAnyDB* db,
                                                      const QString& databaseError, QString* setAsidePath)
{
    if (!db || !db->ServerIsGone(databaseError))
        return false;
    return Append(track, nullptr, setAsidePath);
}

// Asking uses the notice up, so call it only where the box is really about to be shown.
bool T005WxExpressPendingTracks::FirstNoticeOfLoss()
{
    if (lossNoticed())
        return false;
    lossNoticed() = true;
    return true;
}

void T005WxExpressPendingTracks::ConnectionBack()
{
    lossNoticed() = false;
}

QString T005WxExpressPendingTracks::KeptText(int keptCount)
{
    return QStringLiteral(
               "与数据库服务器的连接已中断。\r\n\r\n寄件信息已复制到剪贴板，这次寄件暂存在本机（共 %1 条待写入），"
               "连接恢复后（最迟在下次启动时）自动写入数据库。")
        .arg(keptCount);
}

QString T005WxExpressPendingTracks::SetAsideText(const QString& setAsidePath)
{
    return QStringLiteral("暂存寄件的文件无法读取，其中的寄件没有写入数据库。\r\n\r\n"
                          "该文件已原样改名保存为：\r\n%1\r\n\r\n"
                          "新的暂存寄件另存新文件，不会覆盖它。请把该文件交给技术支持人员处理。")
        .arg(QDir::toNativeSeparators(setAsidePath));
}

// The path goes in last, so a "%" followed by a digit in it is not replaced by a later arg.
QString T005WxExpressPendingTracks::RejectedText(const QString& rejectedPath, int count)
{
    return QStringLiteral("有 %1 条暂存的寄件内容不符合要求（如快递公司、单号、收件人长度、运费或寄件时间），"
                          "无法写入数据库。\r\n\r\n"
                          "这些寄件已移出暂存，另存为：\r\n%2\r\n\r\n"
                          "其余暂存的寄件照常写入。请把该文件交给技术支持人员处理。")
        .arg(count)
        .arg(QDir::toNativeSeparators(rejectedPath));
}
