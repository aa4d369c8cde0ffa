#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class TDataSet;
class TDataSetFields;

// Gives the fields of a dataset their captions, widths, alignments, display
// formats, visibility and order from a small text kept next to the query
// (LangStrings1). One field a line:
//
//     WAYBILLNO,快递单号,20,left        name, caption, width, alignment
//     FREIGHT,运费,right,10,0.00        name, caption, alignment, width, format
//     /REMARK,备注,30,left              applied, but the field stays hidden
//     TRACKID,*                         shown, caption unchanged
//
// "//" and ";" start comments. Lines before the first "[section]" form the
// default block; a section holds the lines for one place (a form or frame
// whose class name, with or without the leading "T", names the section).
// After a block is applied only the fields it lists are visible, in its order.
//
// The translator is owned by the form or frame it serves (its QObject parent).
class TDataSetTranslator : public QObject
{
    Q_OBJECT

public:
    explicit TDataSetTranslator(QObject* parent = nullptr);

    // The translation text; LangStrings2 is kept for the forms that carry a
    // second text but is not read.
    QStringList LangStrings1;
    QStringList LangStrings2;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    // Applies to a field list directly (a grid's own fields, or no database);
    // it takes the place of the dataset's fields.
    void SetFields(TDataSetFields* fields);
    // The fields the translator works on; none without dataset or fields.
    TDataSetFields* TargetFields() const;

    // The default block, then the section of the translator's place.
    void TranslateDataSet();
    // The default block, then the section of that name (when not empty).
    void TranslateDataSet_Custom(const QString& customSectionName);
    // Reads LangStrings1 as INI text: sections "Basic", classNameNoT and
    // "T" + classNameNoT, keys Hidden, Shown and Orders.
    void SetFieldsVisible_And_AdjustOrders(const QString& classNameNoT);

    // Class names of the translator and its owners up to the first window,
    // each also without its leading "T", nearest first.
    QStringList PlaceCandidateNames() const;
    // The section the place selects; empty when no candidate names one.
    QString FindPlaceSectionName() const;

    // The lines before the first section.
    static QStringList DefaultBlock(const QStringList& lines);
    // The lines after "[sectionName]" up to the next section; when no line
    // opens that section, the lines from the start up to the first section.
    static QStringList SectionBlock(const QStringList& lines, const QString& sectionName);
    // Hides every field, then applies the block's lines; nothing happens when
    // the block has no line with content.
    static void ApplyBlock(TDataSetFields& fields, const QStringList& block);

private:
    TDataSet* m_dataSet = nullptr;
    TDataSetFields* m_fields = nullptr;
};
