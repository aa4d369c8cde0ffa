#pragma once

#include "data/TableRowSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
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
//
// The file is read twice, row by row, and never held whole: once for the
// plan (what would be stored, the preview, the refused rows), once to store
// it. A file that changed in between stores nothing.
class T005TrackImport
{
public:
    enum class Field { Company, WaybillNo, Receiver, Name, Phone, Address, SentAt, TimeOfDay, Remark, Freight };

    // The rows the plan keeps for the preview, and the refused rows it
    // names (the others are counted).
    static constexpr int PreviewRows = 10;
    static constexpr int MaxNamedRefusals = 1000;

    // Opens the file's rows by its extension (.csv or .xlsx, any case);
    // null with *error set.
    static std::unique_ptr<TTableRowSource> OpenFile(const QString& fileName, QString* error);
    // Opens rows for one reading; null with *error set.
    using Source = std::function<std::unique_ptr<TTableRowSource>(QString* error)>;
    static Source FileSource(const QString& fileName);
    // Rows in memory, numbered from 1.
    static Source RowsSource(std::vector<QVariantList> rows);

    // The field a header names ("快递单号", "收件人地址", "电话" …); none
    // for a column that is not imported.
    static std::optional<Field> FieldOfHeader(const QString& header);
    // The field's name as the preview shows it.
    static QString FieldCaption(Field field);

    // What the file would store, before anything is written.
    struct Plan
    {
        QStringList Headers;
        QList<std::optional<Field>> Fields; // one per header
        std::vector<QVariantList> Preview;  // the first rows after the header, as the file holds them
        qint64 TrackCount = 0;              // rows with a waybill number to store
        qint64 QueueCount = 0;              // rows with a receiver only
        qint64 Duplicates = 0;              // tracks already stored, left out
        QStringList Refused;                // "第3行：…", the first MaxNamedRefusals refused rows
        qint64 RefusedCount = 0;            // all refused rows
        QString Problem;                    // why the file as a whole cannot be imported

        bool CanStore() const { return Problem.isEmpty() && RefusedCount == 0; }
        // Whether leaving the refused rows out leaves something to store.
        bool CanStoreGoodRows() const { return Problem.isEmpty() && (TrackCount > 0 || QueueCount > 0); }
        // The one-paragraph summary ("将导入12条寄件记录，3个待寄收件人…").
        QString Summary() const;
        // What the good rows alone would store ("其余的12条寄件记录、3个待寄收件人").
        QString GoodRowsText() const;
        // The named refused rows joined by the separator, and how many
        // more there are.
        QString RefusedText(const QString& separator) const;

        // What storing needs: the rows again, the time of rows without one,
        // the rows found already stored, and a digest of the rows read.
        Source Rows;
        QDateTime Now;
        std::vector<qint64> DuplicateRows;
        QByteArray Digest;
    };

    // The plan for the rows (the first non-empty row holds the headers);
    // `now` is the time of rows without one. With a database, tracks that
    // are already stored (the same waybill number, sent in the same minute)
    // are counted as duplicates and left out.
    static Plan Prepare(const Source& rows, const QDateTime& now, TAnyDB* db = nullptr);
    static Plan Prepare(const std::vector<QVariantList>& rows, const QDateTime& now, TAnyDB* db = nullptr)
    {
        return Prepare(RowsSource(rows), now, db);
    }

    // Which rows Store() writes: all or none (the default), or the good rows
    // only, chosen by the user after seeing the refused ones.
    enum class Rows { AllOrNone, GoodOnly };

    // Called now and then while storing with the rows read so far and the
    // rows of the file; false cancels the import.
    using Progress = std::function<bool(qint64 rowsRead, qint64 rowsInAll)>;
    // The text of an import cancelled that way.
    static QString CancelledText();

    // Reads the plan's rows again and stores its tracks with their search
    // keys and the queued receivers in one transaction. False with *error
    // set; then nothing is stored (also when `progress` cancelled it).
    static bool Store(TAnyDB& db, const Plan& plan, QString* error, Rows rows = Rows::AllOrNone,
                      const Progress& progress = {});

    // Why a receiver's text cannot be right, or empty: a phone a spreadsheet
    // turned into a number in scientific notation ("1.38001E+10") has lost
    // its last digits.
    static QString ReceiverProblem(const QString& receiver);

    // A cell as text: numbers without a fraction as integers (a waybill
    // number typed into a sheet is a number), date-times as
    // "yyyy-MM-dd HH:mm:ss".
    static QString CellText(const QVariant& cell);
    // A sending time: a date-time cell, a date serial number, or a text such
    // as the list's "2024-05-06 14:05(今天)"; invalid when it is none.
    static QDateTime CellDateTime(const QVariant& cell);
};
