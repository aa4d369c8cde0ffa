/*
 * Applies a translation text to the display fields of a dataset, or to a field list set in its
 * place. The text is cut into a default block and sections, and ApplyBlock hides the fields and
 * lets applyLine bring back the listed ones one by one. Which section applies follows from the
 * class names met on the way up the owner chain, so the translator needs its parent before
 * TranslateDataSet runs. SetFieldsVisible_And_AdjustOrders is a second way in: it reads the same
 * text as INI keys and changes only visibility and order.
 */
#include "DataSetTranslator.h"

#include "data/DataSet.h"
#include "data/DataSetFields.h"
#include "settings/MemIniFile.h"

#include <QMetaObject>

namespace {

bool isSectionLine(const QString& line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

// The line without comments ("//" and ";" to the end), trimmed.
QString cleanLine(const QString& line)
{
    QString text = line;
    // Only a double slash is cut off; a single one at the start marks a hidden field for
    // applyLine.
    const qsizetype slashes = text.indexOf(QLatin1StringView("//"));
    if (slashes >= 0)
        text.truncate(slashes);
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        text.truncate(semicolon);
    return text.trimmed();
}

bool hasContent(const QStringList& block)
{
    for (const QString& line : block) {
        if (!cleanLine(line).isEmpty())
            return true;
    }
    return false;
}

Qt::Alignment alignmentOf(const QString& item)
{
    const QString text = item.trimmed().toLower();
    if (text == QLatin1StringView("1") || text == QLatin1StringView("center"))
        return Qt::AlignHCenter;
    if (text == QLatin1StringView("2") || text == QLatin1StringView("right"))
        return Qt::AlignRight;
    // Anything else, an empty item included, means left.
    return Qt::AlignLeft;
}

// Numbers, dates and times take a format; for a column of another type applyLine ignores it.
bool takesDisplayFormat(const QMetaType& type)
{
    switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

// Lines are applied in turn, each sending its field to the end, so the listed fields finish in the
// block's order: from A B C, the lines for C and A give B C A, with B hidden.
void showAtEnd(TDataSetFields& fields, int index)
{
    fields.At(index).Visible = true;
    fields.Move(index, fields.Count() - 1);
}

// One cleaned line with at least one ",".
void applyLine(TDataSetFields& fields, const QString& line)
{
    // bare serves only to recognise the short forms "NAME,*" and ",NAME"; a full line is split
    // from the unchanged line.
    QString bare = line;
    if (bare.startsWith(QLatin1Char(',')))
        bare.remove(0, 1);
    if (bare.endsWith(QLatin1StringView(",*")))
        bare.chop(2);
    if (!bare.contains(QLatin1Char(','))) {
        const int index = fields.IndexOf(bare);
        if (index >= 0)
            showAtEnd(fields, index);
        return;
    }

    const QStringList items = line.split(QLatin1Char(','));
    if (items.size() < 4)
        return;
    const bool hidden = line.startsWith(QLatin1Char('/'));
    const QString name = hidden ? items[0].mid(1) : items[0];
    const int index = fields.IndexOf(name);
    if (index < 0)
        return;

    // A number in the third place decides the layout. In "A,cap,20,left" the width is 20 and the
    // alignment left; in "A,cap,right,10,0.00" toInt fails, so the width is 10 and the alignment
    // right. The alignment codes 1 and 2 therefore work only in the fourth place.
    bool thirdIsWidth = false;
    const int thirdAsNumber = items[2].trimmed().toInt(&thirdIsWidth);
    bool widthOk = thirdIsWidth;
    const int width = thirdIsWidth ? thirdAsNumber : items[3].trimmed().toInt(&widthOk);
    const QString caption = items[1];
    // A display format may itself hold commas ("#,##0.00").
    const QString format = items.mid(4).join(QLatin1Char(','));

    TFieldDisplay& field = fields.At(index);
    if (!caption.isEmpty())
        field.DisplayLabel = caption;
    if (!format.isEmpty() && takesDisplayFormat(field.Type))
        field.DisplayFormat = format;
    field.Alignment = alignmentOf(thirdIsWidth ? items[3] : items[2]);
    if (widthOk)
        field.DisplayWidth = width;
    // This has to stay the last step: field refers into the vector, whose elements the move
    // shifts. A "/" line leaves the field where it is, hidden as ApplyBlock set it.
    if (!hidden)
        showAtEnd(fields, index);
}

QStringList commaList(const QString& text)
{
    QStringList names;
    for (const QString& item : text.split(QLatin1Char(','))) {
        if (!item.trimmed().isEmpty())
            names.append(item.trimmed());
    }
    return names;
}

// Visible fields placed one after the other behind the first item.
void adjustOrders(TDataSetFields& fields, const QString& orders)
{
    const QStringList items = orders.split(QLatin1Char(','));
    QString first = items.value(0).trimmed();
    const bool firstToFront = first.startsWith(QLatin1Char('/'));
    if (firstToFront)
        first.remove(0, 1);
    int anchor = fields.IndexOf(first);
    if (anchor < 0)
        return;
    if (firstToFront) {
        fields.Move(anchor, 0);
        anchor = 0;
    }
    // anchor is the index of the field placed last. With A B C D and the orders "C,A,D", A moves
    // from 0 to 2, which gives B C A D and anchor 2; D then belongs at 3, where it already is.
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QString name = items[i].trimmed();
        if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
            continue;
        const int index = fields.IndexOf(name);
        // An unknown name ends the placing, while an empty, dashed or hidden one is only passed
        // over.
        if (index < 0)
            break;
        if (index == anchor || !fields.At(index).Visible)
            continue;
        // Taking out a field before the anchor shifts the anchor one place up.
        const int target = index < anchor ? anchor : anchor + 1;
        fields.Move(index, target);
        anchor = target;
    }
}

// An object after which the owner chain is not followed: a widget that is a
// window. The data layer does not link the widgets module, so a window is
// recognised as a widget without a widget parent, or a dialog, main window or
// MDI sub-window by class.
bool isWindowObject(const QObject* object)
{
    // The translator itself is no widget, so the walk goes on to its parent.
    if (!object->isWidgetType())
        return false;
    if (!object->parent() || !object->parent()->isWidgetType())
        return true;
    for (const QMetaObject* metaObject = object->metaObject(); metaObject; metaObject = metaObject->superClass()) {
        const QLatin1StringView name(metaObject->className());
        if (name == QLatin1StringView("QDialog") || name == QLatin1StringView("QMainWindow") ||
            name == QLatin1StringView("QMdiSubWindow"))
            return true;
    }
    return false;
}

} // namespace

TDataSetTranslator::TDataSetTranslator(QObject* parent) : QObject(parent) {}

void TDataSetTranslator::SetDataSet(TDataSet* dataSet)
{
    m_dataSet = dataSet;
}

void TDataSetTranslator::SetFields(TDataSetFields* fields)
{
    m_fields = fields;
}

TDataSetFields* TDataSetTranslator::TargetFields() const
{
    if (m_fields)
        return m_fields;
    return m_dataSet ? &m_dataSet->Fields() : nullptr;
}

void TDataSetTranslator::TranslateDataSet()
{
    TDataSetFields* fields = TargetFields();
    if (!fields)
        return;
    // The section comes second, and ApplyBlock resets only the visibility, so captions and widths
    // from the default block still hold for a field that the section lists as "NAME,*".
    ApplyBlock(*fields, DefaultBlock(LangStrings1));
    const QString section = FindPlaceSectionName();
    if (!section.isEmpty())
        ApplyBlock(*fields, SectionBlock(LangStrings1, section));
}

void TDataSetTranslator::TranslateDataSet_Custom(const QString& customSectionName)
{
    TDataSetFields* fields = TargetFields();
    if (!fields)
        return;
    ApplyBlock(*fields, DefaultBlock(LangStrings1));
    if (!customSectionName.isEmpty())
        ApplyBlock(*fields, SectionBlock(LangStrings1, customSectionName));
}

void TDataSetTranslator::SetFieldsVisible_And_AdjustOrders(const QString& classNameNoT)
{
    TDataSetFields* fields = TargetFields();
    if (!fields)
        return;
    const TMemIniFile ini(LangStrings1.join(QLatin1Char('\n')));
    const QStringList sections{QStringLiteral("Basic"), classNameNoT, QLatin1Char('T') + classNameNoT};
    // Later sections win over earlier ones, and within a section Shown wins over Hidden. Orders
    // come last because adjustOrders passes over hidden fields.
    for (const QString& section : sections) {
        if (section.isEmpty() || !ini.SectionExists(section))
            continue;
        for (const QString& name : commaList(ini.ReadString(section, QStringLiteral("Hidden")))) {
            if (TFieldDisplay* field = fields->FindField(name))
                field->Visible = false;
        }
        for (const QString& name : commaList(ini.ReadString(section, QStringLiteral("Shown")))) {
            if (TFieldDisplay* field = fields->FindField(name))
                field->Visible = true;
        }
        const QString orders = ini.ReadString(section, QStringLiteral("Orders"));
        if (!orders.trimmed().isEmpty())
            adjustOrders(*fields, orders);
    }
}

QStringList TDataSetTranslator::PlaceCandidateNames() const
{
    QStringList names;
    for (const QObject* object = this; object; object = object->parent()) {
        QString name = QString::fromLatin1(object->metaObject()->className());
        // className includes the namespace: "ns::TMain" gives TMain and then Main.
        const qsizetype colons = name.lastIndexOf(QLatin1StringView("::"));
        if (colons >= 0)
            name = name.mid(colons + 2);
        names.append(name);
        if (name.startsWith(QLatin1Char('T')) && name.size() > 1)
            names.append(name.mid(1));
        if (isWindowObject(object))
            break;
    }
    return names;
}

QString TDataSetTranslator::FindPlaceSectionName() const
{
    QStringList sectionLines;
    for (const QString& line : LangStrings1) {
        if (isSectionLine(line))
            sectionLines.append(line);
    }
    if (sectionLines.isEmpty())
        return {};
    // The candidates form the outer loop, so the nearest owner wins whatever the order of the
    // sections in the text. What is returned is the candidate, not the text between the brackets.
    for (const QString& candidate : PlaceCandidateNames()) {
        for (const QString& line : sectionLines) {
            if (line.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        }
    }
    return {};
}

QStringList TDataSetTranslator::DefaultBlock(const QStringList& lines)
{
    QStringList block;
    for (const QString& line : lines) {
        if (isSectionLine(line))
            break;
        block.append(line);
    }
    return block;
}

QStringList TDataSetTranslator::SectionBlock(const QStringList& lines, const QString& sectionName)
{
    const QString opening = QLatin1Char('[') + sectionName + QLatin1Char(']');
    qsizetype start = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Comparing only the start lets a comment follow the closing bracket.
        if (lines[i].trimmed().startsWith(opening, Qt::CaseInsensitive)) {
            start = i + 1;
            break;
        }
    }
    QStringList block;
    for (qsizetype i = start; i < lines.size() && !isSectionLine(lines[i]); ++i)
        block.append(lines[i]);
    return block;
}

void TDataSetTranslator::ApplyBlock(TDataSetFields& fields, const QStringList& block)
{
    // Without this test an empty block, such as the default one of a text that begins with a
    // section, would hide every field.
    if (!hasContent(block))
        return;
    for (int i = 0; i < fields.Count(); ++i)
        fields.At(i).Visible = false;
    for (const QString& rawLine : block) {
        const QString line = cleanLine(rawLine);
        if (line.contains(QLatin1Char(',')))
            applyLine(fields, line);
    }
}
