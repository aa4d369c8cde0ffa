#pragma once

#include <QString>
#include <QVariantList>

// The rows of a table read one at a time (a CSV file, a workbook's first
// sheet, rows in memory), so that what reads them needs no more memory for a
// long file than for a short one.
class TTableRowSource
{
public:
    virtual ~TTableRowSource() = default;

    // The next row: its cells (a QString, a double or a QDateTime each, an
    // invalid QVariant for an empty cell) and its number in the file, the
    // first row being 1 (rows a workbook leaves out are skipped). False at
    // the end of the table, or when the file is refused: then Error() says
    // why, naming the row (and the column) and the limit it broke.
    virtual bool Next(QVariantList& cells, qint64& rowNumber) = 0;

    const QString& Error() const { return m_error; }

protected:
    bool refuse(const QString& why)
    {
        m_error = why;
        return false;
    }

    QString m_error;
};
