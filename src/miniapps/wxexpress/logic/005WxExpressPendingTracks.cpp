/*
 * Keeps sendings in a JSON file while the database cannot take them, and hands them out for
 * writing back. Append, LoadForWriteBack and Remove work alike: under one lock they load the whole
 * file, change the list and, where needed, write it whole again. An unreadable file is first moved
 * aside, so no change overwrites it. Read, Count and IsUnreadable only parse and change nothing.
 * Apart from the file, one flag for the whole program lets the loss of the connection be told once
 * until the connection is back.
 */
#include "005WxExpressPendingTracks.h"

#include "core/App.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackChangeWatch.h"
#include "settings/Clock.h"
#include "settings/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

namespace {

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
    // Not recursive: a method that holds it must not call another that takes it. loadForChange and
    // writeAll therefore do not lock and count on their caller to do so.
    static QMutex lock;
    return lock;
}

// Used for writing and for reading. Files already on the disk depend on it: with another format
// their times would not parse, and the whole file would count as unreadable.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString kKey = QStringLiteral("Key");

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject toJson(const T005WxExpressPendingTracks::Entry& entry)
{
    const T005WxExpressTrack& track = entry.Track;
    return QJsonObject{
        {kKey, entry.Key},
        {QStringLiteral("CompanyID"), track.CompanyID},
        {QStringLiteral("WayBillNo"), track.WayBillNo},
        {QStringLiteral("ReceiverAddress"), track.ReceiverAddress},
        {QStringLiteral("Freight"), track.Freight},
        {QStringLiteral("CreationDateTime"), track.CreationDateTime.toString(kDateTimeFormat)},
        {QStringLiteral("Remark"), track.Remark},
    };
}

// An entry as this program writes it; none for anything else (a file cut
// short or edited by hand is not guessed at).
std::optional<T005WxExpressPendingTracks::Entry> fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue number = object.value(QStringLiteral("WayBillNo"));
    const QJsonValue key = object.value(kKey);
    // A missing key is accepted and read as empty; Append and LoadForWriteBack give such entries a
    // key. A key of another type, or a waybill number that is no string, refuses the entry.
    if (!number.isString() || !(key.isUndefined() || key.isString()))
        return std::nullopt;
    T005WxExpressPendingTracks::Entry entry;
    entry.Key = key.toString();
    T005WxExpressTrack& track = entry.Track;
    // Missing fields read as 0 or as empty text and do not refuse the entry, except the creation
    // time, which is checked below.
    track.CompanyID = object.value(QStringLiteral("CompanyID")).toInt();
    track.WayBillNo = number.toString();
    track.ReceiverAddress = object.value(QStringLiteral("ReceiverAddress")).toString();
    track.Freight = object.value(QStringLiteral("Freight")).toDouble();
    track.CreationDateTime =
        QDateTime::fromString(object.value(QStringLiteral("CreationDateTime")).toString(), kDateTimeFormat);
    track.Remark = object.value(QStringLiteral("Remark")).toString();
    if (!track.CreationDateTime.isValid())
        return std::nullopt;
    return entry;
}

} // namespace

T005WxExpressPendingTracks::T005WxExpressPendingTracks() : m_filePath(TApp::ExeDirWithSlant() + FileName) {}

T005WxExpressPendingTracks::T005WxExpressPendingTracks(const QString& filePath) : m_filePath(filePath) {}

T005WxExpressPendingTracks::State T005WxExpressPendingTracks::parse(QList<Entry>* entries) const
{
    entries->clear();
    QFile file(m_filePath);
    // Kept apart from Unreadable: a missing file is simply an empty list to start from, with
    // nothing to move aside.
    if (!file.exists())
        return State::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return State::Unreadable;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return State::Unreadable;
    for (const QJsonValue& value : document.array()) {
        const auto entry = fromJson(value);
        if (!entry) {
            // One bad entry refuses them all: with the third of five damaged, none is returned. A
            // partial list written back would drop the rest from the file for good.
            entries->clear();
            return State::Unreadable;
        }
        entries->append(*entry);
    }
    return State::Readable;
}

// Empty for a missing file and for an unreadable one alike; IsUnreadable tells the two apart.
QList<T005WxExpressPendingTracks::Entry> T005WxExpressPendingTracks::Read() const
{
    QList<Entry> entries;
    parse(&entries);
    return entries;
}

int T005WxExpressPendingTracks::Count() const
{
    return static_cast<int>(Read().size());
}

bool T005WxExpressPendingTracks::IsUnreadable() const
{
    QList<Entry> entries;
    return parse(&entries) == State::Unreadable;
}

bool T005WxExpressPendingTracks::setAside(QString* error, QString* setAsidePath)
{
    const QFileInfo info(m_filePath);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(".unreadable-") +
                                             TClock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString target = stem + QStringLiteral(".json");
    // Finds a name not yet taken: kept.json becomes kept.unreadable-20240501-093000.json, and if
    // that exists, the same name with -2 before the extension, then -3.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QStringLiteral("-%1.json").arg(n);
    QFile file(m_filePath);
    if (file.rename(target)) {
        if (setAsidePath)
            *setAsidePath = target;
        return true;
    }
    if (error)
        *error = QStringLiteral("暂存寄件的文件无法读取，也无法改名保存：%1\n%2").arg(m_filePath, file.errorString());
    return false;
}

std::optional<QList<T005WxExpressPendingTracks::Entry>> T005WxExpressPendingTracks::loadForChange(QString* error,
                                                                                                    QString* setAsidePath)
{
    QList<Entry> entries;
    // After a successful move the list is empty, as for a missing file, and the change starts a
    // new file. When the move fails nothing is returned, so the caller stops and the old file
    // stays where it is.
    if (parse(&entries) == State::Unreadable && !setAside(error, setAsidePath))
        return std::nullopt;
    return entries;
}

bool T005WxExpressPendingTracks::writeAll(const QList<Entry>& entries, QString* error)
{
    // No entries means no file, so an emptied list later reads as Missing. A file that is already
    // gone counts as success.
    if (entries.isEmpty()) {
        if (!QFile::exists(m_filePath) || QFile::remove(m_filePath))
            return true;
        if (error)
            *error = QStringLiteral("无法删除文件：%1").arg(m_filePath);
        return false;
    }
    QJsonArray array;
    for (const Entry& entry : entries)
        array.append(toJson(entry));
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Indented);
    // QSaveFile writes a temporary file beside this one, syncs it to the
    // disk and renames it over the old one.
    QSaveFile file(m_filePath);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        file.write(bytes);
        if (TSaveFileCommit::Commit(file, bytes.size(), &reason))
            return true;
    }
    if (error)
        *error = QStringLiteral("无法写入文件：%1\n%2").arg(m_filePath, reason);
    return false;
}

QString T005WxExpressPendingTracks::NewKey()
{
    return newKey();
}

bool T005WxExpressPendingTracks::Append(const T005WxExpressTrack& track, QString* error, QString* setAsidePath)
{
    return Append(Entry{newKey(), track}, error, setAsidePath);
}

bool T005WxExpressPendingTracks::Append(const Entry& entry, QString* error, QString* setAsidePath)
{
    QMutexLocker locker(&fileLock());
    auto entries = loadForChange(error, setAsidePath);
    if (!entries)
        return false;
    // The file is rewritten anyway, so entries without a key get one now. Inside the loop the name
    // means an entry of the file; the parameter is appended below with the key it came with.
    for (Entry& entry : *entries) {
        if (entry.Key.isEmpty())
            entry.Key = newKey();
    }
    entries->append(entry);
    return writeAll(*entries, error);
}

std::optional<QList<T005WxExpressPendingTracks::Entry>> T005WxExpressPendingTracks::LoadForWriteBack(
    QString* error, QString* setAsidePath)
{
    QMutexLocker locker(&fileLock());
    auto entries = loadForChange(error, setAsidePath);
    if (!entries)
        return std::nullopt;
    bool keyed = false;
    for (Entry& entry : *entries) {
        if (entry.Key.isEmpty()) {
            entry.Key = newKey();
            keyed = true;
        }
    }
    // A key that is not on the disk is no key: a write-back cut short would
    // find its rows under keys the file never held.
    if (keyed && !writeAll(*entries, error))
        return std::nullopt;
    return entries;
}

bool T005WxExpressPendingTracks::Remove(const QStringList& keys, int* left, QString* error, QString* setAsidePath)
{
    QMutexLocker locker(&fileLock());
    auto entries = loadForChange(error, setAsidePath);
    if (!entries)
        return false;
    // The file was loaded afresh, so sendings kept since the write-back read it survive: if it
    // held A and B and C came meanwhile, removing A and B leaves C and a count of 1. Keys the file
    // does not hold are ignored.
    const QSet<QString> gone(keys.cbegin(), keys.cend());
    entries->removeIf([&](const Entry& entry) { return gone.contains(entry.Key); });
    if (left)
        *left = static_cast<int>(entries->size());
    return writeAll(*entries, error);
}

bool T005WxExpressPendingTracks::KeepWhenServerIsGone(const T005WxExpressTrack& track, const QString& databaseError,
                                                      QString* setAsidePath)
{
    // False means the sending is not in the file, whether the error was of another kind or the
    // file could not be written, so the caller must still deal with it.
    if (!T005WxExpressTrackChangeWatch::IsConnectionLostError(databaseError))
        return false;
    return Append(track, nullptr, setAsidePath);
}

bool T005WxExpressPendingTracks::FirstNoticeOfLoss()
{
    // The first call after a loss returns true and later ones false, until ConnectionBack clears
    // the flag.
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
