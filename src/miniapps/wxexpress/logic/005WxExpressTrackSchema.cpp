#include "005WxExpressTrackSchema.h"

#include "data/DatabaseUpdateUtils.h"
#include "data/FdConnectionUtils.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackBin.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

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
// its indexes, the watermark of the keyed tracks and the trigger that takes
// a deleted track's keys with it, whoever deletes it.
using KeyObject = T005WxExpressTrackSchema::Object;

constexpr KeyObject kKeyObjects[] = {
    {"T_005_WXEXPRESS_TRACKKEY", "RDB$RELATIONS", "RDB$RELATION_NAME",
     "CREATE TABLE T_005_WxExpress_TrackKey (KeyHash BIGINT NOT NULL, TrackID INTEGER NOT NULL)"},
    {"IX_005_TRACKKEY_HASH", "RDB$INDICES", "RDB$INDEX_NAME",
     "CREATE INDEX IX_005_TRACKKEY_HASH ON T_005_WxExpress_TrackKey (KeyHash)"},
    {"IX_005_TRACKKEY_TRACKID", "RDB$INDICES", "RDB$INDEX_NAME",
     "CREATE DESCENDING INDEX IX_005_TRACKKEY_TRACKID ON T_005_WxExpress_TrackKey (TrackID)"},
    {"G_005_TRACKKEY_V2_UPTO", "RDB$GENERATORS", "RDB$GENERATOR_NAME", "CREATE SEQUENCE G_005_TRACKKEY_V2_UPTO"},
    {"TR_005_TRACK_DELETE_KEYS", "RDB$TRIGGERS", "RDB$TRIGGER_NAME",
     "CREATE TRIGGER TR_005_TRACK_DELETE_KEYS FOR t_005_WxExpress_Track AFTER DELETE POSITION 0 AS BEGIN "
     "DELETE FROM T_005_WxExpress_TrackKey WHERE TrackID = OLD.TrackID; END"},
    // The receivers waiting to be sent (T005ReceiverQueue) and their order.
    {"T_005_WXEXPRESS_RECEIVERQUEUE", "RDB$RELATIONS", "RDB$RELATION_NAME",
     "CREATE TABLE T_005_WxExpress_ReceiverQueue (QueueID INTEGER NOT NULL PRIMARY KEY, "
     "ReceiverAddress \"_VARCHAR_200\", Remark \"_VARCHAR_500\", AddedAt \"_TIMESTAMP\")"},
    {"G_005_RECEIVERQUEUE_ID", "RDB$GENERATORS", "RDB$GENERATOR_NAME", "CREATE SEQUENCE G_005_RECEIVERQUEUE_ID"},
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

bool hasAllKeyObjects(QSqlDatabase db)
{
    for (const KeyObject& object : kKeyObjects) {
        if (!T005WxExpressTrackSchema::HasObject(db, object))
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
    return TFdConnectionUtils::IsExistTable(db, table()) && columnsReadable(db) && hasPrimaryKey(db) &&
           hasAllIndexes(db) && hasAllKeyObjects(db) && T005WxExpressTrackBin::IsComplete(db) &&
           T005WxExpressTrackSharing::IsComplete(db);
}

bool T005WxExpressTrackSchema::Complete(QSqlDatabase db, QString* error)
{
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
    if (T005WxExpressTrackBin::Complete(db, error))
        changed = true;
    // The key sequence and the change event of several desks.
    if (T005WxExpressTrackSharing::Complete(db, error))
        changed = true;
    return changed;
}

bool T005WxExpressTrackSchema::HasObject(QSqlDatabase db, const Object& object)
{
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
