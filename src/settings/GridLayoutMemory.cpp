/*
 * Keeps a grid's column order and widths between runs by comparing the current columns with a
 * designed state held in memory. RestoreLayout has to run first, since it records the state that
 * SaveLayout, the change checks and the reset commands compare against. Orders travel as one
 * comma-joined text and widths as name=width lines, both tied to field names, so columns without a
 * field are neither stored nor resized.
 */
#include "GridLayoutMemory.h"

#include "settings/IniFile.h"
#include "settings/TextUtils.h"
#include "settings/xIniFile.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool sameText(const QString& a, const QString& b)
{
    return QString::compare(wx::trimBlanks(a), wx::trimBlanks(b), Qt::CaseInsensitive) == 0;
}

QString withoutLeadingT(const QString& className)
{
    return className.startsWith(QLatin1Char('T'), Qt::CaseInsensitive) ? className.mid(1) : className;
}

// The first column bound to the field; -1 when none is. A blank name never
// matches, so that columns without a field stay where they are.
qsizetype indexOfField(const TGridColumns& columns, const QString& fieldName)
{
    const QString name = wx::trimBlanks(fieldName);
    if (name.isEmpty())
        return -1;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (sameText(columns[i].FieldName, name))
            return i;
    }
    return -1;
}

struct NameValue
{
    QString name;
    QString value;
};

// Splits section text into trimmed pairs. CR LF and a lone LF both end a line, a line without "="
// is dropped, and only the first "=" divides, so a value may contain more.
QList<NameValue> nameValueLines(const QString& text)
{
    QList<NameValue> lines;
    QString normalized = text;
    normalized.replace(kCrLf, QStringLiteral("\n"));
    for (const QString& line : normalized.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        lines.append({wx::trimBlanks(line.left(eq)), wx::trimBlanks(line.mid(eq + 1))});
    }
    return lines;
}

TGridResetHint hint(bool changed, const char* text)
{
    return {changed, QString::fromUtf8(text), changed ? TGridResetHint::IconInformation : TGridResetHint::IconWarning};
}

} // namespace

void TOriginalColumnWidths::ReadFromGrid(const TGridColumns& columns)
{
    for (const TGridColumn& column : columns) {
        if (!column.FieldName.isEmpty())
            m_items.append({column.FieldName, column.Width});
    }
}

const TOriginalColumnWidth* TOriginalColumnWidths::Find_ByFieldName(const QString& fieldName) const
{
    // When two columns share a field, the one further left at RestoreLayout answers for both.
    for (const TOriginalColumnWidth& item : m_items) {
        if (QString::compare(item.FieldName, fieldName, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

TGridLayoutMemory::TGridLayoutMemory(const QString& optionsIniFilePath, const QString& gridKey)
    : m_iniFilePath(optionsIniFilePath), m_gridKey(gridKey)
{
}

QString TGridLayoutMemory::GetGridKey(const QString& formClassName, const QString& frameClassName,
                                      const QString& gridName)
{
    if (formClassName.isEmpty())
        return {};
    return QStringLiteral("%1.%2.%3").arg(withoutLeadingT(formClassName), withoutLeadingT(frameClassName), gridName);
}

QString TGridLayoutMemory::OrdersSection()
{
    return QStringLiteral("DBGridOrders");
}

QString TGridLayoutMemory::WidthsSection(const QString& gridKey)
{
    return gridKey + QStringLiteral(".ColumnWidths");
}

QString TGridLayoutMemory::GetColumnOrdersText(const TGridColumns& columns)
{
    QStringList names;
    for (const TGridColumn& column : columns) {
        if (!column.FieldName.isEmpty() && column.Visible)
            names.append(column.FieldName);
    }
    return names.join(QLatin1Char(',')).remove(QLatin1Char(' '));
}

void TGridLayoutMemory::ApplyColumnOrdersText(TGridColumns& columns, const QString& text)
{
    if (wx::trimBlanks(text).isEmpty() || columns.isEmpty())
        return;
    const QStringList names = text.split(QLatin1Char(','));
    // Columns A, B, C with the text "C,A" become C, A, B: C moves to 0, and A is then already at
    // 1. When the names are distinct and all found, unnamed columns end up behind them in their
    // former order.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const qsizetype from = indexOfField(columns, names[i]);
        // The position is clamped because a text may name more fields than the grid has, and move
        // needs an index inside the list.
        if (from >= 0)
            columns.move(from, std::min(i, columns.size() - 1));
    }
}

bool TGridLayoutMemory::IsOutOfMaxWidth(int newWidth, int referenceWidth)
{
    // Widened to 64 bits so that neither the difference nor the tripled reference can overflow.
    const qint64 width = newWidth;
    const qint64 reference = referenceWidth;
    // Against a reference of 100, 300 is accepted and 301 is not, by the factor of 3. Against 400
    // the 500-pixel limit decides first: 900 is accepted, 901 is not.
    return width - reference > 500 || (reference >= 1 && width > 3 * reference);
}

void TGridLayoutMemory::RestoreLayout(TGridColumns& columns)
{
    // Taken before the saved order is applied; otherwise the saved order would pass for the
    // designed one and SaveLayout would erase its key.
    FOriginalColumnOrdersText = GetColumnOrdersText(columns);
    if (!m_gridKey.isEmpty())
        ApplyColumnOrdersText(columns, TxIniFile::ReadString(m_iniFilePath, OrdersSection(), m_gridKey));

    // Cleared first because ReadFromGrid appends, and entries of an earlier call would be found
    // before the new ones. Reading after the reordering does no harm, as moving a column leaves
    // its width alone, but it must come before the saved widths are applied.
    FOriginalWidths.Clear();
    FOriginalWidths.ReadFromGrid(columns);

    FComfortableColumnWidthsStringsText.clear();
    if (m_gridKey.isEmpty())
        return;
    FComfortableColumnWidthsStringsText = TxIniFile::ReadOneSectionStringsText(m_iniFilePath, WidthsSection(m_gridKey));
    for (const NameValue& line : nameValueLines(FComfortableColumnWidthsStringsText)) {
        const std::optional<int> width = TIniFile::ParseInteger(line.value);
        // A value that is not an integer parses to nothing, and the column keeps its width.
        if (!width || *width <= 2)
            continue;
        const qsizetype index = indexOfField(columns, line.name);
        // The reference is the designed width, unless an earlier line for the same field has
        // already replaced it.
        if (index >= 0 && !IsOutOfMaxWidth(*width, columns[index].Width))
            columns[index].Width = *width;
    }
}

QString TGridLayoutMemory::GetComfortableColumnWidthsStringsText(const TGridColumns& columns) const
{
    QStringList lines;
    for (const TGridColumn& column : columns) {
        if (!column.Visible || column.FieldName.isEmpty())
            continue;
        const TOriginalColumnWidth* original = FOriginalWidths.Find_ByFieldName(column.FieldName);
        // A column that RestoreLayout did not see, or one designed without a width, has nothing to
        // be measured against and is left out.
        if (!original || original->Width <= 0)
            continue;
        // From a designed width of 100, 105 is not stored, 106 is, and 301 is not, as
        // RestoreLayout would refuse it against that same width.
        if (std::abs(column.Width - original->Width) > 5 && !IsOutOfMaxWidth(column.Width, original->Width))
            lines.append(column.FieldName + QLatin1Char('=') + QString::number(column.Width));
    }
    return lines.join(kCrLf);
}

void TGridLayoutMemory::SaveLayout(const TGridColumns& columns) const
{
    if (m_gridKey.isEmpty())
        return;

    const QString orders = GetColumnOrdersText(columns);
    // With the key gone, the next RestoreLayout leaves the order the grid was built with, even if
    // that design has changed since.
    if (sameText(orders, FOriginalColumnOrdersText))
        TxIniFile::EraseNameValue(m_iniFilePath, OrdersSection(), m_gridKey);
    else
        TxIniFile::WriteString(m_iniFilePath, OrdersSection(), m_gridKey, orders);

    const QString widths = GetComfortableColumnWidthsStringsText(columns);
    // Compared with the text loaded from the file, not with the design. The lines follow display
    // order, so moving a column that has a stored width can also cause a rewrite.
    if (sameText(widths, FComfortableColumnWidthsStringsText))
        return;
    if (wx::trimBlanks(widths).isEmpty())
        TxIniFile::EraseSection(m_iniFilePath, WidthsSection(m_gridKey));
    else
        // Writes only into an existing file: a run that changed nothing but
        // widths does not create the options file.
        TxIniFile::WriteOneSectionStringsText(m_iniFilePath, WidthsSection(m_gridKey), widths);
}

bool TGridLayoutMemory::IsColumnsOrderChanged(const TGridColumns& columns) const
{
    return !sameText(GetColumnOrdersText(columns), FOriginalColumnOrdersText);
}

bool TGridLayoutMemory::IsColumnsWidthChanged(const TGridColumns& columns) const
{
    for (const TGridColumn& column : columns) {
        if (!column.Visible || column.FieldName.isEmpty())
            continue;
        const TOriginalColumnWidth* original = FOriginalWidths.Find_ByFieldName(column.FieldName);
        // A single pixel counts here, unlike the 5-pixel tolerance for saving, so a reset also
        // undoes changes that SaveLayout would not store.
        if (original && original->Width != column.Width)
            return true;
    }
    return false;
}

void TGridLayoutMemory::applyOriginalWidths(TGridColumns& columns) const
{
    for (TGridColumn& column : columns) {
        // Skips the same columns as IsColumnsWidthChanged, so hidden columns keep their width.
        if (!column.Visible || column.FieldName.isEmpty())
            continue;
        if (const TOriginalColumnWidth* original = FOriginalWidths.Find_ByFieldName(column.FieldName))
            column.Width = original->Width;
    }
}

TGridResetHint TGridLayoutMemory::ResetColumnsOrder(TGridColumns& columns) const
{
    if (!IsColumnsOrderChanged(columns))
        return hint(false, "表格顺序未调整，不需要复位");
    ApplyColumnOrdersText(columns, FOriginalColumnOrdersText);
    return hint(true, "表格顺序已经复位");
}

TGridResetHint TGridLayoutMemory::ResetColumnsWidth(TGridColumns& columns) const
{
    if (!IsColumnsWidthChanged(columns))
        return hint(false, "表格宽度未调整，不需要复位");
    applyOriginalWidths(columns);
    return hint(true, "表格宽度已经复位");
}

TGridResetHint TGridLayoutMemory::ResetGrid(TGridColumns& columns) const
{
    if (!IsColumnsOrderChanged(columns) && !IsColumnsWidthChanged(columns))
        return hint(false, "表格宽度未调整，不需要复位");
    // The two steps do not depend on each other, because widths are looked up by field name and
    // not by position.
    ApplyColumnOrdersText(columns, FOriginalColumnOrdersText);
    applyOriginalWidths(columns);
    return hint(true, "表格宽度已经复位");
}
