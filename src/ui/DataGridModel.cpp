/*
 * Feeds a table view with the rows of a paged source. Opening or reopening runs inside a model
 * reset that also refreshes the footer values, then announces the reload, reports a read failure
 * and starts the row count, which may later add or remove rows at the end. A cell's text takes one
 * path: the column gives a field, the field a value from the record, the calculation function or
 * the ticks, and the value is formatted for display. Colours and footers are kept under upper-case
 * field names, ticks under integer row keys.
 */
#include "DataGridModel.h"

#include "data/AnyDB.h"
#include "data/BackgroundCount.h"

#include <QDateTime>

const QString TDataGridModel::CheckedFieldName = QStringLiteral("Calc_Checked");

namespace {

// "0.00" and "#,##0.00" give two decimals; other formats are not read here.
int decimalsOf(const QString& displayFormat)
{
    const qsizetype dot = displayFormat.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return displayFormat.isEmpty() ? -1 : 0;
    int decimals = 0;
    for (qsizetype i = dot + 1; i < displayFormat.size(); ++i) {
        const QChar c = displayFormat.at(i);
        if (c != QLatin1Char('0') && c != QLatin1Char('#'))
            break;
        ++decimals;
    }
    return decimals;
}

QString displayText(const QVariant& value, const TFieldDisplay& field)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float: {
        const int decimals = decimalsOf(field.DisplayFormat);
        // With no format, up to 15 significant digits are shown without padding zeros; 2.5 stays
        // "2.5", while the format "0.00" makes it "2.50".
        return decimals < 0 ? QString::number(value.toDouble(), 'g', 15)
                            : QString::number(value.toDouble(), 'f', decimals);
    }
    case QMetaType::Bool:
        // False shows as an empty cell, the same as a null value.
        return value.toBool() ? QStringLiteral("√") : QString();
    default:
        return value.toString();
    }
}

} // namespace

TDataGridModel::TDataGridModel(QObject* parent, TAnyDB* db)
    : QAbstractTableModel(parent), m_source(db), m_counter(new TBackgroundCount(this))
{
    // The counter's error text is dropped here; applyCount learns of a failure only from a
    // negative row count.
    connect(m_counter, &TBackgroundCount::Counted, this, [this](int rows, const QString&) { applyCount(rows); });
}

// Must run after endResetModel, because the direct path below calls applyCount at once, and that
// may begin inserting or removing rows, which must not be nested in a reset.
void TDataGridModel::startCount()
{
    // Cancelled even when no new count is needed, so that a count begun for the previous query is
    // not left running against the new rows.
    m_counter->Cancel();
    if (!IsCounting())
        return;
    const auto* file = dynamic_cast<const TAnyDB_QtSql_Firebird*>(&m_source.Database());
    if (file && file->IsConnected()) {
        m_counter->Start(file->ConnectionParams(), m_source.Query().CountText, m_source.Query().Params);
        return;
    }
    // No connection to open beside this one: counted here.
    applyCount(m_source.CountNow());
}

// Turns a finished count into row changes at the end of the list, so views keep their selection
// and scroll position instead of being reset. Counted is emitted after a failed count too.
void TDataGridModel::applyCount(int rows)
{
    // Drops a result that comes after the source was closed or its count became known.
    if (!IsCounting())
        return;
    // A failed count leaves the rows known so far.
    const int before = RecordCount();
    const int after = rows < 0 ? before : TPagedRowSource::RowsOfCount(m_source.Query(), rows);
    if (after > before) {
        // The last index is inclusive: growing from 100 to 250 rows announces 100 to 249. SetCount
        // stands between the begin and end calls because it changes what RecordCount returns.
        beginInsertRows({}, before, after - 1);
        m_source.SetCount(rows);
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_source.SetCount(rows);
        endRemoveRows();
    } else {
        // After a failure the rows known so far are set as the count.
        m_source.SetCount(rows < 0 ? before : rows);
    }
    Q_EMIT Counted();
}

void TDataGridModel::SetFields(const TDataSetFields& fields)
{
    beginResetModel();
    m_fields = fields;
    rebuildColumns();
    endResetModel();
}

// m_columns holds positions in m_fields, so it has to be rebuilt whenever the fields are replaced.
// With the second of three fields hidden it becomes 0, 2.
void TDataGridModel::rebuildColumns()
{
    m_columns.clear();
    for (int i = 0; i < m_fields.Count(); ++i) {
        if (m_fields.At(i).Visible)
            m_columns.push_back(i);
    }
}

bool TDataGridModel::Open(const TRowSourceQuery& query)
{
    beginResetModel();
    // Ticks belong to the rows of one opening; they go before the new rows are read.
    m_checked.clear();
    const bool ok = m_source.Open(query);
    computeFooters();
    endResetModel();
    Q_EMIT Reloaded();
    reportFailure(ok);
    startCount();
    return ok;
}

void TDataGridModel::reportFailure(bool ok)
{
    if (!ok && !m_source.LastError().isEmpty())
        Q_EMIT ReadFailed(m_source.LastError());
}

bool TDataGridModel::Reopen()
{
    beginResetModel();
    m_checked.clear();
    const bool ok = m_source.Reopen();
    computeFooters();
    endResetModel();
    Q_EMIT Reloaded();
    reportFailure(ok);
    startCount();
    return ok;
}

// Unlike Reopen, this keeps the ticks. The model is reset only when the number of rows differs;
// otherwise views are told that cells and row headers changed, which leaves the selection alone.
bool TDataGridModel::Refresh()
{
    const int before = RecordCount();
    const bool ok = m_source.Reopen();
    computeFooters();
    if (RecordCount() != before) {
        beginResetModel();
        endResetModel();
    } else if (before > 0 && ColumnCount() > 0) {
        Q_EMIT dataChanged(index(0, 0), index(before - 1, ColumnCount() - 1));
        Q_EMIT headerDataChanged(Qt::Vertical, 0, before - 1);
    }
    Q_EMIT Reloaded();
    reportFailure(ok);
    startCount();
    return ok;
}

void TDataGridModel::Close()
{
    m_counter->Cancel();
    beginResetModel();
    m_source.Close();
    m_footerValues.clear();
    endResetModel();
    Q_EMIT Reloaded();
}

// The column must be within range: at() throws for an index beyond the end, and a negative one
// becomes a huge size_t and throws as well.
const TFieldDisplay& TDataGridModel::ColumnField(int column) const
{
    return m_fields.At(m_columns.at(static_cast<size_t>(column)));
}

int TDataGridModel::ColumnOfField(const QString& fieldName) const
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_fields.At(m_columns[c]).FieldName.compare(fieldName.trimmed(), Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    }
    return -1;
}

// With title false, a title colour set earlier for the field stays as it is. Names are trimmed and
// upper-cased here because the lookups in data and headerData use the upper-case field name.
void TDataGridModel::SetColumnColor(const QString& fieldName, const QColor& color, bool title)
{
    m_cellColors.insert(fieldName.trimmed().toUpper(), color);
    if (title)
        m_titleColors.insert(fieldName.trimmed().toUpper(), color);
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void TDataGridModel::ClearColumnColors()
{
    m_cellColors.clear();
    m_titleColors.clear();
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

QSqlRecord TDataGridModel::Record(int row) const
{
    return m_source.Row(row);
}

QVariant TDataGridModel::Key(int row) const
{
    return m_source.Key(row);
}

int TDataGridModel::RowOfKey(const QVariant& key) const
{
    return m_source.IndexOfKey(key);
}

int TDataGridModel::recordIndex(const QSqlRecord& record, const QString& fieldName) const
{
    // Qt's record lookup ignores case already; the field names are the
    // statement's own.
    return record.indexOf(fieldName);
}

// The order decides which value wins: the tick first, then a calculated field, then the stored
// column, so a calculated field hides a stored one of the same name. An empty record, an unknown
// name or a missing calculation function gives an invalid value, shown as empty text.
QVariant TDataGridModel::FieldValueOf(const QSqlRecord& record, const QString& fieldName) const
{
    if (record.isEmpty())
        return {};
    if (fieldName.compare(CheckedFieldName, Qt::CaseInsensitive) == 0 && HasCheckField())
        return IsCheckedKey(record.value(m_source.Query().KeyFieldName));
    const TFieldDisplay* field = m_fields.FindField(fieldName);
    if (field && field->Calculated)
        return m_calc ? m_calc(field->FieldName, record) : QVariant();
    const int i = recordIndex(record, fieldName);
    return i < 0 ? QVariant() : record.value(i);
}

QVariant TDataGridModel::FieldValue(int row, const QString& fieldName) const
{
    return FieldValueOf(Record(row), fieldName);
}

QString TDataGridModel::CellTextOf(const QSqlRecord& record, int column) const
{
    const TFieldDisplay& field = ColumnField(column);
    return displayText(FieldValueOf(record, field.FieldName), field);
}

QString TDataGridModel::CellText(int row, int column) const
{
    return CellTextOf(Record(row), column);
}

bool TDataGridModel::ForEachRecord(const std::function<bool(const QSqlRecord&)>& visit) const
{
    return m_source.ForEachRow(visit);
}

bool TDataGridModel::HasCheckField() const
{
    const TFieldDisplay* field = m_fields.FindField(CheckedFieldName);
    return field && field->Calculated;
}

void TDataGridModel::SetCheckedKey(const QVariant& key, bool checked)
{
    // A null key would convert to 0 and tick the row whose key is 0.
    if (!key.isValid() || key.isNull())
        return;
    if (checked)
        m_checked.insert(key.toLongLong());
    else
        m_checked.remove(key.toLongLong());
    // The key's row is not looked up; the whole check column is repainted instead.
    const int column = ColumnOfField(CheckedFieldName);
    if (column >= 0 && rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::CheckStateRole});
}

void TDataGridModel::ClearChecked()
{
    SetCheckedKeys({});
}

void TDataGridModel::SetCheckedKeys(QSet<qint64> keys)
{
    m_checked = std::move(keys);
    const int column = ColumnOfField(CheckedFieldName);
    if (column >= 0 && rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::CheckStateRole});
}

// Each call on an open source computes all footers again, so setting them before opening does the
// work once. Kinds outlast Close and apply to the next opening.
void TDataGridModel::SetFooter(const QString& fieldName, FooterKind kind)
{
    if (kind == FooterKind::None)
        m_footerKinds.remove(fieldName.trimmed().toUpper());
    else
        m_footerKinds.insert(fieldName.trimmed().toUpper(), kind);
    computeFooters();
}

void TDataGridModel::computeFooters()
{
    m_footerValues.clear();
    if (!m_source.IsOpen())
        return;
    for (auto it = m_footerKinds.cbegin(); it != m_footerKinds.cend(); ++it) {
        using A = TPagedRowSource::Aggregate;
        // None is never stored in m_footerKinds, so the last branch can only mean Max.
        const A aggregate = it.value() == FooterKind::Sum     ? A::Sum
                            : it.value() == FooterKind::Count ? A::Count
                            : it.value() == FooterKind::Min   ? A::Min
                                                              : A::Max;
        m_footerValues.insert(it.key(), m_source.AggregateOf(aggregate, it.key()));
    }
}

QString TDataGridModel::FooterText(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return {};
    const TFieldDisplay& field = ColumnField(column);
    const QVariant value = m_footerValues.value(field.FieldName.toUpper());
    return displayText(value, field);
}

int TDataGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : RecordCount();
}

int TDataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant TDataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RecordCount() || index.column() >= ColumnCount())
        return {};
    const TFieldDisplay& field = ColumnField(index.column());
    const bool checkColumn = field.FieldName.compare(CheckedFieldName, Qt::CaseInsensitive) == 0 && HasCheckField();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The check column gives no text, leaving only the check box in the cell.
        return checkColumn ? QVariant() : QVariant(CellText(index.row(), index.column()));
    case Qt::CheckStateRole:
        if (!checkColumn)
            return {};
        return IsCheckedKey(Key(index.row())) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(field.Alignment | Qt::AlignVCenter));
    case Qt::ForegroundRole: {
        const auto color = m_cellColors.constFind(field.FieldName.toUpper());
        return color == m_cellColors.constEnd() ? QVariant() : QVariant(*color);
    }
    default:
        return {};
    }
}

QVariant TDataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The indicator column shows the row number.
        if (role == Qt::DisplayRole)
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    }
    if (section < 0 || section >= ColumnCount())
        return {};
    const TFieldDisplay& field = ColumnField(section);
    switch (role) {
    case Qt::DisplayRole:
        return field.DisplayLabel;
    case Qt::TextAlignmentRole: {
        // Numbers and narrow columns have centred titles.
        const bool centred = field.IsNumber() || (field.DisplayWidth > 0 && field.DisplayWidth <= 14);
        return QVariant::fromValue(Qt::Alignment((centred ? Qt::AlignHCenter : field.Alignment) | Qt::AlignVCenter));
    }
    case Qt::ForegroundRole: {
        const auto color = m_titleColors.constFind(field.FieldName.toUpper());
        return color == m_titleColors.constEnd() ? QVariant() : QVariant(*color);
    }
    default:
        return {};
    }
}

Qt::ItemFlags TDataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are not user-checkable, so a click does not toggle a tick by itself; ticks change
    // through SetCheckedKey, SetCheckedKeys and ClearChecked.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
