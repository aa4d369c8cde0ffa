#include "005WxExpressTrackSchema.h"

#include "core/DatabaseLocation.h"
#include "data/DatabaseUpdateUtils.h"
#include "data/FdConnectionUtils.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackBin.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <QSet>

#include <iterator>
#include <optional>

namespace {

// The names of the catalogue's relations, indexes, sequences and triggers,
// read by one statement while a complete schema is looked at: each object
// looked up alone is a statement of its own, some forty at every start.
class CatalogueNames
{
public:
    bool Read(QSqlDatabase db)
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(
                QStringLiteral("select 'RDB$RELATIONS', trim(RDB$RELATION_NAME) from RDB$RELATIONS"
                               " union all select 'RDB$INDICES', trim(RDB$INDEX_NAME) from RDB$INDICES"
                               " union all select 'RDB$GENERATORS', trim(RDB$GENERATOR_NAME) from RDB$GENERATORS"
                               " union all select 'RDB$TRIGGERS', trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS")))
            return false;
        while (query.next())
            m_names.insert(key(query.value(0).toString().trimmed(), query.value(1).toString()));
        return true;
    }

    // Whether the system table holds the name; none for a table not read.
    std::optional<bool> Has(const QString& systemTable, const QString& name) const
    {
        static const QSet<QString> read{QStringLiteral("RDB$RELATIONS"), QStringLiteral("RDB$INDICES"),
                                        QStringLiteral("RDB$GENERATORS"), QStringLiteral("RDB$TRIGGERS")};
        if (!read.contains(systemTable))
            return std::nullopt;
        return m_names.contains(key(systemTable, name));
    }

private:
    static QString key(const QString& systemTable, const QString& name)
    {
        return systemTable + QLatin1Char('\t') + name;
    }
    QSet<QString> m_names;
};

// The names read for the look in progress on this thread, if any.
thread_local const CatalogueNames* t_catalogue = nullptr;

std::optional<bool> inCatalogue(const char* systemTable, const QString& name)
{
    return t_catalogue ? t_catalogue->Has(QString::fromLatin1(systemTable), name) : std::nullopt;
}

struct Column
{
    const char* name;
    const char* type;
    bool addedLater = false; // not in the creation script
};

// As in the table's creation script (db_005_WxExpress_001), and after them
// the columns added since.
constexpr Column kColumns[] = {
    {"TRACKID", "\"_INTEGER\" NOT NULL"},
    {"COMPANYID", "\"_INTEGER\""},
    {"WAYBILLNO", "\"_VARCHAR_30\""},
    {"RECEIVERADDRESS", "\"_VARCHAR_200\""},
    {"FREIGHT", "\"_NUM_15_2\""},
    {"CREATIONDATETIME", "\"_TIMESTAMP\""},
    {"REMARK", "\"_VARCHAR_500\""},
    // The key a sending got when it was kept in the program folder (see
    // T005WxExpressPendingTracks); empty for every other row.
    {"KEPTKEY", "VARCHAR(36) CHARACTER SET ASCII", true},
};

const QString kPrimaryKey = QStringLiteral("PK_T_005_WXEXPRESS_TRACK");

struct Index
{
    const char* name;
    const char* definition;
};

// The indexes the list, the fill-in dialog and the key of a new row read
// through; without them each of those reads the whole table:
// - max(TrackID) for the next key and the last page of a list sorted by
//   TrackID read it from its end, which only a descending index gives;
// - the count and pages of a period select by CreationDateTime;
// - the courier's last number is the highest TrackID of one CompanyID.
constexpr Index kIndexes[] = {
    {"IX_005_TRACK_TRACKID_DESC", "DESCENDING INDEX %1 ON %2 (TrackID)"},
    {"IX_005_TRACK_CREATIONDATETIME", "INDEX %1 ON %2 (CreationDateTime)"},
    {"IX_005_TRACK_COMPANY_TRACKID", "DESCENDING INDEX %1 ON %2 (CompanyID, TrackID)"},
    // The fill-in dialog looks up whether a scanned number was sent before.
    {"IX_005_TRACK_WAYBILLNO", "INDEX %1 ON %2 (WayBillNo)"},
    // A kept sending is stored once: a write-back cut short after its commit
    // finds the rows it stored by their keys (rows without one do not count).
    {"IX_005_TRACK_KEPTKEY", "UNIQUE INDEX %1 ON %2 (KeptKey)"},
};

// The search keys of the tracks (see T005WxExpressTrackKeys): their table,
// its indexes (one per key column, and the TrackID that the list's pages
// are read along and that keys a track once), the marks of the keying and
// the trigger that takes a deleted track's keys with it, whoever deletes it.
using KeyObject = T005WxExpressTrackSchema::Object;

// clang-format off
#define KEY_INDEX(n) {"IX_005_SEARCHKEY_K" #n, "RDB$INDICES", "RDB$INDEX_NAME", \
                      "CREATE INDEX IX_005_SEARCHKEY_K" #n " ON T_005_WxExpress_SearchKey (K" #n ")"}

constexpr KeyObject kKeyObjects[] = {
    {"T_005_WXEXPRESS_SEARCHKEY", "RDB$RELATIONS", "RDB$RELATION_NAME",
     "CREATE TABLE T_005_WxExpress_SearchKey (TrackID INTEGER NOT NULL, "
     "K1 INTEGER, K2 INTEGER, K3 INTEGER, K4 INTEGER, K5 INTEGER, K6 INTEGER, K7 INTEGER, K8 INTEGER, "
     "K9 INTEGER, K10 INTEGER, K11 INTEGER, K12 INTEGER, K13 INTEGER, K14 INTEGER, K15 INTEGER, K16 INTEGER)"},
    {"IX_005_SEARCHKEY_TRACKID", "RDB$INDICES", "RDB$INDEX_NAME",
     "CREATE UNIQUE DESCENDING INDEX IX_005_SEARCHKEY_TRACKID ON T_005_WxExpress_SearchKey (TrackID)"},
    KEY_INDEX(1), KEY_INDEX(2), KEY_INDEX(3), KEY_INDEX(4), KEY_INDEX(5), KEY_INDEX(6),
    KEY_INDEX(7), KEY_INDEX(8), KEY_INDEX(9), KEY_INDEX(10), KEY_INDEX(11), KEY_INDEX(12),
    KEY_INDEX(13), KEY_INDEX(14), KEY_INDEX(15), KEY_INDEX(16),
    {"G_005_SEARCHKEY_V3_UPTO", "RDB$GENERATORS", "RDB$GENERATOR_NAME", "CREATE SEQUENCE G_005_SEARCHKEY_V3_UPTO"},
    {"G_005_SEARCHKEY_V3_DOWNTO", "RDB$GENERATORS", "RDB$GENERATOR_NAME", "CREATE SEQUENCE G_005_SEARCHKEY_V3_DOWNTO"},
    {"TR_005_TRACK_DELETE_SEARCHKEY", "RDB$TRIGGERS", "RDB$TRIGGER_NAME",
     "CREATE TRIGGER TR_005_TRACK_DELETE_SEARCHKEY FOR t_005_WxExpress_Track AFTER DELETE POSITION 0 AS BEGIN "
     "DELETE FROM T_005_WxExpress_SearchKey WHERE TrackID = OLD.TrackID; END"},
    // The receivers waiting to be sent (T005ReceiverQueue) and their order.
    {"T_005_WXEXPRESS_RECEIVERQUEUE", "RDB$RELATIONS", "RDB$RELATION_NAME",
     "CREATE TABLE T_005_WxExpress_ReceiverQueue (QueueID INTEGER NOT NULL PRIMARY KEY, "
     "ReceiverAddress \"_VARCHAR_200\", Remark \"_VARCHAR_500\", AddedAt \"_TIMESTAMP\")"},
    {"G_005_RECEIVERQUEUE_ID", "RDB$GENERATORS", "RDB$GENERATOR_NAME", "CREATE SEQUENCE G_005_RECEIVERQUEUE_ID"},
};
#undef KEY_INDEX
// clang-format on
static_assert(std::size(kKeyObjects) == 1 + 1 + T005WxExpressTrackKeys::KeyColumns + 2 + 1 + 2);

// The search keys of older versions, a row per key: dropped once the keys
// above exist (their trigger first, it names their table). The engine
// frees their pages for the new rows; the file keeps its size. Only in the
// program's own file: desks that share a server are upgraded one by one, and
// an older desk still stores its sendings' keys there.
constexpr KeyObject kOldKeyObjects[] = {
    {"TR_005_TRACK_DELETE_KEYS", "RDB$TRIGGERS", "RDB$TRIGGER_NAME", "DROP TRIGGER TR_005_TRACK_DELETE_KEYS"},
    {"T_005_WXEXPRESS_TRACKKEY", "RDB$RELATIONS", "RDB$RELATION_NAME", "DROP TABLE T_005_WxExpress_TrackKey"},
    {"G_005_TRACKKEY_V2_UPTO", "RDB$GENERATORS", "RDB$GENERATOR_NAME", "DROP SEQUENCE G_005_TRACKKEY_V2_UPTO"},
    {"G_005_TRACKKEY_UPTO", "RDB$GENERATORS", "RDB$GENERATOR_NAME", "DROP SEQUENCE G_005_TRACKKEY_UPTO"},
};

// The tables later versions added beside the track table, with their
// columns as the definitions above and the recycle bin's make them.
struct LaterTable
{
    QString name;
    QString caption;
    QStringList columns;
};

QList<LaterTable> laterTables()
{
    return {
        {QStringLiteral("T_005_WxExpress_TrackKey"),
         QStringLiteral("搜索关键字表"),
         {QStringLiteral("KeyHash"), QStringLiteral("TrackID")}},
        {QStringLiteral("T_005_WxExpress_ReceiverQueue"),
         QStringLiteral("待寄收件人表"),
         {QStringLiteral("QueueID"), QStringLiteral("ReceiverAddress"), QStringLiteral("Remark"),
          QStringLiteral("AddedAt")}},
        {T005WxExpressTrackBin::TableName(), QStringLiteral("回收站表"), T005WxExpressTrackBin::ColumnNames()},
    };
}

QString table()
{
    return T005WxExpressTrack::TableName();
}

// The columns of the list the table lacks, upper case as the engine names
// them.
QStringList missingColumns(QSqlDatabase db, const QString& tableName, const QStringList& columns)
{
    QStringList present;
    TFdConnectionUtils::ListTableFields(db, tableName, present);
    QStringList missing;
    for (const QString& column : columns) {
        if (!present.contains(column, Qt::CaseInsensitive))
            missing << column.toUpper();
    }
    return missing;
}

QString allColumns()
{
    QStringList names;
    for (const Column& column : kColumns)
        names << QString::fromLatin1(column.name);
    return names.join(QStringLiteral(", "));
}

bool run(QSqlDatabase db, const QString& sql, QString* error)
{
    return T005WxExpressTrackSchema::RunStep(db, sql, error);
}

// Adds the columns the table lacks; true when it added one.
bool addMissingColumns(QSqlDatabase db, QString* error)
{
    QStringList present;
    TFdConnectionUtils::ListTableFields(db, table(), present);
    bool added = false;
    for (const Column& column : kColumns) {
        const QString name = QString::fromLatin1(column.name);
        if (present.contains(name, Qt::CaseInsensitive))
            continue;
        run(db, QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table(), name, QString::fromLatin1(column.type)), error);
        added = true;
    }
    return added;
}

bool columnsReadable(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    return query.exec(QStringLiteral("select first 0 %1 from %2").arg(allColumns(), table()));
}

bool hasPrimaryKey(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select count(*) from RDB$RELATION_CONSTRAINTS"
                                 " where RDB$RELATION_NAME = ? and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
    query.addBindValue(table().toUpper());
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

// A table that cannot be read holds nothing the program could have stored.
bool holdsNoRows(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select count(*) from %1").arg(table())))
        return true;
    return query.next() && query.value(0).toLongLong() == 0;
}

bool hasIndex(QSqlDatabase db, const QString& name)
{
    if (const auto known = inCatalogue("RDB$INDICES", name))
        return *known;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = ?"));
    query.addBindValue(name);
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

bool hasAllIndexes(QSqlDatabase db)
{
    for (const Index& index : kIndexes) {
        if (!hasIndex(db, QString::fromLatin1(index.name)))
            return false;
    }
    return true;
}

bool onServer(const QSqlDatabase& db)
{
    return TDatabaseLocation::ParseServer(db.databaseName()).has_value();
}

bool hasAllKeyObjects(QSqlDatabase db)
{
    for (const KeyObject& object : kKeyObjects) {
        if (!T005WxExpressTrackSchema::HasObject(db, object))
            return false;
    }
    if (onServer(db))
        return true;
    for (const KeyObject& object : kOldKeyObjects) {
        if (T005WxExpressTrackSchema::HasObject(db, object))
            return false;
    }
    return true;
}

} // namespace

QString T005WxExpressTrackSchema::RestoreProblem(QSqlDatabase db)
{
    if (!TFdConnectionUtils::IsExistTable(db, table()))
        return QStringLiteral("数据库中没有寄件记录表（%1）").arg(table().toUpper());
    QStringList first;
    for (const Column& column : kColumns) {
        if (!column.addedLater)
            first << QString::fromLatin1(column.name);
    }
    const auto lacking = [](const QString& caption, const QString& name, const QStringList& missing) {
        return QStringLiteral("数据库的%1（%2）缺少列 %3，不是本程序的数据库结构")
            .arg(caption, name.toUpper(), missing.join(QStringLiteral("、")));
    };
    if (const QStringList missing = missingColumns(db, table(), first); !missing.isEmpty())
        return lacking(QStringLiteral("寄件记录表"), table(), missing);
    for (const LaterTable& later : laterTables()) {
        if (!TFdConnectionUtils::IsExistTable(db, later.name))
            continue;
        if (const QStringList missing = missingColumns(db, later.name, later.columns); !missing.isEmpty())
            return lacking(later.caption, later.name, missing);
    }
    return {};
}

QStringList T005WxExpressTrackSchema::IndexNames()
{
    QStringList names;
    for (const Index& index : kIndexes)
        names << QString::fromLatin1(index.name);
    return names;
}

bool T005WxExpressTrackSchema::IsComplete(QSqlDatabase db)
{
    const auto tableKnown = inCatalogue("RDB$RELATIONS", table().toUpper());
    return (tableKnown ? *tableKnown : TFdConnectionUtils::IsExistTable(db, table())) && columnsReadable(db) &&
           hasPrimaryKey(db) && hasAllIndexes(db) && hasAllKeyObjects(db) && T005WxExpressTrackBin::IsComplete(db) &&
           T005WxExpressTrackSharing::IsComplete(db);
}

bool T005WxExpressTrackSchema::IsCompleteInOneTransaction(QSqlDatabase db)
{
    if (!db.transaction())
        return false;
    CatalogueNames names;
    if (names.Read(db))
        t_catalogue = &names;
    const bool complete = IsComplete(db);
    t_catalogue = nullptr;
    if (!db.commit())
        db.rollback();
    return complete;
}

bool T005WxExpressTrackSchema::RunStartStepIfComplete(QSqlDatabase db)
{
    return IsCompleteInOneTransaction(db) && T005WxExpressTrackSharing::RaiseSequence(db);
}

bool T005WxExpressTrackSchema::Complete(QSqlDatabase db, QString* error)
{
    // Nearly every start finds everything in place.
    if (RunStartStepIfComplete(db))
        return false;
    bool changed = false;
    if (!TFdConnectionUtils::IsExistTable(db, table())) {
        TDatabaseUpdateUtils::ExecResSql(db, QStringLiteral("db_005_WxExpress_001"));
        changed = true;
    }
    if (!columnsReadable(db)) {
        if (addMissingColumns(db, error))
            changed = true;
        // Registered without a usable format: nothing can be in it, so it is
        // made anew (the script has the first columns only).
        if (!columnsReadable(db) && holdsNoRows(db)) {
            run(db, QStringLiteral("DROP TABLE %1").arg(table()), error);
            TDatabaseUpdateUtils::ExecResSql(db, QStringLiteral("db_005_WxExpress_001"));
            addMissingColumns(db, error);
            changed = true;
        }
    }
    if (!hasPrimaryKey(db)) {
        run(db, QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (TrackID)").arg(table(), kPrimaryKey),
            error);
        changed = true;
    }
    for (const Index& index : kIndexes) {
        const QString name = QString::fromLatin1(index.name);
        if (hasIndex(db, name))
            continue;
        run(db, QStringLiteral("CREATE ") + QString::fromLatin1(index.definition).arg(name, table()), error);
        changed = true;
    }
    for (const KeyObject& object : kKeyObjects) {
        if (HasObject(db, object))
            continue;
        run(db, QString::fromLatin1(object.definition), error);
        changed = true;
    }
    for (const KeyObject& object : kOldKeyObjects) {
        if (onServer(db) || !HasObject(db, object))
            continue;
        run(db, QString::fromLatin1(object.definition), error);
        changed = true;
    }
    if (T005WxExpressTrackBin::Complete(db, error))
        changed = true;
    // The key sequence and the change event of several desks.
    if (T005WxExpressTrackSharing::Complete(db, error))
        changed = true;
    return changed;
}

bool T005WxExpressTrackSchema::HasObject(QSqlDatabase db, const Object& object)
{
    if (const auto known = inCatalogue(object.systemTable, QString::fromLatin1(object.name)))
        return *known;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select count(*) from %1 where %2 = ?")
                      .arg(QString::fromLatin1(object.systemTable), QString::fromLatin1(object.nameColumn)));
    query.addBindValue(QString::fromLatin1(object.name));
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

bool T005WxExpressTrackSchema::RunStep(QSqlDatabase db, const QString& sql, QString* error)
{
    db.transaction();
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        if (error)
            *error = query.lastError().text();
        db.rollback();
        return false;
    }
    query.finish();
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}
