/*
 * Checks how entity objects exchange their members with other objects, query parameters and
 * database rows. The Q_PROPERTY entries of the nearest class with an entity prefix give the
 * members; an expression such as "all -Remark" selects among them, and each value is converted on
 * its way in or out. The first tests take lookup, selection and conversion one by one, the next
 * ones combine them in copying and in TAnyDB parameters. The last group runs against a temporary
 * Firebird database, which the fixture also installs as the global one, since the load methods
 * take no database argument.
 */
#include "data/EntityInfo.h"

#include "support/TempDatabase.h"
#include "data/AnyDB.h"
#include "settings/DayCount.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

// Entities of the tests. The mapped members are those of the class whose
// name carries an entity prefix; the working class adds one member of its own.
class TEntity_TestTrack : public TMyEntityInfo
{
    // Each class in a chain needs its own meta-object, as the lookup compares the staticMetaObject
    // of one class with another's. The order of the properties below is the order in which member
    // names and parameters come out.
    WX_ENTITY_GADGET
    Q_PROPERTY(int TrackID MEMBER TrackID)
    Q_PROPERTY(int CompanyID MEMBER CompanyID)
    Q_PROPERTY(QString WayBillNo MEMBER WayBillNo)
    Q_PROPERTY(double Freight MEMBER Freight)
    Q_PROPERTY(bool IsPaid MEMBER IsPaid)
    Q_PROPERTY(QDateTime CreationDateTime MEMBER CreationDateTime)
    Q_PROPERTY(QString Remark MEMBER Remark)
    Q_PROPERTY(QString TableName MEMBER TableName)
    Q_PROPERTY(int KeyIDValue MEMBER KeyIDValue)

public:
    int TrackID = 0;
    int CompanyID = 0;
    QString WayBillNo;
    double Freight = 0;
    bool IsPaid = false;
    // Starts invalid, which differs from wx::zeroDateTime(), the value the conversions put in
    // place of an invalid or NULL date-time.
    QDateTime CreationDateTime;
    QString Remark;
    // This name and KeyIDValue are on the excluded list, so they are here to prove that clearing,
    // copying and loading pass them by.
    QString TableName;
    int KeyIDValue = 0;
};

// Has no entity prefix itself, so lookups on it end at its base class. Note is reached only by the
// calls that work on the object's own class, such as AddInParams_FromObject.
class TTestTrack : public TEntity_TestTrack
{
    WX_ENTITY_GADGET
    Q_PROPERTY(QString Note MEMBER Note)

public:
    QString Note;
};

// Prefix compared without regard to case; member names in other cases and a
// member whose type differs from the track's.
class t_entity_TestNote : public TMyEntityInfo
{
    WX_ENTITY_GADGET
    Q_PROPERTY(int trackid MEMBER trackid)
    Q_PROPERTY(QString remark MEMBER remark)
    Q_PROPERTY(QString Freight MEMBER Freight)
    Q_PROPERTY(QString Author MEMBER Author)

public:
    // Matches TrackID of the track class only when case is ignored. Freight below is text here and
    // a double there, so copying it needs a conversion in both directions.
    int trackid = 0;
    QString remark;
    QString Freight;
    QString Author;
};

// First of two prefixed classes in one chain, followed by a class without a prefix. A lookup from
// the last one has to stop at the nearer of the two.
class TEntityInfo_TestCompany : public TMyEntityInfo
{
    WX_ENTITY_GADGET
    Q_PROPERTY(int CompanyID MEMBER CompanyID)

public:
    int CompanyID = 0;
};

class T_EntityInfo_TestCompany : public TEntityInfo_TestCompany
{
    WX_ENTITY_GADGET
};

class TTestCompanyView : public T_EntityInfo_TestCompany
{
    WX_ENTITY_GADGET
};

// Names close to a prefix but without one: no entity class in the chain.
class TEntityTestRecord : public TMyEntityInfo
{
    Q_GADGET
    Q_PROPERTY(int TrackID MEMBER TrackID)
    Q_PROPERTY(QString Remark MEMBER Remark)

public:
    // Q_GADGET adds no virtual function, so this override is what lets a call through a base
    // reference see this class's properties.
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }
    int TrackID = 0;
    QString Remark;
};

// Keeps the chain free of an entity class over two levels, so the lookup has to run to its end and
// give null.
class TPlainTestRecord : public TEntityTestRecord
{
    WX_ENTITY_GADGET
};

namespace {

// No member is left at its empty value. A test can therefore tell a member that was cleared or
// loaded from one that was not touched.
TTestTrack filledTrack()
{
    TTestTrack track;
    track.TrackID = 12;
    track.CompanyID = 3;
    track.WayBillNo = QStringLiteral("SF1234567890");
    track.Freight = 12.5;
    track.IsPaid = true;
    track.CreationDateTime = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    track.Remark = QStringLiteral("易碎品");
    track.TableName = QStringLiteral("t_005_WxExpress_Track");
    track.KeyIDValue = 12;
    track.Note = QStringLiteral("kept");
    return track;
}

// Keeps the order of the parameter list, so callers can check order and direction together.
QStringList paramNames(const TAnyFieldParamList& params, TAnyParamDirection direction)
{
    QStringList names;
    for (int i = 0; i < params.Count(); ++i) {
        if (params.Items(i)->ParamDirection == direction)
            names.append(params.Items(i)->FieldName);
    }
    return names;
}

} // namespace

TEST(EntityInfoLookup, FindsTheNearestClassWithAnEntityPrefix)
{
    const TEntity_TestTrack entity;
    const TTestTrack working;
    const t_entity_TestNote lowerCase;
    const TEntityInfo_TestCompany company;
    const TTestCompanyView companyView;
    const TEntityTestRecord nearPrefix;
    const TPlainTestRecord plain;
    const TMyEntityInfo base;

    struct Case
    {
        // Held as a base pointer, so the lookup has to find the real class through the virtual
        // MetaObject.
        const TVorlBaseEntityInfo* object;
        const QMetaObject* expected;
    };
    // The expected values are addresses of meta-objects, not names. The working track must give
    // the very object of TEntity_TestTrack, and the company view that of T_EntityInfo_TestCompany
    // rather than of the class above it.
    const Case cases[] = {
        {&entity, &TEntity_TestTrack::staticMetaObject},
        {&working, &TEntity_TestTrack::staticMetaObject},
        {&lowerCase, &t_entity_TestNote::staticMetaObject},
        {&company, &TEntityInfo_TestCompany::staticMetaObject},
        {&companyView, &T_EntityInfo_TestCompany::staticMetaObject},
        {&nearPrefix, nullptr},
        {&plain, nullptr},
        {&base, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object->MetaObject()->className());
        EXPECT_EQ(c.object->GetEntityInfoClass(), c.expected);
    }
}

TEST(EntityInfoLookup, WithoutEntityClassNothingIsMappedOrAdded)
{
    TPlainTestRecord plain;
    plain.TrackID = 5;
    plain.Remark = QStringLiteral("x");
    TTestTrack track = filledTrack();
    TAnyDB db;

    // Having no entity class is not an error that throws. It shows as an empty list, false, an
    // invalid QVariant or an empty string, depending on the return type.
    EXPECT_TRUE(plain.MemberNames().isEmpty());
    EXPECT_FALSE(plain.ClearEntityInfo());
    EXPECT_FALSE(plain.SetMemberValue(QStringLiteral("TrackID"), 9));
    EXPECT_FALSE(plain.MemberValue(QStringLiteral("TrackID")).isValid());
    EXPECT_EQ(db.AddInParams_FromEntifyInfo(plain, {}), QString());
    EXPECT_EQ(db.AddWhereParams_FromEntityInfo(plain, QStringLiteral("all")), QString());
    EXPECT_EQ(db.Params().Count(), 0);
    // One side without an entity class is enough to stop a copy, so both directions and both roles
    // are tried. The values checked at the end show that neither object changed.
    EXPECT_EQ(plain.CopyFromOtherInfo(track, {}), QString());
    EXPECT_EQ(plain.CopyToOtherInfo(track, {}), QString());
    EXPECT_EQ(track.CopyFromOtherInfo(plain, {}), QString());
    EXPECT_EQ(plain.TrackID, 5);
    EXPECT_EQ(plain.Remark, QStringLiteral("x"));
    EXPECT_EQ(track.TrackID, 12);
}

TEST(EntityInfoMemberExpression, SelectsByTheExpressionRules)
{
    struct Case
    {
        const char* member;
        QString expression;
        bool selected;
    };
    // An empty or blank expression means the same as "all". After "all" a name counts only with a
    // minus, so "all Remark" excludes nothing. Names are compared whole: "-Rem" does not remove
    // Remark, and "WayBill" does not select WayBillNo. The full-width minus, comma and space typed
    // with a Chinese keyboard work like the ASCII ones. TableName stays out even when the
    // expression asks for it by name.
    const Case cases[] = {
        {"Remark", {}, true},
        {"Remark", QStringLiteral("   "), true},
        {"Remark", QStringLiteral("all"), true},
        {"Remark", QStringLiteral(" ALL "), true},
        {"TrackID", QStringLiteral("all -TrackID -Remark"), false},
        {"Remark", QStringLiteral("all -TrackID -Remark"), false},
        {"WayBillNo", QStringLiteral("all -TrackID -Remark"), true},
        {"Remark", QStringLiteral("all -remark"), false},
        {"Remark", QStringLiteral("all -TrackID,-Remark"), false},
        {"Remark", QStringLiteral("all Remark"), true},
        {"Remark", QStringLiteral("all -Rem"), true},
        {"Remark", QStringLiteral("all －Remark"), false},
        {"Remark", QStringLiteral("all　-Remark"), false},
        {"Remark", QStringLiteral("all -TrackID，-Remark"), false},
        {"Remark", QStringLiteral("all －TrackID，－Remark"), false},
        {"CompanyID", QStringLiteral("CompanyID,WayBillNo"), true},
        {"WayBillNo", QStringLiteral("CompanyID,WayBillNo"), true},
        {"Remark", QStringLiteral("CompanyID,WayBillNo"), false},
        {"waybillno", QStringLiteral("CompanyID WayBillNo"), true},
        {"WayBillNo", QStringLiteral("CompanyID，WayBillNo"), true},
        {"WayBillNo", QStringLiteral("CompanyID　WayBillNo"), true},
        {"WayBill", QStringLiteral("CompanyID,WayBillNo"), false},
        {"WayBillNo", QStringLiteral("WayBill"), false},
        {"TableName", {}, false},
        {"TableName", QStringLiteral("all"), false},
        {"tablename", QStringLiteral("TableName"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " / \"" + c.expression.toStdString() + "\"");
        EXPECT_EQ(TVorlBaseEntityInfo::IsMemberSelected(QString::fromLatin1(c.member), c.expression), c.selected);
    }

    // Each name is used as its own expression, the strongest request there is, and must still be
    // refused.
    for (const char* name : {"FTableName", "FKeyIDName", "FKeyIDValue", "TableName", "KeyIDName", "KeyIDValue"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(TVorlBaseEntityInfo::IsExcludedMemberName(QString::fromLatin1(name)));
        EXPECT_FALSE(TVorlBaseEntityInfo::IsMemberSelected(QString::fromLatin1(name), QString::fromLatin1(name)));
    }
    // KeyID is the beginning of two excluded names, which shows that the list is compared by whole
    // names.
    EXPECT_FALSE(TVorlBaseEntityInfo::IsExcludedMemberName(QStringLiteral("KeyID")));
}

TEST(EntityInfoConversion, NullsBecomeTheEmptyValueOfTheMemberType)
{
    const QMetaType dateTimeType = QMetaType::fromType<QDateTime>();
    const QMetaType doubleType = QMetaType::fromType<double>();
    const QMetaType floatType = QMetaType::fromType<float>();
    const QMetaType intType = QMetaType::fromType<int>();
    const QMetaType boolType = QMetaType::fromType<bool>();
    const QMetaType stringType = QMetaType::fromType<QString>();

    struct Case
    {
        const char* what;
        QMetaType type;
        QVariant column;
        QVariant expected;
    };
    // A NULL arrives in two forms, as an invalid QVariant and as a null one that carries a type,
    // and both must give the same empty value. A plain date gets midnight as its time, and text
    // that is no number gives 0 instead of a failure.
    const Case toMember[] = {
        {"NULL date-time", dateTimeType, QVariant(), wx::zeroDateTime()},
        {"typed NULL date-time", dateTimeType, QVariant(dateTimeType), wx::zeroDateTime()},
        {"date column", dateTimeType, QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"NULL double", doubleType, QVariant(), 0.0},
        {"typed NULL double", doubleType, QVariant(doubleType), 0.0},
        {"NULL float", floatType, QVariant(), 0.0},
        {"text double", doubleType, QStringLiteral("12.5"), 12.5},
        {"NULL integer", intType, QVariant(), 0},
        {"text that is no number", intType, QStringLiteral("abc"), 0},
        {"NULL boolean", boolType, QVariant(), false},
        {"integer boolean", boolType, 1, true},
        {"NULL text", stringType, QVariant(), QStringLiteral("")},
        {"number as text", stringType, 42, QStringLiteral("42")},
    };
    for (const Case& c : toMember) {
        SCOPED_TRACE(c.what);
        const QVariant value = TVorlBaseEntityInfo::ToMemberValue(c.type, c.column);
        EXPECT_EQ(value, c.expected);
        // QVariant compares numbers across types, so equality alone would accept an integer 0 for
        // a double member. The type is therefore checked as well, with float members left out of
        // that check.
        EXPECT_TRUE(value.metaType() == c.type || c.type == floatType);
    }
    // A null QString equals an empty one, so the comparison in the loop cannot tell them apart.
    EXPECT_FALSE(TVorlBaseEntityInfo::ToMemberValue(stringType, QVariant()).toString().isNull());

    // The other direction, from member to parameter. The empty values are the same ones, so an
    // invalid date-time goes out as wx::zeroDateTime() and not as NULL.
    const Case toParam[] = {
        {"invalid date-time", dateTimeType, QDateTime(), wx::zeroDateTime()},
        {"date-time", dateTimeType, QDateTime(QDate(2024, 5, 6), QTime(7, 8)),
         QDateTime(QDate(2024, 5, 6), QTime(7, 8))},
        {"NULL double", doubleType, QVariant(), 0.0},
        {"float", floatType, 1.5f, 1.5},
        {"integer", intType, 7, 7},
        {"boolean", boolType, true, true},
        {"null text", stringType, QString(), QStringLiteral("")},
    };
    for (const Case& c : toParam) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TVorlBaseEntityInfo::ToParamValue(c.type, c.column), c.expected);
    }
    // An empty text travels as a text, never as NULL.
    EXPECT_FALSE(TVorlBaseEntityInfo::ToParamValue(stringType, QString()).toString().isNull());
    EXPECT_EQ(TVorlBaseEntityInfo::ToParamValue(doubleType, 2.25).metaType(), doubleType);
    // A float member is sent as a double, so parameters know one floating-point type only.
    EXPECT_EQ(TVorlBaseEntityInfo::ToParamValue(floatType, 2.25f).metaType(), doubleType);
}

TEST(EntityInfoMembers, ReadAndWrittenByNameWithTheConversionRules)
{
    TTestTrack track = filledTrack();
    // Seven of the nine properties remain, because the two excluded names are dropped. Note is
    // missing as it belongs to the working class.
    EXPECT_EQ(track.MemberNames(),
              QStringList({"TrackID", "CompanyID", "WayBillNo", "Freight", "IsPaid", "CreationDateTime", "Remark"}));

    EXPECT_EQ(track.MemberValue(QStringLiteral("waybillno")), QStringLiteral("SF1234567890"));
    EXPECT_FALSE(track.MemberValue(QStringLiteral("Note")).isValid());
    EXPECT_FALSE(track.MemberValue(QStringLiteral("TableName")).isValid());

    // Setting a member to NULL succeeds and stores the empty value of its type; false is for names
    // that are not mapped.
    EXPECT_TRUE(track.SetMemberValue(QStringLiteral("CREATIONDATETIME"), QVariant()));
    EXPECT_EQ(track.CreationDateTime, wx::zeroDateTime());
    EXPECT_TRUE(track.SetMemberValue(QStringLiteral("Freight"), QVariant()));
    EXPECT_EQ(track.Freight, 0.0);
    // The text "77" is converted to the member's own type before it is stored.
    EXPECT_TRUE(track.SetMemberValue(QStringLiteral("TrackID"), QStringLiteral("77")));
    EXPECT_EQ(track.TrackID, 77);
    // An excluded name is refused on writing too, and the old value 12 has to survive.
    EXPECT_FALSE(track.SetMemberValue(QStringLiteral("KeyIDValue"), 5));
    EXPECT_EQ(track.KeyIDValue, 12);

    // Reading converts as well: the member itself stays invalid, but MemberValue hands out the
    // zero date-time.
    track.CreationDateTime = QDateTime();
    EXPECT_EQ(track.MemberValue(QStringLiteral("CreationDateTime")), wx::zeroDateTime());
}

TEST(EntityInfoMembers, ClearSetsEveryEntityMemberToItsEmptyValue)
{
    TTestTrack track = filledTrack();
    // The return value tells that an entity class was found. Without one the checks below would
    // say nothing about clearing.
    ASSERT_TRUE(track.ClearEntityInfo());
    EXPECT_EQ(track.TrackID, 0);
    EXPECT_EQ(track.CompanyID, 0);
    EXPECT_EQ(track.WayBillNo, QString());
    EXPECT_EQ(track.Freight, 0.0);
    EXPECT_FALSE(track.IsPaid);
    EXPECT_EQ(track.CreationDateTime, wx::zeroDateTime());
    EXPECT_EQ(track.Remark, QString());
    // Excluded names and members of the working class are no entity members.
    EXPECT_EQ(track.TableName, QStringLiteral("t_005_WxExpress_Track"));
    EXPECT_EQ(track.KeyIDValue, 12);
    EXPECT_EQ(track.Note, QStringLiteral("kept"));
}

TEST(EntityInfoMembers, CopyTakesTheSelectedMembersBothObjectsHave)
{
    TTestTrack track = filledTrack();
    t_entity_TestNote note;
    note.trackid = 40;
    note.remark = QStringLiteral("from note");
    note.Freight = QStringLiteral("8.75");
    note.Author = QStringLiteral("A");

    // The note offers trackid, remark, Freight and Author. Remark is taken out by the expression
    // and the track has no Author, so two members are copied. The result uses the track's
    // spelling, and the text "8.75" becomes the number 8.75.
    EXPECT_EQ(track.CopyFromOtherInfo(note, QStringLiteral("all -Remark")), QStringLiteral("TrackID,Freight"));
    EXPECT_EQ(track.TrackID, 40);
    EXPECT_EQ(track.Freight, 8.75);
    EXPECT_EQ(track.Remark, QStringLiteral("易碎品"));

    // A lower-case name in the expression still selects Remark, and the returned name is again the
    // track's own.
    EXPECT_EQ(track.CopyFromOtherInfo(note, QStringLiteral("remark")), QStringLiteral("Remark"));
    EXPECT_EQ(track.Remark, QStringLiteral("from note"));

    track.TrackID = 41;
    track.Freight = 3;
    // Iterates the other object's members and uses their names.
    EXPECT_EQ(track.CopyToOtherInfo(note, {}), QStringLiteral("trackid,remark,Freight"));
    EXPECT_EQ(note.trackid, 41);
    // The double 3 turns into the text "3", without decimals, because the note's Freight is a
    // string.
    EXPECT_EQ(note.Freight, QStringLiteral("3"));
    EXPECT_EQ(note.Author, QStringLiteral("A"));

    TTestTrack copy;
    EXPECT_EQ(copy.CopyFromOtherInfo(track, QStringLiteral("all")),
              QStringLiteral("TrackID,CompanyID,WayBillNo,Freight,IsPaid,CreationDateTime,Remark"));
    EXPECT_EQ(copy.CreationDateTime, track.CreationDateTime);
    EXPECT_TRUE(copy.IsPaid);
    // The source has values in TableName and Note. They stay empty here, since "all" reaches
    // neither excluded names nor members of the working class.
    EXPECT_EQ(copy.TableName, QString());
    EXPECT_EQ(copy.Note, QString());
}

TEST(EntityInfoParams, AddsOneParameterPerSelectedMemberInDeclarationOrder)
{
    TTestTrack track = filledTrack();
    // An invalid date-time and a null text are the two values that could turn into NULL
    // parameters, so they are set before the parameters are made.
    track.CreationDateTime = QDateTime();
    track.Remark = QString();
    TAnyDB db;

    EXPECT_EQ(db.AddInParams_FromEntifyInfo(track, QStringLiteral("all")),
              QStringLiteral("TrackID,CompanyID,WayBillNo,Freight,IsPaid,CreationDateTime,Remark"));
    EXPECT_EQ(paramNames(db.Params(), TAnyParamDirection::pdIn),
              QStringList({"TrackID", "CompanyID", "WayBillNo", "Freight", "IsPaid", "CreationDateTime", "Remark"}));
    const TAnyFieldParamList& params = db.Params();
    EXPECT_EQ(params.FindInParam(QStringLiteral("TrackID"))->VariantValue, QVariant(12));
    EXPECT_EQ(params.FindInParam(QStringLiteral("Freight"))->VariantValue, QVariant(12.5));
    EXPECT_EQ(params.FindInParam(QStringLiteral("IsPaid"))->VariantValue, QVariant(true));
    EXPECT_EQ(params.FindInParam(QStringLiteral("CreationDateTime"))->VariantValue, QVariant(wx::zeroDateTime()));
    const QVariant remark = params.FindInParam(QStringLiteral("Remark"))->VariantValue;
    // Type and null state are checked separately, as a comparison with an empty string would also
    // pass for a null one.
    EXPECT_EQ(remark.metaType(), QMetaType::fromType<QString>());
    EXPECT_FALSE(remark.toString().isNull());

    // Parameters pile up over several calls, so the list is emptied before the next expectation.
    db.ClearSqlTextAndParams();
    // The object's own class includes the working class's member.
    EXPECT_EQ(db.AddInParams_FromObject(track, QStringLiteral("all -TrackID -Remark")),
              QStringLiteral("CompanyID,WayBillNo,Freight,IsPaid,CreationDateTime,Note"));

    db.ClearSqlTextAndParams();
    // The expression mixes a full-width comma with a space. Note is asked for but is not an entity
    // member, so it is left out without an error and is missing from the returned names.
    EXPECT_EQ(db.AddWhereParams_FromEntityInfo(track, QStringLiteral("TrackID，CompanyID Note")),
              QStringLiteral("TrackID,CompanyID"));
    EXPECT_EQ(db.AddWhereParams_FromObject(track, QStringLiteral("Note")), QStringLiteral("Note"));
    // The two calls above were made without clearing in between, so their parameters stand
    // together in call order.
    EXPECT_EQ(paramNames(db.Params(), TAnyParamDirection::pdWhere), QStringList({"TrackID", "CompanyID", "Note"}));
    EXPECT_EQ(paramNames(db.Params(), TAnyParamDirection::pdIn), QStringList());
}

// --- with a real database

namespace {

const QString kTestTable = QStringLiteral("T_ENTITY_TEST");
// Has no where clause. The load calls pass the key column and its value separately.
const QString kSelectAll = QStringLiteral("select * from T_ENTITY_TEST");

// Gives each test a fresh database with two rows. m_temp is declared before m_db, so the database
// object is destroyed first, while the temporary one it was pointed at still exists.
class EntityInfoDatabase : public ::testing::Test
{
protected:
    // The order matters: the file must be ready before the connection opens, and the connection
    // must be open before exec can run. A failed ASSERT here makes GoogleTest skip the test body,
    // though TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.IsReady()) << m_temp.ErrorText().toStdString();
        m_db.SetConnectionParams_Local_UTF8(m_temp.FdbPath());
        ASSERT_TRUE(m_db.OpenConnection()) << m_db.LastConnectionErrorText().toStdString();
        TAnyDB::SetGlobal(&m_db);
        // No COMPANYID column; TABLENAME and NOTE columns that no entity member takes.
        ASSERT_TRUE(exec("create table T_ENTITY_TEST (TRACKID \"_INTEGER\" not null, WAYBILLNO \"_VARCHAR_30\","
                         " FREIGHT \"_NUM_15_2\", ISPAID \"_BOOL\", CREATIONDATETIME \"_TIMESTAMP\","
                         " REMARK \"_TEXT_1024\", TABLENAME \"_VARCHAR_30\", NOTE \"_VARCHAR_30\")"));
        // The values are given without column names, so they have to follow the column order of
        // the create statement above.
        ASSERT_TRUE(exec("insert into T_ENTITY_TEST values (1, 'SF100', 18.5, 1, '2024-05-06 07:08:09',"
                         " '易碎品，轻放', 'other', 'column note')"));
        // Only the key is given. The remaining columns stay NULL and feed the test for NULL
        // values.
        ASSERT_TRUE(exec("insert into T_ENTITY_TEST (TRACKID) values (2)"));
    }

    // EXPECT records the database's error text next to the statement that failed, and the returned
    // flag lets the ASSERT in SetUp stop there. The SQL is read as UTF-8 because it holds Chinese
    // text.
    bool exec(const char* sql)
    {
        QSqlQuery query(m_db.Connection());
        const bool ok = query.exec(QString::fromUtf8(sql));
        EXPECT_TRUE(ok) << query.lastError().text().toStdString();
        return ok;
    }

    void TearDown() override
    {
        // m_db dies with the fixture, so a global pointer left on it would dangle. The comparison
        // leaves a global set to another database alone, and it also covers a SetUp that failed
        // before setting one.
        if (TAnyDB::Global() == &m_db)
            TAnyDB::SetGlobal(nullptr);
    }

    TTempDatabase m_temp;
    TAnyDB_QtSql_Firebird m_db;
};

} // namespace

TEST_F(EntityInfoDatabase, LoadsTheRowByKeyIntoTheMembersOfTheSameName)
{
    TTestTrack track = filledTrack();
    // Starting from a filled object separates the two outcomes: members with a column take the
    // values of row 1, the others show what they held before.
    ASSERT_TRUE(track.LoadSingleRecord_ByID(kSelectAll, QStringLiteral("TrackID"), 1));
    EXPECT_EQ(track.TrackID, 1);
    EXPECT_EQ(track.WayBillNo, QStringLiteral("SF100"));
    EXPECT_EQ(track.Freight, 18.5);
    EXPECT_TRUE(track.IsPaid);
    EXPECT_EQ(track.CreationDateTime, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(track.Remark, QStringLiteral("易碎品，轻放"));
    // Members without a column, excluded names and the working class's member keep their values.
    EXPECT_EQ(track.CompanyID, 3);
    EXPECT_EQ(track.TableName, QStringLiteral("t_005_WxExpress_Track"));
    EXPECT_EQ(track.Note, QStringLiteral("kept"));

    TTestTrack byNo;
    // Same load with a text key. The key name is in mixed case although the column was created as
    // WAYBILLNO.
    ASSERT_TRUE(byNo.LoadSingleRecord_ByNo(kSelectAll, QStringLiteral("WayBillNo"), QStringLiteral("SF100")));
    EXPECT_EQ(byNo.TrackID, 1);

    // No row has the key 99. The load reports false, and the old waybill number shows that it did
    // not clear the object first.
    TTestTrack missing = filledTrack();
    EXPECT_FALSE(missing.LoadSingleRecord_ByID(kSelectAll, QStringLiteral("TrackID"), 99));
    EXPECT_EQ(missing.WayBillNo, QStringLiteral("SF1234567890"));
}

TEST_F(EntityInfoDatabase, NullColumnsGiveTheEmptyValueOfTheMemberType)
{
    // The object is filled beforehand, so the empty values below can come only from the NULL
    // columns of row 2. A NULL must overwrite the old value, unlike a column that does not exist.
    TTestTrack track = filledTrack();
    ASSERT_TRUE(track.LoadSingleRecord_ByID(kSelectAll, QStringLiteral("TrackID"), 2));
    EXPECT_EQ(track.TrackID, 2);
    EXPECT_EQ(track.CreationDateTime, wx::zeroDateTime());
    EXPECT_EQ(track.Freight, 0.0);
    EXPECT_FALSE(track.IsPaid);
    EXPECT_EQ(track.WayBillNo, QString());
    EXPECT_EQ(track.Remark, QString());
}

TEST_F(EntityInfoDatabase, ReadFromDatasetNamesTheMembersSet)
{
    // The unique_ptr owns the dataset; the reading call below gets only a plain pointer to it.
    std::unique_ptr<TDataSet> dataSet = m_db.DoSelect_DataSet(kSelectAll, QStringLiteral("TrackID"), QVariant(1));
    ASSERT_TRUE(dataSet && !dataSet->IsEmpty()) << m_db.LastExceptionMessage.toStdString();

    TTestTrack track;
    // The names returned are those of members with a matching column: CompanyID has none, and the
    // TABLENAME and NOTE columns have no entity member to go to.
    EXPECT_EQ(m_db.ReadSingleRecord_EntityInfo(dataSet.get(), track),
              QStringLiteral("TrackID,WayBillNo,Freight,IsPaid,CreationDateTime,Remark"));
    EXPECT_EQ(track.TrackID, 1);
    // A null dataset is accepted and reads as nothing set.
    EXPECT_EQ(m_db.ReadSingleRecord_EntityInfo(nullptr, track), QString());

    TPlainTestRecord plain;
    // The row has TRACKID and REMARK columns that match this class's properties, yet nothing is
    // read, because its chain has no entity class.
    EXPECT_EQ(plain.ReadFromDataset(*dataSet), QString());
    EXPECT_EQ(plain.TrackID, 0);
}

TEST_F(EntityInfoDatabase, ParametersFromAnEntityInsertARowThatReadsBackEqual)
{
    TTestTrack track = filledTrack();
    track.TrackID = 3;
    // The null text and the invalid date-time are the values at risk on the way out. The checks
    // below follow them into the table and back.
    track.WayBillNo = QString();
    track.CreationDateTime = QDateTime();
    // CompanyID has to be excluded, since the table has no such column. The parameters collect in
    // m_db, and DoInsert then builds the row from them.
    m_db.AddInParams_FromEntifyInfo(track, QStringLiteral("all -CompanyID"));
    ASSERT_TRUE(m_db.DoInsert(kTestTable)) << m_db.LastExceptionMessage.toStdString();

    // An empty text is stored as a text, not as NULL.
    EXPECT_EQ(m_db.DoSelect_ScalarInt(QStringLiteral("select count(*) from T_ENTITY_TEST where WAYBILLNO = ''")), 1);

    TTestTrack loaded;
    ASSERT_TRUE(loaded.LoadSingleRecord_ByID(kSelectAll, QStringLiteral("TrackID"), 3));
    EXPECT_EQ(loaded.Freight, track.Freight);
    EXPECT_EQ(loaded.IsPaid, track.IsPaid);
    EXPECT_EQ(loaded.Remark, track.Remark);
    // The invalid date-time was written as the zero date-time and comes back as that, so the
    // loaded object differs from the source in this member.
    EXPECT_EQ(loaded.CreationDateTime, wx::zeroDateTime());
}

#include "EntityInfoTest.moc"
