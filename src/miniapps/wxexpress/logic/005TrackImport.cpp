/*
 * Brings a CSV or xlsx table into the database in three steps. ReadFile turns the file into rows
 * of cells, Prepare sorts those rows into a Plan, and Store writes that plan in one transaction.
 * Prepare writes nothing; its one use of the database is the lookup for sendings already stored.
 * Every row is judged in Prepare, so Store only asks whether the plan may be written. The cell
 * helpers CellText and CellDateTime let typed workbook cells and plain CSV texts go through the
 * same checks.
 */
#include "005TrackImport.h"

#include "data/AnyDB.h"
#include "data/CsvReader.h"
#include "data/XlsxReader.h"
#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005ReceiverQueue.h"
#include "miniapps/wxexpress/logic/005WxExpressFreight.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "settings/TextUtils.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

using Field = T005TrackImport::Field;

// Headers as people and the program's own export write them, the first
// matching rule wins: "收件人地址" is the whole receiver, "收件人" alone a
// name, "收件地址" an address.
struct HeaderRule
{
    // Compared with a header that has been through normalisedHeader, while these words have not: a
    // word written here with a colon, a star or a full-width letter would never match.
    const char* words; // blank-separated; the header equals one of them
    Field field;
};

// No word stands in two rows, so the order decides nothing yet; a word added a second time would
// go to the upper row.
constexpr HeaderRule kExactHeaders[] = {
    {"快递公司 快递 公司 物流公司 承运商", Field::Company},
    {"快递单号 单号 运单号 运单编号 快递单号码 物流单号", Field::WaybillNo},
    {"收件人地址 收件人姓名地址电话 收件人信息 收件信息 收货信息 收件人姓名地址", Field::Receiver},
    {"收件人 收件人姓名 收货人 收货人姓名 姓名 联系人 名字", Field::Name},
    {"电话 手机 手机号 手机号码 联系电话 收件人电话 收件人手机 收货人电话 电话号码", Field::Phone},
    {"地址 收件地址 收货地址 详细地址 收件人详细地址 收货人地址", Field::Address},
    {"寄件时间 寄件日期 时间 日期 发货时间 发货日期", Field::SentAt},
    {"时刻", Field::TimeOfDay},
    {"备注 说明", Field::Remark},
    {"运费 费用 金额", Field::Freight},
};

QString normalisedHeader(const QString& header)
{
    // The normalisation must come first: it turns a full-width colon, star or blank into the plain
    // one that the pattern below removes. "收件人：" and "* 收件人" both end as "收件人".
    QString text = header.normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression(QStringLiteral("[\\s:*]")));
    return text;
}

QString fieldText(const QVariantList& row, const QMap<Field, int>& columns, Field field)
{
    // A field without a column gets -1, and a row may be shorter than the header; both read as an
    // empty text.
    const int column = columns.value(field, -1);
    return column >= 0 && column < row.size() ? T005TrackImport::CellText(row.at(column)).trimmed() : QString();
}

// Hands out the cell itself, not its text, because Prepare has to tell a date-time or a number
// from a string.
QVariant fieldCell(const QVariantList& row, const QMap<Field, int>& columns, Field field)
{
    const int column = columns.value(field, -1);
    return column >= 0 && column < row.size() ? row.at(column) : QVariant();
}

bool isEmptyRow(const QVariantList& row)
{
    for (const QVariant& cell : row) {
        if (!T005TrackImport::CellText(cell).trimmed().isEmpty())
            return false;
    }
    return true;
}

// The company a cell names: its ID, its name, or its name without "快递".
int companyOfText(const QString& text)
{
    const T005ExpressCompanyList& list = T005ExpressCompanyList::Global();
    bool number = false;
    const int id = text.toInt(&number);
    // A text that is a number counts as an ID only. An unknown one gives 0 without trying the
    // names, and Prepare refuses the row for it.
    if (number)
        return list.Find_ByCompanyID(id) ? id : 0;
    for (int i = 0; i < list.Count(); ++i) {
        const T005ExpressCompany* company = list.Item(i);
        if (text == company->CompanyName ||
            text == T005WxExpressUtils::RemoveRightChars_ForCompanyName(company->CompanyName))
            return company->CompanyID;
    }
    return 0;
}

// The receiver's lines: a whole-receiver column, then name, phone and
// address columns, each on its own line, as the fill-in dialog holds them.
QString receiverOf(const QVariantList& row, const QMap<Field, int>& columns)
{
    QStringList lines;
    // The order of this list is the order of the lines: a row with 王五, a phone and an address
    // gives three lines in that order, and an empty cell leaves no blank line.
    for (const Field field : {Field::Receiver, Field::Name, Field::Phone, Field::Address}) {
        const QString text = fieldText(row, columns, field);
        if (!text.isEmpty())
            lines << text;
    }
    return wx::toCrLf(lines.join(QLatin1Char('\n')));
}

// Only the number and the minute are compared, so a row whose receiver, remark or freight differs
// from the stored sending still counts as stored. CreationDateTime must be final before the call.
bool alreadyStored(TAnyDB& db, const T005WxExpressTrack& track)
{
    // The list's text export shows minutes only: a sending is the same when
    // its number was sent in the same minute.
    const QDateTime minute(track.CreationDateTime.date(),
                           QTime(track.CreationDateTime.time().hour(), track.CreationDateTime.time().minute()));
    db.ClearSqlTextAndParams();
    db.AddSqlText(
        QStringLiteral("select count(*) from %1 where WayBillNo = :WayBillNo").arg(T005WxExpressTrack::TableName()));
    // The end is exclusive: a sending at 14:05:37 is looked for from 14:05:00 up to but not
    // including 14:06:00. Both bounds concern one column, so they carry names of their own, S and
    // E.
    db.AddSqlText(QStringLiteral("and CreationDateTime >= :S and CreationDateTime < :E"));
    db.AddWhereParam(QStringLiteral("WayBillNo"), track.WayBillNo);
    db.AddWhereParam(QStringLiteral("CreationDateTime"), QStringLiteral("S"), minute);
    db.AddWhereParam(QStringLiteral("CreationDateTime"), QStringLiteral("E"), minute.addSecs(60));
    return db.DoSelect_ScalarInt() > 0;
}

} // namespace

bool T005TrackImport::ReadFile(const QString& fileName, std::vector<QVariantList>& rows, QString* error)
{
    // Cleared before anything can fail, so an unsupported extension or an unreadable CSV leaves no
    // rows of an earlier file behind.
    rows.clear();
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return TXlsxReader::ReadFirstSheet(fileName, rows, error);
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) {
        std::vector<QStringList> texts;
        if (!TCsvReader::ReadFile(fileName, texts, error))
            return false;
        rows.reserve(texts.size());
        for (const QStringList& cells : texts) {
            QVariantList row;
            row.reserve(cells.size());
            // CSV cells stay strings, whatever they look like; the branches for doubles and
            // date-times in CellText and CellDateTime serve typed cells.
            for (const QString& cell : cells)
                row << cell;
            rows.push_back(row);
        }
        return true;
    }
    if (error)
        *error = QStringLiteral("不支持的导入格式（可用 .csv、.xlsx）：%1").arg(fileName);
    return false;
}

std::optional<Field> T005TrackImport::FieldOfHeader(const QString& header)
{
    const QString name = normalisedHeader(header);
    if (name.isEmpty())
        return std::nullopt;
    for (const HeaderRule& rule : kExactHeaders) {
        // The whole header must equal a word: "收件人地址" is not taken for "收件人", and a header with
        // extra words is left unimported.
        if (QString::fromUtf8(rule.words).split(QLatin1Char(' ')).contains(name))
            return rule.field;
    }
    return std::nullopt;
}

QString T005TrackImport::FieldCaption(Field field)
{
    switch (field) {
    case Field::Company:
        return QStringLiteral("快递公司");
    case Field::WaybillNo:
        return QStringLiteral("快递单号");
    case Field::Receiver:
        return QStringLiteral("收件人（整段）");
    case Field::Name:
        return QStringLiteral("收件人姓名");
    case Field::Phone:
        return QStringLiteral("收件人电话");
    case Field::Address:
        return QStringLiteral("收件地址");
    case Field::SentAt:
        return QStringLiteral("寄件时间");
    case Field::TimeOfDay:
        return QStringLiteral("寄件时刻");
    case Field::Remark:
        return QStringLiteral("备注");
    case Field::Freight:
        return QStringLiteral("运费");
    }
    return {};
}

QString T005TrackImport::CellText(const QVariant& cell)
{
    switch (cell.typeId()) {
    case QMetaType::Double: {
        const double value = cell.toDouble();
        // Below 1e15 a double holds each whole number exactly, so 123456789012.0 becomes
        // "123456789012". From there on 15 digits are kept: 1234567890123456 becomes
        // "1.23456789012346e+15", a form that ReceiverProblem catches in a receiver's text.
        if (std::floor(value) == value && std::fabs(value) < 1e15)
            return QString::number(static_cast<qint64>(value));
        return QString::number(value, 'g', 15);
    }
    case QMetaType::QDateTime:
        return cell.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        // An invalid QVariant, as fieldCell gives for a missing column, becomes an empty string
        // here.
        return cell.toString();
    }
}

QDateTime T005TrackImport::CellDateTime(const QVariant& cell)
{
    if (cell.typeId() == QMetaType::QDateTime)
        return cell.toDateTime();
    if (cell.typeId() == QMetaType::Double) {
        // A date typed into a sheet without a date format: its serial number.
        const double serial = cell.toDouble();
        // A number outside this range gives an invalid time, for which Prepare refuses the row.
        return serial >= 1 && serial < 2958466 ? TXlsxReader::DateTimeOfSerial(serial) : QDateTime();
    }
    // Full-width digits, colons and brackets become plain ones here; the bracket pattern and the
    // formats below know only those. "2024-05-06 14:05（今天）" ends as "2024-05-06 14:05".
    QString text = cell.toString().normalized(QString::NormalizationForm_KC).trimmed();
    // The list's "(今天)", "(昨天)", "(前天)" after the time.
    text.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)$")));
    static const char* const formats[] = {"yyyy-MM-dd HH:mm:ss",
                                          "yyyy-MM-dd HH:mm",
                                          "yyyy-MM-ddTHH:mm:ss",
                                          "yyyy-M-d H:mm:ss",
                                          "yyyy-M-d H:mm",
                                          "yyyy/M/d H:mm:ss",
                                          "yyyy/M/d H:mm",
                                          "yyyy.M.d H:mm",
                                          "yyyy-M-d",
                                          "yyyy/M/d",
                                          "yyyy.M.d",
                                          "yyyy年M月d日 H:mm",
                                          "yyyy年M月d日"};
    // A format must fit the whole text, so a short one cannot cut off a time: "2024-5-6 9:05"
    // fails as a bare date and is read by "yyyy-M-d H:mm". The formats without a time give
    // midnight, which Prepare relies on when it adds a separate time of day.
    for (const char* format : formats) {
        const QDateTime at = QDateTime::fromString(text, QString::fromUtf8(format));
        if (at.isValid())
            return at;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QString T005TrackImport::Plan::Summary() const
{
    // What blocks the import comes before the counts, because Store returns this text as its error
    // when the plan may not be written.
    if (!Problem.isEmpty())
        return Problem;
    if (!Refused.isEmpty())
        return QStringLiteral("有%1行不能导入，什么也没有写入：\n%2")
            .arg(Refused.size())
            .arg(Refused.join(QLatin1Char('\n')));
    QString text = QStringLiteral("将导入%1条寄件记录，%2个待寄收件人").arg(Tracks.size()).arg(Queue.size());
    if (Duplicates > 0)
        text += QStringLiteral("；%1条寄件记录已有，不再导入").arg(Duplicates);
    return text + QStringLiteral("。");
}

QString T005TrackImport::Plan::GoodRowsText() const
{
    return QStringLiteral("其余的%1条寄件记录、%2个待寄收件人").arg(Tracks.size()).arg(Queue.size());
}

// In "王五\r\n1.38001E+10" the match is "1.38001E+10", which the message quotes. A comma is accepted
// as the decimal sign too. The look-around leaves codes alone in which a letter or digit touches
// the match, such as "AB1.38E+10".
QString T005TrackImport::ReceiverProblem(const QString& receiver)
{
    // A digit, a fraction and an exponent: no phone, address or name is
    // written so; a spreadsheet shows a long number this way.
    static const QRegularExpression scientific(
        QStringLiteral("(?<![A-Za-z0-9.])\\d[.,]\\d+\\s*[Ee]\\+\\d{1,2}(?![A-Za-z0-9])"));
    const QRegularExpressionMatch match = scientific.match(receiver);
    if (!match.hasMatch())
        return {};
    return QStringLiteral("电话“%1”是表格的科学计数法，号码已丢失后几位，请在表格中把这一列设为文本并改正号码")
        .arg(match.captured());
}

// The checks run in a fixed order and the first that fails refuses the row, so a row appears in
// Refused once at most. A row ends in Tracks, Queue, Refused or the duplicate count, or is skipped
// as empty.
T005TrackImport::Plan T005TrackImport::Prepare(const std::vector<QVariantList>& rows, const QDateTime& now, TAnyDB* db)
{
    Plan plan;
    size_t headerRow = 0;
    while (headerRow < rows.size() && isEmptyRow(rows[headerRow]))
        ++headerRow;
    if (headerRow >= rows.size()) {
        plan.Problem = QStringLiteral("文件中没有数据");
        return plan;
    }
    QMap<Field, int> columns;
    const QVariantList& header = rows[headerRow];
    for (int c = 0; c < header.size(); ++c) {
        plan.Headers << CellText(header.at(c)).trimmed();
        const std::optional<Field> field = FieldOfHeader(plan.Headers.back());
        // A second column of a field is not imported: which one is meant
        // cannot be told.
        plan.Fields << (field && !columns.contains(*field) ? field : std::nullopt);
        // Asks the entry just stored, not `field`: for a repeated header `field` is set but the
        // entry is none, and inserting it would replace the first column.
        if (plan.Fields.back())
            columns.insert(*field, c);
    }
    const bool hasReceiver = columns.contains(Field::Receiver) || columns.contains(Field::Name) ||
                             columns.contains(Field::Phone) || columns.contains(Field::Address);
    if (!columns.contains(Field::WaybillNo) && !hasReceiver) {
        plan.Problem = QStringLiteral("第%1行的列名中没有快递单号，也没有收件人（可用的列名：快递公司、快递单号、"
                                      "收件人、收件地址、电话、寄件时间、备注）")
                           .arg(headerRow + 1);
        return plan;
    }

    for (size_t r = headerRow + 1; r < rows.size(); ++r) {
        const QVariantList& cells = rows[r];
        if (isEmptyRow(cells))
            continue;
        Row row;
        // Counts from the start of `rows`, empty rows included: r = 2 is reported as 第3行 even when
        // the row before it was empty.
        row.Line = static_cast<int>(r + 1);
        // Only notes the reason; the caller must `continue` itself, or the refused row would also
        // be planned.
        const auto refuse = [&](const QString& why) {
            plan.Refused << QStringLiteral("第%1行：%2").arg(row.Line).arg(why);
        };
        T005WxExpressTrack& track = row.Track;
        track.WayBillNo = T005WaybillNo::Normalise(fieldText(cells, columns, Field::WaybillNo));
        track.ReceiverAddress = receiverOf(cells, columns);
        track.Remark = wx::toCrLf(fieldText(cells, columns, Field::Remark));
        if (wx::codePointCount(track.ReceiverAddress) > T005WxExpressTrack::MaxReceiverAddressLength) {
            refuse(QStringLiteral("收件人信息超过%1个字符").arg(T005WxExpressTrack::MaxReceiverAddressLength));
            continue;
        }
        if (const QString problem = ReceiverProblem(track.ReceiverAddress); !problem.isEmpty()) {
            refuse(problem);
            continue;
        }
        if (wx::codePointCount(track.Remark) > T005WxExpressTrack::MaxRemarkLength) {
            refuse(QStringLiteral("备注超过%1个字符").arg(T005WxExpressTrack::MaxRemarkLength));
            continue;
        }
        // Without a number the row leaves the loop here, before company, time and freight are
        // read, so a bad value in those columns does not refuse a queued receiver.
        if (track.WayBillNo.isEmpty()) {
            if (track.ReceiverAddress.isEmpty()) {
                refuse(QStringLiteral("没有快递单号，也没有收件人"));
                continue;
            }
            plan.Queue.push_back(row);
            continue;
        }
        if (const QString problem = T005WaybillNo::Problem(track.WayBillNo); !problem.isEmpty()) {
            refuse(problem);
            continue;
        }
        const QString company = fieldText(cells, columns, Field::Company);
        // Without a company the number's shape names it, as in the fill-in
        // dialog.
        track.CompanyID = company.isEmpty() ? T005WaybillNo::CompanyOfShape(track.WayBillNo) : companyOfText(company);
        if (track.CompanyID <= 0) {
            refuse(QStringLiteral("不认识的快递公司“%1”").arg(company));
            continue;
        }
        const QVariant sentAt = fieldCell(cells, columns, Field::SentAt);
        // Only a blank cell stands for `now`. A text that cannot be read refuses the row instead
        // of quietly dating the sending today.
        if (CellText(sentAt).trimmed().isEmpty()) {
            track.CreationDateTime = now;
        } else {
            track.CreationDateTime = CellDateTime(sentAt);
            if (!track.CreationDateTime.isValid()) {
                refuse(QStringLiteral("寄件时间“%1”无法识别").arg(CellText(sentAt)));
                continue;
            }
            // A workbook may hold the day and its time of day apart.
            const QVariant timeOfDay = fieldCell(cells, columns, Field::TimeOfDay);
            // A sending time that already has a time of day keeps it. Otherwise 2024-05-06 with a
            // time cell of 14:05 becomes 2024-05-06 14:05; the time cell's own date is dropped.
            if (track.CreationDateTime.time() == QTime(0, 0) && timeOfDay.typeId() == QMetaType::QDateTime)
                track.CreationDateTime.setTime(timeOfDay.toDateTime().time());
        }
        const QString freight = fieldText(cells, columns, Field::Freight);
        if (!freight.isEmpty()) {
            // The dialogs' rules: an amount of at most two decimals, never negative.
            const T005WxExpressFreight::Parsed parsed = T005WxExpressFreight::Parse(freight);
            if (!parsed.Problem.isEmpty()) {
                refuse(QStringLiteral("%1（“%2”）").arg(parsed.Problem, freight));
                continue;
            }
            track.Freight = T005WxExpressFreight::ValueOfCents(parsed.Cents);
        }
        // Comes last because it needs the final minute. A duplicate is counted, not refused, so it
        // does not keep the other rows from being stored.
        if (db && alreadyStored(*db, track)) {
            ++plan.Duplicates;
            continue;
        }
        plan.Tracks.push_back(row);
    }
    // A file of nothing but duplicates is no problem: the summary then reports 0 sendings to
    // import and how many are already there.
    if (plan.Refused.isEmpty() && plan.Tracks.empty() && plan.Queue.empty() && plan.Duplicates == 0)
        plan.Problem = QStringLiteral("文件中没有可导入的行");
    return plan;
}

bool T005TrackImport::Store(TAnyDB& db, const Plan& plan, QString* error, Rows rows)
{
    const auto fail = [&](const QString& reason) {
        // The reason was built before this call, so a rollback that changes LastExceptionMessage
        // cannot change the error reported.
        db.RollbackTrans();
        if (error)
            *error = reason;
        return false;
    };
    // The refused rows were never in Tracks or Queue: storing the good ones
    // is storing the plan without asking for it to be whole.
    if (rows == Rows::AllOrNone ? !plan.CanStore() : !plan.CanStoreGoodRows())
        return fail(plan.Summary());
    if (!db.BeginTrans())
        return fail(QStringLiteral("无法开始保存：%1").arg(db.LastExceptionMessage));
    QList<T005WxExpressTrackKeys::NewTrack> keyed;
    for (const Row& row : plan.Tracks) {
        T005WxExpressTrack track = row.Track;
        // The command is shared by all inserts; without clearing, the previous row's parameters
        // would still be in it.
        db.ClearSqlTextAndParams();
        db.AddInParams_FromEntifyInfo(track, QStringLiteral("all"));
        // Keys from the track sequence, as every new track's.
        const int id = db.DoInsert_ReturnSequenceID(T005WxExpressTrack::TableName(), T005WxExpressTrack::KeyFieldName(),
                                                    T005WxExpressTrackSharing::SequenceName);
        if (id <= 0)
            return fail(QStringLiteral("第%1行保存失败：%2").arg(row.Line).arg(db.LastExceptionMessage));
        // The search keys need the new ID, known only after the insert, so they are gathered here
        // and stored together after the loops.
        keyed << T005WxExpressTrackKeys::NewTrack{id, track.WayBillNo, track.ReceiverAddress};
    }
    for (const Row& row : plan.Queue) {
        // Of a queued row only the receiver and the remark are kept.
        if (!T005ReceiverQueue::Add(db, row.Track.ReceiverAddress, row.Track.Remark))
            return fail(QStringLiteral("第%1行保存失败：%2").arg(row.Line).arg(db.LastExceptionMessage));
    }
    // The keys go with the tracks: new IDs may lie below the keyed
    // watermark (after the newest tracks were deleted), where the catch-up
    // never looks.
    QString keyError;
    // Runs on the same connection before the commit, so a failure here takes the inserted tracks
    // and queue entries back too.
    if (!T005WxExpressTrackKeys::StoreNew(db.Connection(), keyed, &keyError))
        return fail(QStringLiteral("保存搜索关键字失败：%1").arg(keyError));
    if (!db.CommitTrans()) {
        if (error)
            *error = QStringLiteral("导入没有完成：%1").arg(db.LastExceptionMessage);
        return false;
    }
    return true;
}
