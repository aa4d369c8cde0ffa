#include "FormulaGuard.h"

namespace {

bool isFormulaSign(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

// From `from` on: a tab or carriage return first (OWASP's list of what
// spreadsheet programs may act on), or a formula sign after nothing but
// blanks and line breaks (which programs that trim cells drop, among them
// the blanks the text export puts for tabs and line breaks).
bool startsAFormulaAt(const QString& cell, qsizetype from)
{
    if (from < cell.size() && (cell.at(from) == u'\t' || cell.at(from) == u'\r'))
        return true;
    while (from < cell.size() && cell.at(from).isSpace())
        ++from;
    return from < cell.size() && isFormulaSign(cell.at(from));
}

// "'…' then what starts a formula": a cell that bears marks.
bool bearsMarks(const QString& cell)
{
    qsizetype marks = 0;
    while (marks < cell.size() && cell.at(marks) == TFormulaGuard::Mark)
        ++marks;
    return marks > 0 && startsAFormulaAt(cell, marks);
}

} // namespace

bool TFormulaGuard::StartsAFormula(const QString& cell)
{
    return startsAFormulaAt(cell, 0);
}

QString TFormulaGuard::Guarded(const QString& cell)
{
    return StartsAFormula(cell) || bearsMarks(cell) ? QChar(Mark) + cell : cell;
}

QString TFormulaGuard::Unguarded(const QString& cell)
{
    return bearsMarks(cell) ? cell.mid(1) : cell;
}
