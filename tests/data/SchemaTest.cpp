/*
 * Runs the schema code against real Firebird databases: the empty template, the file made from it,
 * the lock folder setting, the script runner, the table and column lookups, and the step that
 * creates the track table when it is missing. The database tests take a TTempDatabase, open a
 * named connection on it and change it through TFdConnectionUtils or TDatabaseUpdateUtils. They
 * then read the result back with selectRows, mostly from the engine's own system tables. Handles
 * and queries have to be released before their connection is closed, and environment variables are
 * changed under a guard that restores them.
 */
#include "data/DatabaseFile.h"
#include "data/DatabaseUpdateUtils.h"
#include "data/FdConnectionUtils.h"
#include "settings/Resources.h"
#include "support/TempDatabase.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// Every row of the result as one "a|b|c" text, so that whole results compare
// at once and print readably when they differ.
Rows selectRows(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    Rows rows;
    QSqlQuery query(db);
    // The rows are read once from first to last, so the driver need not keep them for going back.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return rows;
    }
    // Values fill the ? marks in the order given. A failed prepare or exec records a test failure
    // and returns an empty result, so the caller's comparison still runs.
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return rows;
    }
    while (query.next()) {
        // NULL becomes an empty text, and trimming drops the blanks that pad fixed-length CHAR
        // columns such as the names in system tables. Blanks at the ends of ordinary values are
        // lost too, so this helper cannot prove that they were kept.
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields.append(query.value(i).toString().trimmed());
        rows.push_back(fields.join(QLatin1Char('|')).toStdString());
    }
    return rows;
}

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard
{
public:
    // Build the guard before the first change: it records the values found at this moment, and the
    // destructor puts them back even when an ASSERT leaves the test early.
    explicit EnvironmentGuard(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    ~EnvironmentGuard()
    {
        for (const Saved& saved : m_saved) {
            // A variable that was set but empty is put back as empty, while one that was not set
            // is removed. qgetenv returns an empty value in both cases, which is why wasSet is
            // kept beside it.
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    struct Saved
    {
        // Just the pointer is stored, so the name must outlive the guard; string literals do.
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

// Written in mixed case, while the engine stores unquoted names in upper case. The lookups have to
// cope with that difference, and queries on system tables below pass the upper-case form instead.
const QString trackTable = QStringLiteral("t_005_WxExpress_Track");
const QString trackScript = QStringLiteral("db_005_WxExpress_001");

} // namespace

// --- the template database

TEST(SchemaTemplate, IsAnEmptyUtf8DatabaseWithForcedWrites)
{
    TTempDatabase temp;
    ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
    QSqlDatabase db = temp.Open(QStringLiteral("schema-template-props"));
    ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();

    // In dialect 3 double quotes enclose names, which the scripts rely on for domains such as
    // "_INTEGER". With forced writes on, the engine writes changed pages through to disk instead
    // of leaving them to the system's cache.
    EXPECT_EQ(selectRows(db, QStringLiteral("select MON$PAGE_SIZE, MON$SQL_DIALECT, MON$FORCED_WRITES, MON$OWNER"
                                            " from MON$DATABASE")),
              Rows({"16384|3|1|SYSDBA"}));
    // This is the default character set, used for text columns that do not name one of their own.
    EXPECT_EQ(selectRows(db, QStringLiteral("select RDB$CHARACTER_SET_NAME from RDB$DATABASE")), Rows({"UTF8"}));

    QStringList tables;
    // The return value tells whether a table was found, so false is the right answer for a
    // template without tables.
    EXPECT_FALSE(TFdConnectionUtils::ListTableNames(db, tables));
    EXPECT_TRUE(tables.isEmpty()) << tables.join(QLatin1Char(',')).toStdString();
    // Objects made by users have a system flag of 0 or NULL; coalesce counts both, so an index or
    // generator left in the template would show up.
    EXPECT_EQ(
        selectRows(db, QStringLiteral("select count(*) from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0")),
        Rows({"0"}));
    EXPECT_EQ(selectRows(db, QStringLiteral("select count(*) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0")),
              Rows({"0"}));
}

TEST(SchemaTemplate, HoldsExactlyTheSharedDomains)
{
    TTempDatabase temp;
    ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
    QSqlDatabase db = temp.Open(QStringLiteral("schema-template-domains"));
    ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();

    // name | type code | sub type | length in characters | precision | scale | segment size | character set
    // | not null | check. Type codes: 7 SMALLINT, 8 INTEGER, 16 BIGINT (NUMERIC above 9 digits), 27 DOUBLE,
    // 35 TIMESTAMP, 37 VARCHAR, 261 BLOB; character set 4 is UTF8.
    // clang-format off
    const Rows expected = {
        "_BIN_1024|261|0|0|0|0|1024|0|0|",
        "_BOOL|7|0|0|0|0|0|0|0|CHECK (value in (1,0))",
        "_DOUBLE|27|0|0|0|0|0|0|0|",
        "_INTEGER|8|0|0|0|0|0|0|0|",
        "_NUM_15_2|16|1|0|15|-2|0|0|0|",
        "_NUM_15_5|16|1|0|15|-5|0|0|0|",
        "_NUM_18_2|16|1|0|18|-2|0|0|0|",
        "_NUM_18_5|16|1|0|18|-5|0|0|0|",
        "_TEXT_0256|261|1|0|0|0|256|4|0|",
        "_TEXT_1024|261|1|0|0|0|1024|4|0|",
        "_TEXT_4096|261|1|0|0|0|4096|4|0|",
        "_TIMESTAMP|35|0|0|0|0|0|0|0|",
        "_VARCHAR_10|37|0|10|0|0|0|4|0|",
        "_VARCHAR_100|37|0|100|0|0|0|4|0|",
        "_VARCHAR_20|37|0|20|0|0|0|4|0|",
        "_VARCHAR_200|37|0|200|0|0|0|4|0|",
        "_VARCHAR_30|37|0|30|0|0|0|4|0|",
        "_VARCHAR_32|37|0|32|0|0|0|4|0|",
        "_VARCHAR_50|37|0|50|0|0|0|4|0|",
        "_VARCHAR_500|37|0|500|0|0|0|4|0|",
    };
    // clang-format on
    const Rows domains = selectRows(
        db,
        QStringLiteral("select trim(RDB$FIELD_NAME), RDB$FIELD_TYPE, coalesce(RDB$FIELD_SUB_TYPE, 0),"
                       " coalesce(RDB$CHARACTER_LENGTH, 0), coalesce(RDB$FIELD_PRECISION, 0), RDB$FIELD_SCALE,"
                       " coalesce(RDB$SEGMENT_LENGTH, 0), coalesce(RDB$CHARACTER_SET_ID, 0),"
                       " coalesce(RDB$NULL_FLAG, 0), RDB$VALIDATION_SOURCE"
                       " from RDB$FIELDS where RDB$FIELD_NAME starting with ? order by 1"),
        {QStringLiteral("_")});
    // One comparison catches a missing, extra or changed domain among the names starting with an
    // underscore; "starting with" takes that character literally, where LIKE would treat it as a
    // wildcard. As an example, _NUM_15_2 is a BIGINT of sub type 1 with precision 15 and scale -2,
    // so two decimals. The last field is empty when there is no check. Rows are sorted as text,
    // which puts _VARCHAR_100 before _VARCHAR_20, and a new domain has to be listed in that order.
    EXPECT_EQ(domains, expected);
}

TEST(SchemaTemplate, IsWrittenOutOnlyWhenTheFileIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The resource is asked for in lower case here and in upper case below, and both must lead to
    // the same bytes.
    const std::optional<QByteArray> templateBytes = TResources::ReadBytes(QStringLiteral("mini_empty_fdb"));
    ASSERT_TRUE(templateBytes.has_value());

    // Neither "new" nor "new/folder" exists yet, so the call has to make the folders as well.
    const QString fresh = dir.filePath(QStringLiteral("new/folder/mini005.fdb"));
    QString error;
    ASSERT_TRUE(TDatabaseFile::CreateFromTemplateIfMissing(fresh, QStringLiteral("MINI_EMPTY_FDB"), &error))
        << error.toStdString();
    QFile written(fresh);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary database.
    EXPECT_TRUE(written.readAll() == *templateBytes);
    EXPECT_TRUE(QFileInfo(fresh).isWritable());
    // Hidden files are listed too, so a temporary file left beside the database would fail the
    // test.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("new/folder"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("mini005.fdb")}));

    // An existing file is the user's database, whatever it holds.
    const QString existing = dir.filePath(QStringLiteral("existing.fdb"));
    {
        // The inner scope closes the file, so its text is on disk before the call looks at it.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's data");
    }
    // Finding a file already there counts as success. The template name and the error pointer are
    // optional.
    EXPECT_TRUE(TDatabaseFile::CreateFromTemplateIfMissing(existing));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's data"));
}

TEST(SchemaTemplate, ReportsWhatKeepsItFromBeingWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QString error;
    const QString noTemplate = dir.filePath(QStringLiteral("a.fdb"));
    EXPECT_FALSE(TDatabaseFile::CreateFromTemplateIfMissing(noTemplate, QStringLiteral("NO_SUCH_TEMPLATE"), &error));
    // The message has to name the template that was not found.
    EXPECT_TRUE(error.contains(QStringLiteral("NO_SUCH_TEMPLATE"))) << error.toStdString();
    // A failed call leaves nothing behind, neither an empty database file nor a hidden one.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // A folder that cannot exist: its parent is a file. (Permissions would not
    // stop a test run as root.)
    const QString blocker = dir.filePath(QStringLiteral("plain-file"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Cleared so that the check below sees a message from the second call and not the one left by
    // the first.
    error.clear();
    EXPECT_FALSE(TDatabaseFile::CreateFromTemplateIfMissing(blocker + QStringLiteral("/sub/b.fdb"),
                                                            QStringLiteral("MINI_EMPTY_FDB"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SchemaTemplate, LockFolderOfTheUserUnlessOneIsSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QDir().mkpath(temp));

    EnvironmentGuard guard({"FIREBIRD_LOCK", "XDG_RUNTIME_DIR", "TMPDIR"});
    // Qt takes its temporary folder from TMPDIR, so the fallback case at the end stays inside the
    // test's directory.
    qputenv("TMPDIR", QFile::encodeName(temp));

    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.filePath(QStringLiteral("chosen"))));
    TDatabaseFile::PrepareFirebirdEnvironment();
    // A folder chosen by the user wins and is left as it was.
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD_LOCK"), dir.filePath(QStringLiteral("chosen")));

    // PrepareFirebirdEnvironment leaves a set variable alone, so it must be removed before each
    // further case; otherwise the earlier value would simply be kept.
    qunsetenv("FIREBIRD_LOCK");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    TDatabaseFile::PrepareFirebirdEnvironment();
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD_LOCK"), runtime + QStringLiteral("/wxexpress-firebird"));
    EXPECT_TRUE(QFileInfo(runtime + QStringLiteral("/wxexpress-firebird")).isDir());

    qunsetenv("FIREBIRD_LOCK");
    qunsetenv("XDG_RUNTIME_DIR");
    TDatabaseFile::PrepareFirebirdEnvironment();
    const QString lock = qEnvironmentVariable("FIREBIRD_LOCK");
    // With no runtime folder the lock folder goes below the temporary one. Just the start of the
    // path is checked, so its name there is not fixed by this test.
    EXPECT_TRUE(lock.startsWith(temp + QLatin1Char('/'))) << lock.toStdString();
    EXPECT_TRUE(QFileInfo(lock).isDir()) << lock.toStdString();
}

// --- running scripts

class SchemaScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.IsReady()) << m_temp.ErrorText().toStdString();
        m_db = m_temp.Open(QStringLiteral("schema-script"));
        ASSERT_TRUE(m_db.isOpen()) << m_db.lastError().text().toStdString();
        // The domain names start with an underscore, which Firebird accepts in a name only when it
        // is quoted. They come from the template, so the table can use them at once.
        ASSERT_TRUE(TFdConnectionUtils::ExecSqlStatement(
            m_db, QStringLiteral("create table T_SCRIPT_LOG (N \"_INTEGER\", S \"_VARCHAR_50\")")));
    }
    // Qt cannot cleanly remove a connection while a QSqlDatabase copy still refers to it, so the
    // handle is dropped before m_temp is destroyed.
    void TearDown() override { m_db = {}; }

    // Sorted by N, because without an order the engine may return the rows in another sequence.
    Rows logRows() { return selectRows(m_db, QStringLiteral("select N, S from T_SCRIPT_LOG order by N")); }

    TTempDatabase m_temp;
    QSqlDatabase m_db;
};

// Pins down the splitting and clean-up rules by their effect: each script runs against an empty
// log table, and the rows that arrive show which statements were run and with what text.
TEST_F(SchemaScript, RunsTheStatementsThatSurviveTheScriptRules)
{
    struct Case
    {
        const char* name;
        QString script;
        QString separator;
        Rows expected;
    };
    const Rows ab = {"1|a", "2|b"};
    const std::vector<Case> cases = {
        {"statements ending with ;",
         "insert into T_SCRIPT_LOG values (1, 'a');\r\ninsert into T_SCRIPT_LOG values (2, 'b');\r\n", "---", ab},
        {"statements between runs of --- lines and empty lines",
         "\r\ninsert into T_SCRIPT_LOG values (1, 'a')\r\n---\r\n---\r\n\r\n---\r\n"
         "insert into T_SCRIPT_LOG values (2, 'b')\r\n---\r\n",
         "---", ab},
        {"; as the separator", "insert into T_SCRIPT_LOG values (1, 'a');insert into T_SCRIPT_LOG values (2, 'b')", ";",
         ab},
        {"no separator", "insert into T_SCRIPT_LOG values (1, 'a');\ninsert into T_SCRIPT_LOG values (2, 'b');", "",
         ab},
        {"a statement over several lines",
         "insert into T_SCRIPT_LOG\r\n    (N, S)\r\n    values (4, 'd')\r\n---\r\n",
         "---",
         {"4|d"}},
        {"lines starting with // are not run",
         "// insert into T_SCRIPT_LOG values (9, 'x');\r\n"
         "insert into T_SCRIPT_LOG values (1, 'a'); // the only one\r\n"
         "//insert into T_SCRIPT_LOG values (8, 'y')\r\n---\r\n",
         "---",
         {"1|a"}},
        {"// inside quoted text cuts the line as well",
         "insert into T_SCRIPT_LOG values (1, 'a');\r\ninsert into T_SCRIPT_LOG values (3, 'http://x');\r\n",
         "---",
         {"1|a"}},
        {"? is removed, also inside quoted text", "insert into T_SCRIPT_LOG values (1, 'why?')", "---", {"1|why"}},
        {"a failing statement does not stop the next",
         "insert into T_NO_SUCH_TABLE values (1);\r\ninsert into T_SCRIPT_LOG values (2, 'b');",
         "---",
         {"2|b"}},
        {"a separator of another kind",
         "insert into T_SCRIPT_LOG values (1, 'a') GO insert into T_SCRIPT_LOG "
         "values (2, 'b') GO",
         " GO", ab},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of the case before would otherwise be counted in this one.
        ASSERT_TRUE(TFdConnectionUtils::ExecSqlStatement(m_db, QStringLiteral("delete from T_SCRIPT_LOG")));
        // The result is true even for the case with a failing statement, so it does not tell
        // whether the statements worked; the rows do.
        EXPECT_TRUE(TFdConnectionUtils::ExecSqlScript(m_db, c.script, c.separator));
        EXPECT_EQ(logRows(), c.expected);
    }
}

TEST_F(SchemaScript, SemicolonsAndSeparatorLinesGiveTheSameStatements)
{
    const QString withSemicolons = QStringLiteral("create table T_A (ID \"_INTEGER\");\r\n"
                                                  "insert into T_A values (1);\r\n");
    const QString withSeparators = QStringLiteral("create table T_A (ID \"_INTEGER\")\r\n---\r\n---\r\n---\r\n"
                                                  "\r\ninsert into T_A values (1)\r\n---\r\n");
    // The closing ; is not part of a statement, and the blank rest after the last one gives no
    // entry.
    const QStringList statements = TFdConnectionUtils::SplitSqlScript(withSemicolons, QStringLiteral("---"));
    EXPECT_EQ(statements, QStringList({QStringLiteral("create table T_A (ID \"_INTEGER\")"),
                                       QStringLiteral("insert into T_A values (1)")}));
    // Three separator lines in a row and an empty line add no empty statements, so the list equals
    // the one from the other style.
    EXPECT_EQ(TFdConnectionUtils::SplitSqlScript(withSeparators, QStringLiteral("---")), statements);
}

TEST_F(SchemaScript, LaterStatementsSeeTablesMadeEarlierInTheScript)
{
    // Firebird lets a new table be used once the statement creating it is committed, so running
    // this script in one uncommitted transaction would fail at the later statements.
    const QString script = QStringLiteral("create table T_MADE (ID \"_INTEGER\" NOT NULL, NAME \"_VARCHAR_20\")\r\n"
                                          "---\r\n"
                                          "alter table T_MADE add constraint PK_T_MADE primary key (ID)\r\n"
                                          "---\r\n"
                                          "insert into T_MADE values (1, 'one')\r\n"
                                          "---\r\n"
                                          "insert into T_MADE values (1, 'same key')\r\n");
    // The last insert repeats key 1 and is refused by the primary key. The script still returns
    // true and the first row stays, which also proves that the constraint was added.
    EXPECT_TRUE(TFdConnectionUtils::ExecSqlScript(m_db, script, QStringLiteral("---")));
    EXPECT_EQ(selectRows(m_db, QStringLiteral("select ID, NAME from T_MADE")), Rows({"1|one"}));

    // Committed: another connection sees it all.
    QSqlDatabase other = m_temp.Open(QStringLiteral("schema-script-other"));
    ASSERT_TRUE(other.isOpen()) << other.lastError().text().toStdString();
    EXPECT_EQ(selectRows(other, QStringLiteral("select ID, NAME from T_MADE")), Rows({"1|one"}));
}

TEST_F(SchemaScript, FinishesATransactionTheCallerBegan)
{
    // The caller's transaction is open when the script starts. Callers must expect it to be
    // finished afterwards and cannot use it to undo the script.
    ASSERT_TRUE(m_db.transaction());
    EXPECT_TRUE(TFdConnectionUtils::ExecSqlScript(m_db, QStringLiteral("insert into T_SCRIPT_LOG values (5, 'e')"),
                                                  QStringLiteral("---")));
    // rollback() fails when no transaction is open, so false is the wanted answer here.
    EXPECT_FALSE(m_db.rollback()) << "the script left the transaction open";
    // The row outlived the rollback attempt, so the script committed it instead of discarding it.
    EXPECT_EQ(logRows(), Rows({"5|e"}));
}

// --- which tables and columns exist

class SchemaTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.IsReady()) << m_temp.ErrorText().toStdString();
        m_db = m_temp.Open(QStringLiteral("schema-tables"));
        ASSERT_TRUE(m_db.isOpen()) << m_db.lastError().text().toStdString();
        // The names are unquoted, so the engine stores them as T_MIXED_CASE, V_MIXED, SOME_FIELD
        // and OTHER. The result is not checked here; a failed statement shows up in the tests that
        // look for these names.
        TFdConnectionUtils::ExecSqlScript(m_db,
                                          QStringLiteral("create table t_Mixed_Case (Some_Field \"_INTEGER\","
                                                         " Other \"_VARCHAR_10\");\r\n"
                                                         "create view v_Mixed as select Some_Field from t_Mixed_Case;"),
                                          QStringLiteral("---"));
    }
    void TearDown() override { m_db = {}; }

    TTempDatabase m_temp;
    QSqlDatabase m_db;
};

TEST_F(SchemaTables, ListsUserTablesAndColumnsInUpperCase)
{
    QStringList tables;
    EXPECT_TRUE(TFdConnectionUtils::ListTableNames(m_db, tables));
    // Views are listed together with tables.
    EXPECT_EQ(tables, QStringList({QStringLiteral("T_MIXED_CASE"), QStringLiteral("V_MIXED")}));

    QStringList fields;
    EXPECT_TRUE(TFdConnectionUtils::ListTableFields(m_db, QStringLiteral("t_mixed_case"), fields));
    // Columns come in the order of their declaration; sorted by name, OTHER would stand first.
    EXPECT_EQ(fields, QStringList({QStringLiteral("SOME_FIELD"), QStringLiteral("OTHER")}));

    // The name is a value, never part of the statement.
    EXPECT_FALSE(TFdConnectionUtils::ListTableFields(m_db, QStringLiteral("x' or 'a' = 'a"), fields));
    // The list still held two names from the call before, so a lookup that finds nothing must
    // empty it.
    EXPECT_TRUE(fields.isEmpty());
}

TEST_F(SchemaTables, FindsTablesAndColumnsWhateverTheLetterCase)
{
    struct TableCase
    {
        const char* names;
        bool exists;
    };
    // Names match as a whole: T_MIXED is the beginning of a real name and still does not exist.
    // System tables such as RDB$RELATIONS count as absent, and so does an empty name.
    const std::vector<TableCase> tableCases = {
        {"t_Mixed_Case", true},
        {"T_MIXED_CASE", true},
        {"t_mixed_case", true},
        {"V_mixed", true},
        {"T_MIXED", false},
        {"RDB$RELATIONS", false},
        {"", false},
    };
    for (const TableCase& c : tableCases) {
        SCOPED_TRACE(c.names);
        EXPECT_EQ(TFdConnectionUtils::IsExistTable(m_db, QString::fromUtf8(c.names)), c.exists);
        // The two functions must give opposite answers for every case, the empty name included.
        EXPECT_EQ(TFdConnectionUtils::IsMissingTable(m_db, QString::fromUtf8(c.names)), !c.exists);
    }

    // Commas and bars both divide a list, and blanks and empty items are skipped: " t_mixed_case
    // ,, | " holds one name. One absent name makes the whole list false. An empty list is true
    // because nothing in it is missing, unlike the empty single name above.
    const std::vector<TableCase> listCases = {
        {"t_mixed_case, v_mixed", true},
        {"t_mixed_case|V_MIXED", true},
        {" t_mixed_case ,, | ", true},
        {"t_mixed_case, t_none", false},
        {"t_none", false},
        {"", true},
    };
    for (const TableCase& c : listCases) {
        SCOPED_TRACE(c.names);
        EXPECT_EQ(TFdConnectionUtils::IsExistTables(m_db, QString::fromUtf8(c.names)), c.exists);
    }

    struct FieldCase
    {
        const char* table;
        const char* field;
        bool exists;
    };
    // Columns of a view are found like those of a table. In a table that does not exist the column
    // counts as missing, which lets a schema step react to both situations.
    const std::vector<FieldCase> fieldCases = {
        {"t_mixed_case", "some_field", true}, {"T_MIXED_CASE", "Other", true}, {"v_mixed", "SOME_FIELD", true},
        {"t_mixed_case", "none", false},      {"t_none", "some_field", false},
    };
    for (const FieldCase& c : fieldCases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        EXPECT_EQ(TFdConnectionUtils::IsExistField(m_db, QString::fromUtf8(c.table), QString::fromUtf8(c.field)),
                  c.exists);
        EXPECT_EQ(TFdConnectionUtils::IsMissingField(m_db, QString::fromUtf8(c.table), QString::fromUtf8(c.field)),
                  !c.exists);
    }
}

// --- the schema step with the real script resource

TEST(SchemaStep, ScriptResourceIsUtf8WithByteOrderMarkAndCrLf)
{
    const std::optional<QByteArray> bytes = TResources::ReadBytes(QStringLiteral("DB_005_WXEXPRESS_001"));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->startsWith("\xEF\xBB\xBF"));
    // The counts are equal just when every line feed has a carriage return before it.
    EXPECT_EQ(bytes->count('\n'), bytes->count("\r\n"));
    EXPECT_TRUE(bytes->contains("\r\n---\r\n"));

    const QString text = TDatabaseUpdateUtils::ReadResText(trackScript);
    // The mark must be gone from the text, or it would become the first character of the first
    // statement.
    EXPECT_FALSE(text.startsWith(QChar(0xFEFF)));
    // The script splits into two statements; adding one to the resource means changing this
    // number.
    EXPECT_EQ(TFdConnectionUtils::SplitSqlScript(text, QStringLiteral("---")).size(), 2);
}

TEST(SchemaStep, CreatesTheTrackTableOnceWithItsKey)
{
    TTempDatabase temp;
    ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
    QSqlDatabase db = temp.Open(QStringLiteral("schema-step"));
    ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();

    // True says that the table was missing and the script was started.
    EXPECT_TRUE(TDatabaseUpdateUtils::IfMissingTable_ExecResSql(db, trackTable, trackScript));
    // The checks below read this table, so the test ends here if it was not created.
    ASSERT_TRUE(TFdConnectionUtils::IsExistTable(db, trackTable));

    // The domain behind a column is in RDB$FIELD_SOURCE, so "TRACKID|_INTEGER|1" reads as name,
    // domain and not-null flag. The table name is bound in upper case because the system tables
    // hold it that way and the comparison respects case.
    EXPECT_EQ(
        selectRows(db,
                   QStringLiteral("select trim(RDB$FIELD_NAME), trim(RDB$FIELD_SOURCE), coalesce(RDB$NULL_FLAG, 0)"
                                  " from RDB$RELATION_FIELDS where RDB$RELATION_NAME = ?"
                                  " order by RDB$FIELD_POSITION"),
                   {QStringLiteral("T_005_WXEXPRESS_TRACK")}),
        Rows({"TRACKID|_INTEGER|1", "COMPANYID|_INTEGER|0", "WAYBILLNO|_VARCHAR_30|0", "RECEIVERADDRESS|_VARCHAR_200|0",
              "FREIGHT|_NUM_15_2|0", "CREATIONDATETIME|_TIMESTAMP|0", "REMARK|_VARCHAR_500|0"}));
    // A key over several columns would return one row per column, so the single row proves that
    // TrackID alone is the key.
    EXPECT_EQ(selectRows(db,
                         QStringLiteral("select trim(c.RDB$CONSTRAINT_NAME), trim(s.RDB$FIELD_NAME)"
                                        " from RDB$RELATION_CONSTRAINTS c"
                                        " join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME"
                                        " where c.RDB$RELATION_NAME = ? and c.RDB$CONSTRAINT_TYPE = ?"),
                         {QStringLiteral("T_005_WXEXPRESS_TRACK"), QStringLiteral("PRIMARY KEY")}),
              Rows({"PK_T_005_WXEXPRESS_TRACK|TRACKID"}));

    // This row acts as a marker: it would be lost if a second run made the table anew.
    QSqlQuery insert(db);
    ASSERT_TRUE(insert.prepare(QStringLiteral("insert into t_005_WxExpress_Track (TrackID, WayBillNo) values (?, ?)")));
    insert.addBindValue(1);
    insert.addBindValue(QStringLiteral("SF100"));
    ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();

    // The second start finds the table and runs nothing: the row stays.
    EXPECT_FALSE(
        TDatabaseUpdateUtils::IfMissingTable_ExecResSql(db, QStringLiteral("T_005_WXEXPRESS_TRACK"), trackScript));
    EXPECT_EQ(selectRows(db, QStringLiteral("select TrackID, WayBillNo from t_005_WxExpress_Track")),
              Rows({"1|SF100"}));
}

TEST(SchemaStep, TellsWhetherAScriptWasRun)
{
    TTempDatabase temp;
    ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
    QSqlDatabase db = temp.Open(QStringLiteral("schema-step-ran"));
    ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();

    // A script that cannot be found is reported by ExecResSql itself, unlike in the next call,
    // where the result tells that the table was missing and a script was tried.
    EXPECT_FALSE(TDatabaseUpdateUtils::ExecResSql(db, QStringLiteral("db_005_NoSuchScript")));
    EXPECT_TRUE(TDatabaseUpdateUtils::IfMissingTable_ExecResSql(db, QStringLiteral("T_OTHER"),
                                                                QStringLiteral("db_005_NoSuchScript")))
        << "it tried";
    // So a caller that needs the table has to look for it afterwards and not rely on the true
    // above.
    EXPECT_FALSE(TFdConnectionUtils::IsExistTable(db, QStringLiteral("T_OTHER")));

    // A missing column of a missing table runs the script, which makes the table.
    EXPECT_TRUE(TDatabaseUpdateUtils::IfMissingField_ExecResSql(db, trackTable, QStringLiteral("Remark"), trackScript));
    // The script has now made the table with this column, so asking again for "remark" in lower
    // case runs nothing.
    EXPECT_TRUE(TFdConnectionUtils::IsExistField(db, trackTable, QStringLiteral("Remark")));
    EXPECT_FALSE(
        TDatabaseUpdateUtils::IfMissingField_ExecResSql(db, trackTable, QStringLiteral("remark"), trackScript));
    // A column the script does not add: the script runs again and fails
    // quietly on the existing table.
    EXPECT_TRUE(TDatabaseUpdateUtils::IfMissingField_ExecResSql(db, trackTable, QStringLiteral("Weight"), trackScript));
    // Running a known script a second time gives true although the table exists: failures of
    // single statements are not passed on.
    EXPECT_TRUE(TDatabaseUpdateUtils::ExecResSql(db, QStringLiteral("DB_005_WXEXPRESS_001")));

    // Nothing runs without an open connection.
    EXPECT_FALSE(TDatabaseUpdateUtils::ExecResSql(QSqlDatabase(), trackScript));
    // A default-constructed QSqlDatabase is invalid. The table cannot be seen through it, yet that
    // must not count as missing.
    EXPECT_FALSE(TDatabaseUpdateUtils::IfMissingTable_ExecResSql(QSqlDatabase(), trackTable, trackScript));
}

TEST(SchemaStep, DatabaseInAFolderWithChineseNameWorks)
{
    // Two nested folders with a space and Chinese characters, to show that the path survives on
    // its way through Qt, the driver and the engine.
    TTempDatabase temp(QStringLiteral("微信 快递/数据"));
    ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
    ASSERT_TRUE(QFileInfo::exists(temp.FdbPath()));
    const QString receiver = QStringLiteral("张三 北京市海淀区 13800000000");
    {
        // The scope ends the query and the handle before Close() is called for the connection they
        // use.
        QSqlDatabase db = temp.Open(QStringLiteral("schema-chinese"));
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        EXPECT_TRUE(TDatabaseUpdateUtils::IfMissingTable_ExecResSql(db, trackTable, trackScript));
        QSqlQuery insert(db);
        ASSERT_TRUE(insert.prepare(
            QStringLiteral("insert into t_005_WxExpress_Track (TrackID, ReceiverAddress) values (?, ?)")));
        insert.addBindValue(1);
        insert.addBindValue(receiver);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
    temp.Close(QStringLiteral("schema-chinese"));

    // Reading through a new connection shows what was committed to the file and not merely what
    // the first connection remembered.
    QSqlDatabase again = temp.Open(QStringLiteral("schema-chinese-again"));
    ASSERT_TRUE(again.isOpen()) << again.lastError().text().toStdString();
    EXPECT_EQ(selectRows(again, QStringLiteral("select ReceiverAddress from t_005_WxExpress_Track")),
              Rows({receiver.toStdString()}));
}
