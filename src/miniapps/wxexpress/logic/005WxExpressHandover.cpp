/*
 * Fills a courier's handover list from the track table and reads a name and a phone tail out of
 * each receiver's free text. LoadDay and LoadTracks put different conditions on one shared select,
 * and both hand it to readLines, which fills the lines, the courier and the date. A load replaces
 * the former list, and the title is built from the company name the load left. The shop's name is
 * kept apart, in the options file, and no load touches it.
 */
#include "005WxExpressHandover.h"

#include "core/App.h"
#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "settings/IniFile.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

const QString kSection = QStringLiteral("Handover");
const QString kShopName = QStringLiteral("ShopName");

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Reads the rows of the statement (TrackID, CompanyID, WayBillNo,
// ReceiverAddress, CreationDateTime) into the list.
bool readLines(QSqlQuery& query, T005WxExpressHandover& list, QString* error)
{
    if (!query.exec())
        return fail(error, query.lastError().text());
    // Cleared only after the statement has run, so a failed query leaves the former list standing.
    // A refusal inside the loop leaves just the rows read so far, so the list counts only when
    // true is returned.
    list.Lines.clear();
    list.CompanyID = 0;
    QDate earliest;
    while (query.next()) {
        const int company = query.value(1).toInt();
        // 0 means that no courier is known yet, so the first row sets it: rows of couriers 3, 3, 5
        // are refused at the third.
        if (list.CompanyID != 0 && company != list.CompanyID)
            return fail(error, QStringLiteral("所选记录属于不同的快递公司，交接单只能列一家快递公司的记录"));
        list.CompanyID = company;
        T005WxExpressHandover::Line line;
        line.TrackID = query.value(0).toInt();
        line.WayBillNo = query.value(2).toString();
        const QString receiver = query.value(3).toString();
        line.ReceiverName = T005WxExpressHandover::ReceiverNameOf(receiver);
        line.PhoneTail = T005WxExpressHandover::PhoneTailOf(receiver);
        const QDate day = query.value(4).toDateTime().date();
        // The rows come in the order of their IDs, not of their times, so every row's day is
        // compared.
        if (!earliest.isValid() || day < earliest)
            earliest = day;
        list.Lines << line;
    }
    if (earliest.isValid())
        list.Date = earliest;
    list.CompanyName = T005ExpressCompanyList::Global().GetCompanyName_ByCompanyID(list.CompanyID);
    return true;
}

// readLines takes the values by position, 0 to 4: a change in the order of the columns must be
// made there too.
const QString kSelect =
    QStringLiteral("select TrackID, CompanyID, WayBillNo, ReceiverAddress, CreationDateTime from %1");

} // namespace

bool T005WxExpressHandover::LoadDay(QSqlDatabase db, const QDate& date, int companyID, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(kSelect.arg(T005WxExpressTrack::TableName()) +
                  QStringLiteral(" where CompanyID = ? and CreationDateTime >= ? and CreationDateTime < ?"
                                 " order by TrackID"));
    query.addBindValue(companyID);
    query.addBindValue(date.startOfDay());
    // The end is open: for 1 May the range runs from the start of 1 May up to, but without, the
    // start of 2 May, so a track of 23:59:59.999 still belongs to the day.
    query.addBindValue(date.addDays(1).startOfDay());
    if (!readLines(query, *this, error))
        return false;
    // Set again from the arguments, since a day without tracks gives readLines no row to take the
    // courier or the date from; the empty list still gets its title and day.
    Date = date;
    CompanyID = companyID;
    CompanyName = T005ExpressCompanyList::Global().GetCompanyName_ByCompanyID(companyID);
    return true;
}

bool T005WxExpressHandover::LoadTracks(QSqlDatabase db, const QList<int>& trackIDs, QString* error)
{
    // Without this the condition would read "in ()", which is no valid SQL.
    if (trackIDs.isEmpty())
        return fail(error, QStringLiteral("没有选中寄件记录"));
    QStringList ids;
    for (const int id : trackIDs)
        ids << QString::number(id);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The IDs are integers formatted here, never typed text.
    query.prepare(kSelect.arg(T005WxExpressTrack::TableName()) +
                  QStringLiteral(" where TrackID in (%1) order by TrackID").arg(ids.join(QLatin1Char(','))));
    return readLines(query, *this, error);
}

QString T005WxExpressHandover::ReceiverNameOf(const QString& receiverAddress)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,，、;；:：/()（）\\[\\]【】]+"));
    static const QRegularExpression labels(QStringLiteral("^(收件人|收货人|姓名|联系人|电话|手机|地址)"));
    // Characters that end a part of an address: a part with one is no name.
    static const QRegularExpression addressPart(QStringLiteral("[省市区县镇乡路街道村号楼栋室巷弄]"));
    // "收件人：王五 13812345678" splits into three parts: the first is empty once its label is removed,
    // and "王五" passes every test and is returned before the number is looked at.
    for (QString part : receiverAddress.split(separators, Qt::SkipEmptyParts)) {
        part.remove(labels);
        if (part.isEmpty() || part.size() > 6 || part.contains(QRegularExpression(QStringLiteral("\\d"))))
            continue;
        // Longer parts, of 4 to 6 characters, fall out with an address character anywhere in them.
        // Parts of 2 or 3 fall out only when they end in one, so "某路" is skipped while "路小明" stays
        // a name.
        if (part.size() > 3 && part.contains(addressPart))
            continue;
        if (part.size() <= 3 && part.size() > 1 && addressPart.match(part.right(1)).hasMatch() &&
            part.right(1) != QLatin1String("号"))
            continue;
        return part;
    }
    return {};
}

QString T005WxExpressHandover::PhoneTailOf(const QString& receiverAddress)
{
    // The search keys' own reading of phone numbers.
    for (const QString& word : T005WxExpressTrackKeys::WordsOf(QString(), receiverAddress)) {
        // The first word marked as a phone decides: "P:13812345678" gives "尾号5678".
        if (word.startsWith(QLatin1String("P:")))
            return QStringLiteral("尾号") + word.right(4);
    }
    return {};
}

QString T005WxExpressHandover::StoredShopName()
{
    return TIniFile(TApp::OptionsIniFilePath()).ReadString(kSection, kShopName, QString());
}

bool T005WxExpressHandover::StoreShopName(const QString& name)
{
    return TIniFile(TApp::OptionsIniFilePath()).WriteString(kSection, kShopName, name.trimmed());
}

QString T005WxExpressHandover::Title() const
{
    return QStringLiteral("%1 交接单").arg(CompanyName);
}
