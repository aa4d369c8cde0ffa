/*
 * Checks how TDataSetTranslator turns lines of text into captions, widths, alignments, formats,
 * visibility and order of the fields in a TDataSetFields. The tests fill LangStrings1, bind a
 * field list with SetFields, run one of the translate methods and then read the same list back,
 * because the translator changes it in place. ApplyBlock is static and does the line handling on
 * its own; the section tests add the choice of a bracketed section by name or by owner class. The
 * order tests read Hidden, Shown and Orders keys instead of field lines.
 */
#include "data/DataSetTranslator.h"

#include "data/DataSet.h"
#include "data/DataSetFields.h"

#include <QDateTime>
#include <QDialog>
#include <QMainWindow>
#include <QWidget>

#include <gtest/gtest.h>

// Owners named like the forms and frames of the program.
class TTestOuterWindow : public QMainWindow
{
    Q_OBJECT
};

// Q_OBJECT matters here: without it metaObject()->className() would report QDialog, and the place
// test expects the name TFormTestTracks.
class TFormTestTracks : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;
};

class TFrameTestList : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

namespace {

// The order of this table is the starting order that the Orders tests rearrange. Each caption
// starts equal to its field name, so an untouched caption can be told from a translated one.
// Visible is not set here, and the tests rely on the fields starting out visible.
TDataSetFields trackFields()
{
    const std::pair<const char*, QMetaType> columns[] = {
        {"TRACKID", QMetaType::fromType<int>()},       {"COMPANYID", QMetaType::fromType<int>()},
        {"WAYBILLNO", QMetaType::fromType<QString>()}, {"RECEIVERADDRESS", QMetaType::fromType<QString>()},
        {"FREIGHT", QMetaType::fromType<double>()},    {"CREATIONDATETIME", QMetaType::fromType<QDateTime>()},
        {"REMARK", QMetaType::fromType<QString>()},
    };
    TDataSetFields fields;
    for (const auto& [name, type] : columns) {
        TFieldDisplay field;
        field.FieldName = QString::fromLatin1(name);
        field.DisplayLabel = field.FieldName;
        field.Type = type;
        fields.Append(field);
    }
    return fields;
}

// Lists hidden fields too, in their current order, where VisibleFieldNames skips them.
QStringList allFieldNames(const TDataSetFields& fields)
{
    QStringList names;
    for (int i = 0; i < fields.Count(); ++i)
        names.append(fields.At(i).FieldName);
    return names;
}

// The text goes through UTF-8 because the captions are Chinese. split keeps empty parts, so a
// closing newline yields one more, empty line.
QStringList lines(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

} // namespace

TEST(DataSetTranslatorLines, ListedFieldsShowInLineOrderWithTheirSettings)
{
    TDataSetFields fields = trackFields();
    TDataSetTranslator translator;
    translator.SetFields(&fields);
    // The indentation inside the raw string is part of the input, so the WAYBILLNO line also
    // checks leading spaces. In the FREIGHT line the items after the width are "#" and "##0.00 ;
    // money"; they have to be joined with their comma again and cut before the semicolon to give
    // "#,##0.00".
    translator.LangStrings1 = lines(R"(// the record list
TRACKID
  WAYBILLNO,快递单号,20,left,not for texts
FREIGHT,运费,right,10,#,##0.00 ; money
CREATIONDATETIME, 创建时间 ,center,19,yyyy-MM-dd hh:mm
/REMARK,备注,30,2
//COMPANYID,公司,10,left
RECEIVERADDRESS,收件人,1
COMPANYID,*
)");
    translator.TranslateDataSet();

    // The visible fields follow the lines, not the starting order: COMPANYID began second and ends
    // last. Its "*" line shows it without giving a caption or a width.
    EXPECT_EQ(fields.VisibleFieldNames(), QStringList({"WAYBILLNO", "FREIGHT", "CREATIONDATETIME", "COMPANYID"}));

    // The lower-case name has to find WAYBILLNO. A null result would crash at the next line.
    const TFieldDisplay* wayBill = fields.FindField(QStringLiteral("waybillno"));
    EXPECT_EQ(wayBill->DisplayLabel, QStringLiteral("快递单号"));
    EXPECT_EQ(wayBill->DisplayWidth, 20);
    EXPECT_EQ(wayBill->Alignment, Qt::AlignLeft);
    // The fifth item of the line is dropped, because a text field takes no display format.
    EXPECT_EQ(wayBill->DisplayFormat, QString());

    const TFieldDisplay* freight = fields.FindField(QStringLiteral("FREIGHT"));
    EXPECT_EQ(freight->DisplayLabel, QStringLiteral("运费"));
    EXPECT_EQ(freight->DisplayWidth, 10);
    EXPECT_EQ(freight->Alignment, Qt::AlignRight);
    EXPECT_EQ(freight->DisplayFormat, QStringLiteral("#,##0.00"));

    const TFieldDisplay* created = fields.FindField(QStringLiteral("CREATIONDATETIME"));
    // Spaces around a caption are kept, although spaces around a width or an alignment are
    // ignored.
    EXPECT_EQ(created->DisplayLabel, QStringLiteral(" 创建时间 "));
    EXPECT_EQ(created->Alignment, Qt::AlignHCenter);
    EXPECT_EQ(created->DisplayWidth, 19);
    EXPECT_EQ(created->DisplayFormat, QStringLiteral("yyyy-MM-dd hh:mm"));

    // "/" applies the settings but leaves the field hidden.
    const TFieldDisplay* remark = fields.FindField(QStringLiteral("REMARK"));
    EXPECT_FALSE(remark->Visible);
    EXPECT_EQ(remark->DisplayLabel, QStringLiteral("备注"));
    EXPECT_EQ(remark->DisplayWidth, 30);
    // The alignment was given as the number 2. The case table of the next test covers 0 for left
    // and 1 for centre.
    EXPECT_EQ(remark->Alignment, Qt::AlignRight);

    // Bare name, comment and a line of three items change nothing.
    EXPECT_FALSE(fields.FindField(QStringLiteral("TRACKID"))->Visible);
    EXPECT_EQ(fields.FindField(QStringLiteral("COMPANYID"))->DisplayLabel, QStringLiteral("COMPANYID"));
    EXPECT_EQ(fields.FindField(QStringLiteral("COMPANYID"))->DisplayWidth, 0);
    EXPECT_FALSE(fields.FindField(QStringLiteral("RECEIVERADDRESS"))->Visible);
    EXPECT_EQ(fields.FindField(QStringLiteral("RECEIVERADDRESS"))->DisplayLabel, QStringLiteral("RECEIVERADDRESS"));
}

TEST(DataSetTranslatorLines, WidthAndAlignmentInEitherOrder)
{
    struct Case
    {
        const char* line;
        int width;
        Qt::Alignment alignment;
    };
    // Two numbers are ambiguous, and the first one is then the width: "2,15" gives width 2, not
    // right alignment with width 15. As 15 is no alignment, the field falls back to left, just as
    // it does for the unknown word "middle".
    const Case cases[] = {
        {"FREIGHT,运费,10,right", 10, Qt::AlignRight},   {"FREIGHT,运费,right,10", 10, Qt::AlignRight},
        {"FREIGHT,运费, 12 , 1 ", 12, Qt::AlignHCenter}, {"FREIGHT,运费,CENTER,12", 12, Qt::AlignHCenter},
        {"FREIGHT,运费,8,0", 8, Qt::AlignLeft},          {"FREIGHT,运费,Left,8", 8, Qt::AlignLeft},
        {"FREIGHT,运费,2,15", 2, Qt::AlignLeft},         {"FREIGHT,运费,15,middle", 15, Qt::AlignLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TDataSetFields fields = trackFields();
        // No case expects justify, so a left result proves that the alignment was written and not
        // merely left over.
        fields.FindField(QStringLiteral("FREIGHT"))->Alignment = Qt::AlignJustify;
        TDataSetTranslator::ApplyBlock(fields, lines(c.line));
        const TFieldDisplay* freight = fields.FindField(QStringLiteral("FREIGHT"));
        EXPECT_EQ(freight->DisplayWidth, c.width);
        EXPECT_EQ(freight->Alignment, c.alignment);
        EXPECT_EQ(fields.VisibleFieldNames(), QStringList({"FREIGHT"}));
    }
}

TEST(DataSetTranslatorLines, CommentsAndEmptyBlocksLeaveTheFieldsAlone)
{
    TDataSetFields fields = trackFields();
    // The text splits into two comment lines and two empty ones. None of them lists a field, so
    // the rule that hides unlisted fields does not come into effect.
    TDataSetTranslator::ApplyBlock(fields, lines("// nothing here\n; nor here\n\n"));
    EXPECT_EQ(fields.VisibleFieldNames(), allFieldNames(trackFields()));

    // One listed field is enough to hide all the others. The comment behind the alignment does not
    // keep the WAYBILLNO line from counting.
    TDataSetTranslator::ApplyBlock(fields, lines("//FREIGHT,运费,10,right\nWAYBILLNO,单号,20,left // the number"));
    EXPECT_EQ(fields.VisibleFieldNames(), QStringList({"WAYBILLNO"}));
    EXPECT_FALSE(fields.FindField(QStringLiteral("FREIGHT"))->Visible);
    EXPECT_EQ(fields.FindField(QStringLiteral("FREIGHT"))->DisplayLabel, QStringLiteral("FREIGHT"));

    // Without dataset or fields there is nothing to do.
    TDataSetTranslator unbound;
    unbound.LangStrings1 = lines("WAYBILLNO,单号,20,left");
    EXPECT_EQ(unbound.TargetFields(), nullptr);
    unbound.TranslateDataSet();
    // This dataset was never opened and has no fields; translating must not create any from the
    // lines.
    TDataSet closed;
    unbound.SetDataSet(&closed);
    unbound.TranslateDataSet();
    EXPECT_EQ(closed.Fields().Count(), 0);
}

TEST(DataSetTranslatorSections, CustomSectionReplacesTheDefaultBlock)
{
    TDataSetFields fields = trackFields();
    TDataSetTranslator translator;
    translator.SetFields(&fields);
    translator.LangStrings1 = lines(R"(WAYBILLNO,快递单号,20,left
FREIGHT,运费,10,right
[Print]
FREIGHT,金额,12,right
TRACKID,编号,6,center
[Other]
REMARK,备注,30,left)");

    // The name matches [Print] in spite of its case. The section ends at [Other], so REMARK stays
    // hidden.
    translator.TranslateDataSet_Custom(QStringLiteral("print"));
    EXPECT_EQ(fields.VisibleFieldNames(), QStringList({"FREIGHT", "TRACKID"}));
    EXPECT_EQ(fields.FindField(QStringLiteral("FREIGHT"))->DisplayLabel, QStringLiteral("金额"));
    // Captions of the default block stay on fields the section does not list.
    EXPECT_EQ(fields.FindField(QStringLiteral("WAYBILLNO"))->DisplayLabel, QStringLiteral("快递单号"));

    // An empty name selects the default block, which hides TRACKID again and brings WAYBILLNO
    // back.
    translator.TranslateDataSet_Custom({});
    EXPECT_EQ(fields.VisibleFieldNames(), QStringList({"WAYBILLNO", "FREIGHT"}));

    // A section that is not there reads the default block again.
    translator.TranslateDataSet_Custom(QStringLiteral("Missing"));
    EXPECT_EQ(fields.VisibleFieldNames(), QStringList({"WAYBILLNO", "FREIGHT"}));
}

TEST(DataSetTranslatorSections, PlaceIsFoundThroughTheOwnersUpToTheWindow)
{
    // The window on the stack owns the whole chain through Qt parents, so the objects made with
    // new below need no delete.
    TTestOuterWindow outer;
    auto* form = new TFormTestTracks(&outer);
    auto* frame = new TFrameTestList(form);
    auto* panel = new QWidget(frame);
    auto* translator = new TDataSetTranslator(panel);

    // The walk starts at the translator itself and goes outwards. A class name starting with T is
    // followed by the same name without it, so QWidget appears once. The main window ends the walk
    // and contributes no name.
    EXPECT_EQ(translator->PlaceCandidateNames(),
              QStringList({"TDataSetTranslator", "DataSetTranslator", "QWidget", "TFrameTestList", "FrameTestList",
                           "TFormTestTracks", "FormTestTracks"}));

    const QString defaultBlock = QStringLiteral("WAYBILLNO,快递单号,20,left\n");
    const QString outerSection = QStringLiteral("[TestOuterWindow]\nREMARK,备注,30,left\n");
    const QString formSection = QStringLiteral("[FormTestTracks]\nFREIGHT,运费,10,right\n");
    const QString frameSection = QStringLiteral("[TFrameTestList]\nTRACKID,编号,6,right\nWAYBILLNO,单号,20,left\n");
    struct Case
    {
        const char* what;
        QString text;
        QString section;
        QStringList visible;
    };
    // In the first case the frame's section stands last in the text and still wins, because the
    // candidates are tried from the inside out. In the last case only the window's section exists;
    // it is no candidate, so the default block decides.
    const Case cases[] = {
        {"the frame's section before the form's",
         defaultBlock + outerSection + formSection + frameSection,
         QStringLiteral("TFrameTestList"),
         {"TRACKID", "WAYBILLNO"}},
        {"the form's section",
         defaultBlock + formSection + outerSection,
         QStringLiteral("FormTestTracks"),
         {"FREIGHT"}},
        {"nothing beyond the window", defaultBlock + outerSection, QString(), {"WAYBILLNO"}},
    };
    TDataSetFields fields = trackFields();
    translator->SetFields(&fields);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        translator->LangStrings1 = c.text.split(QLatin1Char('\n'));
        EXPECT_EQ(translator->FindPlaceSectionName(), c.section);
        translator->TranslateDataSet();
        EXPECT_EQ(fields.VisibleFieldNames(), c.visible);
    }
    // The first case had set this caption to the frame's shorter text. The later cases restore it,
    // since the default block is applied before a section.
    EXPECT_EQ(fields.FindField(QStringLiteral("WAYBILLNO"))->DisplayLabel, QStringLiteral("快递单号"));
}

TEST(DataSetTranslatorOrders, HiddenShownAndOrdersFromTheIniSections)
{
    TDataSetFields fields = trackFields();
    fields.FindField(QStringLiteral("RECEIVERADDRESS"))->Visible = false;
    TDataSetTranslator translator;
    translator.SetFields(&fields);
    // [Basic] hides REMARK and TRACKID, then [TestList] shows REMARK again. [TTestList] counts
    // too, although the call names only TestList, and hides COMPANYID.
    translator.LangStrings1 = lines(R"([Basic]
Hidden=REMARK, TRACKID
[TestList]
Shown=REMARK
Orders=/FREIGHT,,-WAYBILLNO,TRACKID,RECEIVERADDRESS,REMARK,CREATIONDATETIME,NOSUCH,WAYBILLNO
[TTestList]
Hidden=COMPANYID
[Unrelated]
Shown=TRACKID)");
    translator.SetFieldsVisible_And_AdjustOrders(QStringLiteral("TestList"));

    // FREIGHT goes to the front because of its "/". The empty item, "-WAYBILLNO" and the hidden
    // TRACKID and RECEIVERADDRESS are passed over, then REMARK and CREATIONDATETIME line up behind
    // FREIGHT. NOSUCH ends the walk, so the WAYBILLNO after it is not moved and stays between
    // COMPANYID and RECEIVERADDRESS.
    EXPECT_EQ(allFieldNames(fields), QStringList({"FREIGHT", "REMARK", "CREATIONDATETIME", "TRACKID", "COMPANYID",
                                                  "WAYBILLNO", "RECEIVERADDRESS"}));
    // A field named in the order but hidden is never shown by it.
    EXPECT_EQ(fields.VisibleFieldNames(), QStringList({"FREIGHT", "REMARK", "CREATIONDATETIME", "WAYBILLNO"}));
}

TEST(DataSetTranslatorOrders, VisibleFieldsFollowTheFirstItem)
{
    struct Case
    {
        const char* orders;
        QStringList expected;
    };
    // Without "/" the first item is an anchor: WAYBILLNO stays behind COMPANYID while TRACKID and
    // FREIGHT gather after it. An unknown first name leaves the whole order alone. In the last
    // case "-REMARK" is passed over, but the later plain REMARK still moves up behind TRACKID.
    const Case cases[] = {
        {"WAYBILLNO,TRACKID,FREIGHT",
         {"COMPANYID", "WAYBILLNO", "TRACKID", "FREIGHT", "RECEIVERADDRESS", "CREATIONDATETIME", "REMARK"}},
        {"/REMARK,WAYBILLNO",
         {"REMARK", "WAYBILLNO", "TRACKID", "COMPANYID", "RECEIVERADDRESS", "FREIGHT", "CREATIONDATETIME"}},
        {"NOSUCH,TRACKID,REMARK",
         {"TRACKID", "COMPANYID", "WAYBILLNO", "RECEIVERADDRESS", "FREIGHT", "CREATIONDATETIME", "REMARK"}},
        {"TRACKID,-REMARK,,RECEIVERADDRESS,REMARK",
         {"TRACKID", "REMARK", "COMPANYID", "WAYBILLNO", "RECEIVERADDRESS", "FREIGHT", "CREATIONDATETIME"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orders);
        TDataSetFields fields = trackFields();
        fields.FindField(QStringLiteral("RECEIVERADDRESS"))->Visible = false;
        TDataSetTranslator translator;
        translator.SetFields(&fields);
        translator.LangStrings1 = QStringList{QStringLiteral("[List]"), QStringLiteral("Orders=") + c.orders};
        translator.SetFieldsVisible_And_AdjustOrders(QStringLiteral("List"));
        EXPECT_EQ(allFieldNames(fields), c.expected);
        EXPECT_FALSE(fields.FindField(QStringLiteral("RECEIVERADDRESS"))->Visible);
    }
}

#include "DataSetTranslatorTest.moc"
