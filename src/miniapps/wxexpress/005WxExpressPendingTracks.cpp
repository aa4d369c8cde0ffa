/*
 * Keeps tracks as a JSON array with the file as the only store: a change reads the whole list,
 * alters it in memory and writes it back through writeAll. KeepWhenServerIsGone adds to the end
 * after a lost connection, and WriteToDatabase later takes from the front, which keeps the order
 * of typing. An object holds just the path, so two objects for one path work on the same list. The
 * flag for the notice of a loss belongs to the process, not to an object.
 */
#include "005WxExpressPendingTracks.h"

#include "app/App.h"
#include "data/AnyDB.h"
#include "miniapps/wxexpress/005WxExpressTrack.h"
#include "miniapps/wxexpress/005WxExpressTrackChangeWatch.h"
#include "settings/SaveFileCommit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Returns a reference to the one flag of the process, so that the callers can both test and set
// it.
bool& lossNoticed()
{
    static bool noticed = false;
    return noticed;
}

// Writing and reading share this format. If it changes, dates in files already written no longer
// parse and come back invalid. The milliseconds survive the round trip.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

QJsonObject toJson(const T005WxExpressTrack& track)
{
    // TrackID is left out because a kept track has no row yet; fromJson leaves it at the entity's
    // default of 0. A field added here has to be added to fromJson too, or it is lost on the way
    // to the database.
    return QJsonObject{
        {QStringLiteral("CompanyID"), track.CompanyID},
        {QStringLiteral("WayBillNo"), track.WayBillNo},
        {QStringLiteral("ReceiverAddress"), track.ReceiverAddress},
        {QStringLiteral("Freight"), track.Freight},
        {QStringLiteral("CreationDateTime"), track.CreationDateTime.toString(kDateTimeFormat)},
        {QStringLiteral("Remark"), track.Remark},
    };
}

T005WxExpressTrack fromJson(const QJsonObject& object)
{
    // A key that is absent or of another type gives 0 or an empty string rather than an error, so
    // files without a newer field can still be read.
    T005WxExpressTrack track;
    track.CompanyID = object.value(QStringLiteral("CompanyID")).toInt();
    track.WayBillNo = object.value(QStringLiteral("WayBillNo")).toString();
    track.ReceiverAddress = object.value(QStringLiteral("ReceiverAddress")).toString();
    track.Freight = object.value(QStringLiteral("Freight")).toDouble();
    track.CreationDateTime =
        QDateTime::fromString(object.value(QStringLiteral("CreationDateTime")).toString(), kDateTimeFormat);
    track.Remark = object.value(QStringLiteral("Remark")).toString();
    return track;
}

} // namespace

T005WxExpressPendingTracks::T005WxExpressPendingTracks() : m_filePath(TApp::ExeDirWithSlant() + FileName) {}

T005WxExpressPendingTracks::T005WxExpressPendingTracks(const QString& filePath) : m_filePath(filePath) {}

QList<T005WxExpressTrack> T005WxExpressPendingTracks::Read() const
{
    QList<T005WxExpressTrack> tracks;
    QFile file(m_filePath);
    // A missing file is the normal state of an empty list, since writeAll removes the file with
    // its last entry.
    if (!file.open(QIODevice::ReadOnly))
        return tracks;
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue& value : array)
        tracks.append(fromJson(value.toObject()));
    return tracks;
}

int T005WxExpressPendingTracks::Count() const
{
    return static_cast<int>(Read().size());
}

bool T005WxExpressPendingTracks::writeAll(const QList<T005WxExpressTrack>& tracks, QString* error)
{
    if (tracks.isEmpty()) {
        // A file that is already gone counts as success; only a removal that fails is an error.
        if (!QFile::exists(m_filePath) || QFile::remove(m_filePath))
            return true;
        if (error)
            *error = QStringLiteral("无法删除文件：%1").arg(m_filePath);
        return false;
    }
    QJsonArray array;
    for (const T005WxExpressTrack& track : tracks)
        array.append(toJson(track));
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Indented);
    // QSaveFile writes to a temporary file and replaces the real one at the commit, so a failure
    // before that leaves the earlier list in place.
    QSaveFile file(m_filePath);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        file.write(bytes);
        // The result of the write is not looked at here; the expected size goes along to the
        // commit, whose result decides.
        if (TSaveFileCommit::Commit(file, bytes.size(), &reason))
            return true;
    }
    if (error)
        *error = QStringLiteral("无法写入文件：%1\n%2").arg(m_filePath, reason);
    return false;
}

bool T005WxExpressPendingTracks::Append(const T005WxExpressTrack& track, QString* error)
{
    QList<T005WxExpressTrack> tracks = Read();
    tracks.append(track);
    return writeAll(tracks, error);
}

// With three kept tracks of which the database refuses the second, this returns 1 and two stay in
// the file, the refused one now in front. The next call starts with that one again.
int T005WxExpressPendingTracks::WriteToDatabase(QString* error)
{
    QList<T005WxExpressTrack> tracks = Read();
    int written = 0;
    while (!tracks.isEmpty()) {
        T005WxExpressTrack track = tracks.first();
        if (!track.DB_Insert()) {
            // Without a database object there is no exception message to read, so a fixed text
            // stands in for it.
            if (error)
                *error = TAnyDB::Global() ? TAnyDB::Global()->LastExceptionMessage : QStringLiteral("数据库未连接");
            break;
        }
        tracks.removeFirst();
        ++written;
        // Off the file at once: a crash now never stores it twice.
        if (!writeAll(tracks, error))
            break;
    }
    return written;
}

bool T005WxExpressPendingTracks::KeepWhenServerIsGone(const T005WxExpressTrack& track, const QString& databaseError)
{
    if (!T005WxExpressTrackChangeWatch::IsConnectionLostError(databaseError))
        return false;
    return Append(track);
}

bool T005WxExpressPendingTracks::FirstNoticeOfLoss()
{
    // Testing and setting go together: two calls in a row give true, then false, and the first
    // call after ConnectionBack gives true again.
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
