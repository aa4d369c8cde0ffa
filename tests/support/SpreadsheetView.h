#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

// An exported file as a spreadsheet program opening it sees it, for the
// tests that exports never hand it a formula.
namespace SpreadsheetView {

// The cells of a CSV file (quotes taken off, nothing else) or of a text
// file (cut at tabs), without the byte-order mark: what the program
// looks at before it decides whether a cell is a formula.
inline std::vector<QStringList> Cells(const QByteArray& bytes, QChar separator)
{
    const QString text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted && c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
            cell += c;
            ++i;
        } else if (c == u'"' && separator == u',' && (quoted || cell.isEmpty())) {
            quoted = !quoted;
        } else if (!quoted && c == separator) {
            row << cell;
            cell.clear();
        } else if (!quoted && c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << cell;
            rows.push_back(row);
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        rows.push_back(row << cell);
    return rows;
}

// Whether a spreadsheet program evaluates the cell, taken strictly: one
// that begins with = + - @ after any blanks (some programs trim them) is a
// formula, except a plain number ("-5") and a text literal ="…", whose
// value is the text inside.
inline bool Evaluates(const QString& cell)
{
    const QString trimmed = cell.trimmed();
    if (trimmed.isEmpty() || !QStringLiteral("=+-@").contains(trimmed.front()))
        return false;
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]+([.][0-9]*)?([eE][-+]?[0-9]+)?$"));
    static const QRegularExpression literal(QStringLiteral("^=\"[^\"]*\"$"));
    return !number.match(trimmed).hasMatch() && !literal.match(trimmed).hasMatch();
}

// The cells of every row that a spreadsheet program evaluates.
inline QStringList Formulas(const std::vector<QStringList>& rows)
{
    QStringList formulas;
    for (const QStringList& row : rows) {
        for (const QString& cell : row) {
            if (Evaluates(cell))
                formulas << cell;
        }
    }
    return formulas;
}

// The first sheet's XML of a workbook; a formula there is an <f> element.
inline QString FirstSheetXml(const QString& workbook)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, QStringLiteral("xl/worksheets/sheet1.xml")});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

inline bool HoldsFormulas(const QString& sheetXml)
{
    return sheetXml.contains(QStringLiteral("<f>")) || sheetXml.contains(QStringLiteral("<f "));
}

} // namespace SpreadsheetView
