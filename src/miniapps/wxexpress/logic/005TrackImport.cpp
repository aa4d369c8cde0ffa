#include "005TrackImport.h"

#include "data/AnyDB.h"
#include "data/CsvReader.h"
#include "data/XlsxReader.h"
#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005ReceiverQueue.h"
#include "miniapps/wxexpress/logic/005TrackImportBatch.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressFreight.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "settings/LocalHours.h"
#include "settings/TextUtils.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

// Rows stored between two calls of an import's progress.
constexpr qint64 kRowsPerProgress = 1000;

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

// Whether a track is stored already, asked of one statement prepared once
// for all the rows of a file. A file of new sendings falls on days the
// database holds nothing of: each day is asked once whether it holds any
// sending, and the rows of an empty day are not looked up one by one.
class StoredTracks
{
public:
    explicit StoredTracks(TAnyDB& db) : m_query(db.Connection()), m_day(db.Connection())
    {
        m_query.setForwardOnly(true);
        m_prepared = m_query.prepare(QStringLiteral("select count(*) from %1 where WayBillNo = :WayBillNo and "
                                                    "CreationDateTime >= :S and CreationDateTime < :E")
                                         .arg(T005WxExpressTrack::TableName()));
        m_day.setForwardOnly(true);
        m_dayPrepared = m_day.prepare(QStringLiteral("select first 1 1 from %1 where CreationDateTime >= :S and "
                                                     "CreationDateTime < :E")
                                          .arg(T005WxExpressTrack::TableName()));
    }

    // A failed look-up finds nothing, as a failed count is 0.
    bool Contains(const T005WxExpressTrack& track)
    {
        if (!m_prepared)
            return false;
        // The list's text export shows minutes only: a sending is the same
        // when its number was sent in the same minute.
        const QDateTime minute =
            m_hours.DateTime(track.CreationDateTime.date(),
                             QTime(track.CreationDateTime.time().hour(), track.CreationDateTime.time().minute()));
        const QDateTime end = minute.addSecs(60);
        // The minute's end is on the next day at midnight, or later only
        // when the clock is put forward there.
        if (!holdsSendings(minute.date()) &&
            !(end.date() != minute.date() && end.time() != QTime(0, 0) && holdsSendings(end.date())))
            return false;
        m_query.bindValue(QStringLiteral(":WayBillNo"), track.WayBillNo);
        m_query.bindValue(QStringLiteral(":S"), minute);
        m_query.bindValue(QStringLiteral(":E"), end);
        const bool found = m_query.exec() && m_query.next() && m_query.value(0).toInt() > 0;
        m_query.finish();
        return found;
    }

private:
    // Whether any sending is stored on the day (its wall-clock times, as
    // they are stored); true when that cannot be told, so that the rows are
    // looked up as before.
    bool holdsSendings(QDate day)
    {
        if (!m_dayPrepared || !day.isValid())
            return true;
        if (const auto known = m_days.constFind(day.toJulianDay()); known != m_days.constEnd())
            return *known;
        // Midnight as a wall time, whether or not the local clock shows it.
        m_day.bindValue(QStringLiteral(":S"), QDateTime(day, QTime(0, 0), Qt::UTC));
        m_day.bindValue(QStringLiteral(":E"), QDateTime(day.addDays(1), QTime(0, 0), Qt::UTC));
        bool holds = true;
        if (m_day.exec())
            holds = m_day.next();
        m_day.finish();
        if (m_days.size() >= kMostDays)
            m_days.clear();
        m_days.insert(day.toJulianDay(), holds);
        return holds;
    }

    // The days remembered at once; a file of more days asks some again.
    static constexpr int kMostDays = 4096;
    QSqlQuery m_query;
    bool m_prepared = false;
    QSqlQuery m_day;
    bool m_dayPrepared = false;
    QHash<qint64, bool> m_days; // by julian day
    TLocalHours m_hours;
};

// The time of a text "yyyy-MM-dd HH:mm:ss", the form the program's exports
// and most files write, read without the general parser (which costs more
// than the rest of a row); invalid for any other text, and for a time the
// local clock skips, which the parser decides. The local hours, when given,
// keep what they found out for the next rows.
QDateTime plainDateTime(const QString& text, TLocalHours* hours)
{
    if (text.size() != 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-') ||
        text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return {};
    const auto number = [&text](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid() || number(0, 4) < 0)
        return {};
    const QDateTime at = hours ? hours->DateTime(date, time) : QDateTime(date, time);
    return at.date() == date && at.time() == time ? at : QDateTime();
}

// CellDateTime() for the rows of one reading, through its local hours.
QDateTime cellDateTime(const QVariant& cell, TLocalHours* hours);

// Rows held in memory, as a file's would be read.
class RowList : public TTableRowSource
{
public:
    explicit RowList(std::shared_ptr<const std::vector<QVariantList>> rows) : m_rows(std::move(rows)) {}

    bool Next(QVariantList& cells, qint64& rowNumber) override
    {
        if (m_next >= m_rows->size())
            return false;
        cells = (*m_rows)[m_next++];
        rowNumber = static_cast<qint64>(m_next);
        return true;
    }

private:
    std::shared_ptr<const std::vector<QVariantList>> m_rows;
    size_t m_next = 0;
};

// What a row of the file is to the import.
struct Verdict
{
    enum class Kind { Empty, Track, Queue, Refused };
    Kind kind = Kind::Empty;
    T005WxExpressTrack track;
    QString why; // for a refused row
};

// One reading of the file's rows: the header first (the first row that is
// not empty), then each row after it with its verdict. Both readings of an
// import go through it, so that they see the same rows the same way, and
// each adds the rows it read to a digest.
class Reading
{
public:
    Reading(TTableRowSource& rows, const QDateTime& now) : m_rows(rows), m_now(now) {}

    enum class Step { Row, End, Problem };

    // The next row after the header: Row with its cells, number and verdict;
    // End after the last; Problem when the file or its header is refused
    // (Problem()).
    Step Next()
    {
        while (m_rows.Next(m_cells, m_number)) {
            addToDigest();
            if (!m_haveHeader) {
                if (isEmptyRow(m_cells))
                    continue;
                if (!takeHeader())
                    return Step::Problem;
                continue;
            }
            judge();
            return Step::Row;
        }
        if (!m_rows.Error().isEmpty()) {
            m_problem = m_rows.Error();
            return Step::Problem;
        }
        if (!m_haveHeader) {
            m_problem = QStringLiteral("文件中没有数据");
            return Step::Problem;
        }
        return Step::End;
    }

    const QVariantList& Cells() const { return m_cells; }
    qint64 Number() const { return m_number; }
    const Verdict& Judged() const { return m_verdict; }
    const QString& Problem() const { return m_problem; }
    const QStringList& Headers() const { return m_headers; }
    const QList<std::optional<Field>>& Fields() const { return m_fields; }
    QByteArray Digest() const { return m_digest.result(); }

private:
    bool takeHeader()
    {
        m_haveHeader = true;
        for (int c = 0; c < m_cells.size(); ++c) {
            m_headers << T005TrackImport::CellText(m_cells.at(c)).trimmed();
            const std::optional<Field> field = T005TrackImport::FieldOfHeader(m_headers.back());
            // A second column of a field is not imported: which one is meant
            // cannot be told.
            m_fields << (field && !m_columns.contains(*field) ? field : std::nullopt);
            if (m_fields.back())
                m_columns.insert(*field, c);
        }
        const bool hasReceiver = m_columns.contains(Field::Receiver) || m_columns.contains(Field::Name) ||
                                 m_columns.contains(Field::Phone) || m_columns.contains(Field::Address);
        if (m_columns.contains(Field::WaybillNo) || hasReceiver)
            return true;
        m_problem = QStringLiteral("第%1行的列名中没有快递单号，也没有收件人（可用的列名：快递公司、快递单号、"
                                   "收件人、收件地址、电话、寄件时间、备注）")
                        .arg(m_number);
        return false;
    }

    void judge()
    {
        m_verdict = Verdict();
        if (isEmptyRow(m_cells))
            return;
        const auto refuse = [this](const QString& why) {
            m_verdict.kind = Verdict::Kind::Refused;
            m_verdict.why = why;
        };
        T005WxExpressTrack& track = m_verdict.track;
        track.WayBillNo = T005WaybillNo::Normalise(fieldText(m_cells, m_columns, Field::WaybillNo));
        track.ReceiverAddress = receiverOf(m_cells, m_columns);
        track.Remark = wx::toCrLf(fieldText(m_cells, m_columns, Field::Remark));
        if (wx::codePointCount(track.ReceiverAddress) > T005WxExpressTrack::MaxReceiverAddressLength)
            return refuse(QStringLiteral("收件人信息超过%1个字符").arg(T005WxExpressTrack::MaxReceiverAddressLength));
        if (const QString problem =
                T005WxExpressTrack::ControlCharacterProblem(track.ReceiverAddress, QStringLiteral("收件人信息"));
            !problem.isEmpty())
            return refuse(problem);
        if (const QString problem = T005TrackImport::ReceiverProblem(track.ReceiverAddress); !problem.isEmpty())
            return refuse(problem);
        if (wx::codePointCount(track.Remark) > T005WxExpressTrack::MaxRemarkLength)
            return refuse(QStringLiteral("备注超过%1个字符").arg(T005WxExpressTrack::MaxRemarkLength));
        if (const QString problem = T005WxExpressTrack::ControlCharacterProblem(track.Remark, QStringLiteral("备注"));
            !problem.isEmpty())
            return refuse(problem);
        if (track.WayBillNo.isEmpty()) {
            if (track.ReceiverAddress.isEmpty())
                return refuse(QStringLiteral("没有快递单号，也没有收件人"));
            m_verdict.kind = Verdict::Kind::Queue;
            return;
        }
        if (const QString problem = T005WaybillNo::Problem(track.WayBillNo); !problem.isEmpty())
            return refuse(problem);
        const QString company = fieldText(m_cells, m_columns, Field::Company);
        // Without a company the number's shape names it, as in the fill-in
        // dialog.
        track.CompanyID = company.isEmpty() ? T005WaybillNo::CompanyOfShape(track.WayBillNo) : companyOfText(company);
        if (track.CompanyID <= 0)
            return refuse(QStringLiteral("不认识的快递公司“%1”").arg(company));
        const QVariant sentAt = fieldCell(m_cells, m_columns, Field::SentAt);
        if (T005TrackImport::CellText(sentAt).trimmed().isEmpty()) {
            track.CreationDateTime = m_now;
        } else {
            track.CreationDateTime = cellDateTime(sentAt, &m_hours);
            if (!track.CreationDateTime.isValid())
                return refuse(QStringLiteral("寄件时间“%1”无法识别").arg(T005TrackImport::CellText(sentAt)));
            // A workbook may hold the day and its time of day apart.
            const QVariant timeOfDay = fieldCell(m_cells, m_columns, Field::TimeOfDay);
            if (track.CreationDateTime.time() == QTime(0, 0) && timeOfDay.typeId() == QMetaType::QDateTime)
                track.CreationDateTime = m_hours.DateTime(track.CreationDateTime.date(), timeOfDay.toDateTime().time());
        }
        const QString freight = fieldText(m_cells, m_columns, Field::Freight);
        if (!freight.isEmpty()) {
            // The dialogs' rules: an amount of at most two decimals, never negative.
            const T005WxExpressFreight::Parsed parsed = T005WxExpressFreight::Parse(freight);
            if (!parsed.Problem.isEmpty())
                return refuse(QStringLiteral("%1（“%2”）").arg(parsed.Problem, freight));
            track.Freight = T005WxExpressFreight::ValueOfCents(parsed.Cents);
        }
        m_verdict.kind = Verdict::Kind::Track;
    }

    // The row as read: its number and each cell's type and value, exactly.
    void addToDigest()
    {
        m_digest.addData(QByteArrayView(reinterpret_cast<const char*>(&m_number), sizeof m_number));
        for (const QVariant& cell : m_cells) {
            QString text;
            switch (cell.typeId()) {
            case QMetaType::Double:
                text = QString::number(cell.toDouble(), 'g', 17);
                break;
            case QMetaType::QDateTime:
                text = cell.toDateTime().toString(Qt::ISODateWithMs);
                break;
            default:
                text = cell.toString();
                break;
            }
            const int type = cell.typeId();
            m_digest.addData(QByteArrayView(reinterpret_cast<const char*>(&type), sizeof type));
            m_digest.addData(QByteArrayView(reinterpret_cast<const char*>(text.constData()), text.size() * 2));
            m_digest.addData(QByteArrayView("\x1e", 1));
        }
        m_digest.addData(QByteArrayView("\x1d", 1));
    }

    TTableRowSource& m_rows;
    QDateTime m_now;
    QVariantList m_cells;
    qint64 m_number = 0;
    bool m_haveHeader = false;
    QStringList m_headers;
    QList<std::optional<Field>> m_fields;
    QMap<Field, int> m_columns;
    Verdict m_verdict;
    QString m_problem;
    TLocalHours m_hours;
    QCryptographicHash m_digest{QCryptographicHash::Sha256};
};

} // namespace

std::unique_ptr<TTableRowSource> T005TrackImport::OpenFile(const QString& fileName, QString* error)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xlsx")) {
        auto reader = std::make_unique<TXlsxReader>();
        if (!reader->Open(fileName, error))
            return nullptr;
        return reader;
    }
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) {
        auto reader = std::make_unique<TCsvReader>();
        if (!reader->Open(fileName, error))
            return nullptr;
        return reader;
    }
    if (error)
        *error = QStringLiteral("不支持的导入格式（可用 .csv、.xlsx）：%1").arg(fileName);
    return nullptr;
}

T005TrackImport::Source T005TrackImport::FileSource(const QString& fileName)
{
    return [fileName](QString* error) { return OpenFile(fileName, error); };
}

T005TrackImport::Source T005TrackImport::RowsSource(std::vector<QVariantList> rows)
{
    auto shared = std::make_shared<const std::vector<QVariantList>>(std::move(rows));
    return [shared](QString*) -> std::unique_ptr<TTableRowSource> { return std::make_unique<RowList>(shared); };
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

namespace {

QDateTime cellDateTime(const QVariant& cell, TLocalHours* hours)
{
    if (cell.typeId() == QMetaType::QDateTime)
        return cell.toDateTime();
    if (cell.typeId() == QMetaType::Double) {
        // A date typed into a sheet without a date format: its serial number.
        const double serial = cell.toDouble();
        return serial >= 1 && serial < 2958466 ? TXlsxReader::DateTimeOfSerial(serial) : QDateTime();
    }
    QString text = cell.toString().normalized(QString::NormalizationForm_KC).trimmed();
    if (const QDateTime at = plainDateTime(text, hours); at.isValid())
        return at;
    // The list's "(今天)", "(昨天)", "(前天)" after the time.
    static const QRegularExpression dayWord(QStringLiteral("\\s*\\([^)]*\\)$"));
    text.remove(dayWord);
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
    for (const char* format : formats) {
        const QDateTime at = QDateTime::fromString(text, QString::fromUtf8(format));
        if (at.isValid())
            return at;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

} // namespace

QDateTime T005TrackImport::CellDateTime(const QVariant& cell)
{
    return cellDateTime(cell, nullptr);
}

QString T005TrackImport::Plan::Summary() const
{
    if (!Problem.isEmpty())
        return Problem;
    if (RefusedCount > 0)
        return QStringLiteral("有%1行不能导入，什么也没有写入：\n%2")
            .arg(RefusedCount)
            .arg(RefusedText(QStringLiteral("\n")));
    QString text = QStringLiteral("将导入%1条寄件记录，%2个待寄收件人").arg(TrackCount).arg(QueueCount);
    if (Duplicates > 0)
        text += QStringLiteral("；%1条寄件记录已有，不再导入").arg(Duplicates);
    return text + QStringLiteral("。");
}

QString T005TrackImport::Plan::GoodRowsText() const
{
    return QStringLiteral("其余的%1条寄件记录、%2个待寄收件人").arg(TrackCount).arg(QueueCount);
}

QString T005TrackImport::Plan::RefusedText(const QString& separator) const
{
    QString text = Refused.join(separator);
    if (RefusedCount > Refused.size())
        text += separator + QStringLiteral("……另有%1行不能导入").arg(RefusedCount - Refused.size());
    return text;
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

T005TrackImport::Plan T005TrackImport::Prepare(const Source& source, const QDateTime& now, TAnyDB* db)
{
    Plan plan;
    plan.Rows = source;
    plan.Now = now;
    std::unique_ptr<TTableRowSource> rows = source(&plan.Problem);
    if (!rows)
        return plan;
    Reading reading(*rows, now);
    std::optional<StoredTracks> stored;
    if (db)
        stored.emplace(*db);
    for (;;) {
        const Reading::Step step = reading.Next();
        plan.Headers = reading.Headers();
        plan.Fields = reading.Fields();
        if (step == Reading::Step::Problem) {
            plan.Problem = reading.Problem();
            return plan;
        }
        if (step == Reading::Step::End)
            break;
        if (plan.Preview.size() < static_cast<size_t>(PreviewRows))
            plan.Preview.push_back(reading.Cells());
        const Verdict& verdict = reading.Judged();
        switch (verdict.kind) {
        case Verdict::Kind::Empty:
            break;
        case Verdict::Kind::Refused:
            if (++plan.RefusedCount <= MaxNamedRefusals)
                plan.Refused << QStringLiteral("第%1行：%2").arg(reading.Number()).arg(verdict.why);
            break;
        case Verdict::Kind::Queue:
            ++plan.QueueCount;
            break;
        case Verdict::Kind::Track:
            if (stored && stored->Contains(verdict.track)) {
                ++plan.Duplicates;
                plan.DuplicateRows.push_back(reading.Number());
            } else {
                ++plan.TrackCount;
            }
            break;
        }
    }
    plan.Digest = reading.Digest();
    if (plan.RefusedCount == 0 && plan.TrackCount == 0 && plan.QueueCount == 0 && plan.Duplicates == 0)
        plan.Problem = QStringLiteral("文件中没有可导入的行");
    return plan;
}

QString T005TrackImport::CancelledText()
{
    return QStringLiteral("导入已取消，什么也没有写入");
}

bool T005TrackImport::Store(TAnyDB& db, const Plan& plan, QString* error, Rows which, const Progress& progress)
{
    const auto fail = [&](const QString& reason) {
        db.RollbackTrans();
        if (error)
            *error = reason;
        return false;
    };
    // The refused rows are read again and left out: storing the good ones
    // is storing the plan without asking for it to be whole.
    if (which == Rows::AllOrNone ? !plan.CanStore() : !plan.CanStoreGoodRows())
        return fail(plan.Summary());
    QString reason;
    std::unique_ptr<TTableRowSource> rows = plan.Rows ? plan.Rows(&reason) : nullptr;
    if (!rows)
        return fail(reason.isEmpty() ? QStringLiteral("没有要导入的行") : reason);
    if (!db.BeginTrans())
        return fail(QStringLiteral("无法开始保存：%1").arg(db.LastExceptionMessage));
    const QString changed = QStringLiteral("文件在预览之后被修改了，什么也没有写入，请重新导入");
    Reading reading(*rows, plan.Now);
    auto duplicate = plan.DuplicateRows.cbegin();
    qint64 tracks = 0;
    qint64 queue = 0;
    qint64 refused = 0;
    // The keys go with the tracks: new IDs may lie below the keyed
    // watermark (after the newest tracks were deleted), where the catch-up
    // never looks.
    T005TrackImportBatch batch(db, plan.TrackCount);
    QString storeError;
    const qint64 rowsInAll = plan.TrackCount + plan.QueueCount + plan.Duplicates + plan.RefusedCount;
    qint64 rowsRead = 0;
    for (;;) {
        if (progress && rowsRead % kRowsPerProgress == 0 && !progress(rowsRead, rowsInAll))
            return fail(CancelledText());
        ++rowsRead;
        const Reading::Step step = reading.Next();
        if (step == Reading::Step::Problem)
            return fail(reading.Problem());
        if (step == Reading::Step::End)
            break;
        const Verdict& verdict = reading.Judged();
        const qint64 line = reading.Number();
        if (verdict.kind == Verdict::Kind::Refused) {
            if (which == Rows::AllOrNone)
                return fail(changed);
            ++refused;
        } else if (verdict.kind == Verdict::Kind::Queue) {
            ++queue;
            if (!T005ReceiverQueue::Add(db, verdict.track.ReceiverAddress, verdict.track.Remark))
                return fail(QStringLiteral("第%1行保存失败：%2").arg(line).arg(db.LastExceptionMessage));
        } else if (verdict.kind == Verdict::Kind::Track) {
            if (duplicate != plan.DuplicateRows.cend() && *duplicate == line) {
                ++duplicate;
                continue;
            }
            // More tracks than the plan counted: the file changed, and the
            // IDs taken for the plan's tracks are used up.
            if (++tracks > plan.TrackCount)
                return fail(changed);
            if (!batch.Add(verdict.track, line, &storeError))
                return fail(storeError);
        }
    }
    if (!batch.Finish(&storeError))
        return fail(storeError);
    if (reading.Digest() != plan.Digest || tracks != plan.TrackCount || queue != plan.QueueCount ||
        refused != plan.RefusedCount)
        return fail(changed);
    if (!db.CommitTrans()) {
        if (error)
            *error = QStringLiteral("导入没有完成：%1").arg(db.LastExceptionMessage);
        return false;
    }
    return true;
}
