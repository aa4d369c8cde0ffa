#pragma once

#include "miniapps/wxexpress/logic/005WxExpressTrack.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

class TAnyDB;

// Imports a table of earlier sendings or of receivers waiting to be sent
// (CSV or xlsx). The columns are known by their headers, among them the
// program's own export headers; rows with a waybill number become tracks,
// rows without one go to the receiver queue. All rows are stored in one
// transaction, or none when a row is refused; only on an explicit choice
// are the good rows stored without the refused ones (still in one
// transaction).
class T005TrackImport
{
public:
    enum class Field { Company, WaybillNo, Receiver, Name, Phone, Address, SentAt, TimeOfDay, Remark, Freight };

    // The file's cells, row by row (QString, double or QDateTime each), by
    // its extension (.csv or .xlsx, any case). False with *error set.
    static bool ReadFile(const QString& fileName, std::vector<QVariantList>& rows, QString* error);
    // The field a header names ("快递单号", "收件人地址", "电话" …); none
    // for a column that is not imported.
    static std::optional<Field> FieldOfHeader(const QString& header);
    // The field's name as the preview shows it.
    static QString FieldCaption(Field field);

    struct Row
    {
        int Line = 0; // the row's number in the file, the header being 1
        T005WxExpressTrack Track;
    };

    // What the file would store, before anything is written.
    struct Plan
    {
        QStringList Headers;
        QList<std::optional<Field>> Fields; // one per header
        std::vector<Row> Tracks;            // rows with a waybill number
        std::vector<Row> Queue;             // rows with a receiver only
        int Duplicates = 0;                 // tracks already stored, left out
        QStringList Refused;                // "第3行：…", one per refused row
        QString Problem;                    // why the file as a whole cannot be imported

        bool CanStore() const { return Problem.isEmpty() && Refused.isEmpty(); }
        // Whether leaving the refused rows out leaves something to store.
        bool CanStoreGoodRows() const { return Problem.isEmpty() && (!Tracks.empty() || !Queue.empty()); }
        // The one-paragraph summary ("将导入12条寄件记录，3个待寄收件人…").
        QString Summary() const;
        // What the good rows alone would store ("其余的12条寄件记录、3个待寄收件人").
        QString GoodRowsText() const;
    };

    // The plan for the rows (the first non-empty row holds the headers);
    // `now` is the time of rows without one. With a database, tracks that
    // are already stored (the same waybill number, sent in the same minute)
    // are counted as duplicates and left out.
    static Plan Prepare(const std::vector<QVariantList>& rows, const QDateTime& now, TAnyDB* db = nullptr);

    // Which rows Store() writes: all or none (the default), or the good rows
    // only, chosen by the user after seeing the refused ones.
    enum class Rows { AllOrNone, GoodOnly };

    // Stores the plan's tracks with their search keys and the queued
    // receivers in one transaction. False with *error set; then nothing is
    // stored.
    static bool Store(TAnyDB& db, const Plan& plan, QString* error, Rows rows = Rows::AllOrNone);

    // Why a receiver's text cannot be right, or empty: a phone a spreadsheet
    // turned into a number in scientific notation ("1.38001E+10") has lost
    // its last digits.
    static QString ReceiverProblem(const QString& receiver);

    // A cell as text: numbers without a fraction as integers (a waybill
    // number typed into a spreadsheet is a number), date-times as
    // "yyyy-MM-dd HH:mm:ss".
    static QString CellText(const QVariant& cell);
    // A sending time: a date-time cell, a date serial number, or a text such
    // as the list's "2024-05-06 14:05(今天)"; invalid when it is none.
    static QDateTime CellDateTime(const QVariant& cell);
};
