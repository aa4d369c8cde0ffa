#pragma once

#include <QMetaType>
#include <QString>
#include <Qt>

#include <vector>

class QSqlRecord;

// How one field of a dataset is shown: caption, width in characters,
// alignment, display format, visibility and position. The translator sets
// these; the record grid builds its columns from the visible ones in order.
struct TFieldDisplay
{
    QString FieldName;
    QString DisplayLabel;
    int DisplayWidth = 0;
    Qt::Alignment Alignment = Qt::AlignLeft;
    QString DisplayFormat;
    bool Visible = true;
    QMetaType Type;
    // Calculated fields are filled per row by the owner of the dataset.
    bool Calculated = false;

    // A number column: centred in grids, a number cell in workbooks.
    bool IsNumber() const { return IsNumberType(Type); }
    static bool IsNumberType(QMetaType type);
};

// The fields of a dataset in display order.
class TDataSetFields
{
public:
    TDataSetFields() = default;
    explicit TDataSetFields(const QSqlRecord& record);

    int Count() const { return static_cast<int>(m_fields.size()); }
    TFieldDisplay& At(int index) { return m_fields.at(static_cast<size_t>(index)); }
    const TFieldDisplay& At(int index) const { return m_fields.at(static_cast<size_t>(index)); }
    // Index of the field, compared without regard to case; -1 when none.
    int IndexOf(const QString& fieldName) const;
    TFieldDisplay* FindField(const QString& fieldName);
    const TFieldDisplay* FindField(const QString& fieldName) const;
    void Append(TFieldDisplay field) { m_fields.push_back(std::move(field)); }
    // Moves the field at index from to index to (clamped to the end).
    void Move(int from, int to);
    QStringList VisibleFieldNames() const;

private:
    std::vector<TFieldDisplay> m_fields;
};
