/*
 * Checks that the track table exists, that its columns can be read and that it has a primary key,
 * and supplies what is missing. IsComplete only asks; Complete goes through the same checks in the
 * same order and repairs after each. The key comes last because it needs the TrackID column.
 * kColumns drives both the readability check and the adding of columns, so an entry there takes
 * part in both.
 */
#include "005WxExpressTrackSchema.h"

#include "data/DatabaseUpdateUtils.h"
#include "data/FdConnectionUtils.h"
#include "miniapps/wxexpress/005WxExpressTrack.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

struct Column
{
    const char* name;
    // Put into the ALTER TABLE text as it stands. The inner quotes belong to the SQL, since a
    // Firebird name that begins with an underscore has to be quoted: FREIGHT gives ADD FREIGHT
    // "_NUM_15_2".
    const char* type;
};

// As in the table's creation script (db_005_WxExpress_001).
constexpr Column kColumns[] = {
    {"TRACKID", "\"_INTEGER\" NOT NULL"},    {"COMPANYID", "\"_INTEGER\""}, {"WAYBILLNO", "\"_VARCHAR_30\""},
    {"RECEIVERADDRESS", "\"_VARCHAR_200\""}, {"FREIGHT", "\"_NUM_15_2\""},  {"CREATIONDATETIME", "\"_TIMESTAMP\""},
    {"REMARK", "\"_VARCHAR_500\""},
};

const QString kPrimaryKey = QStringLiteral("PK_T_005_WXEXPRESS_TRACK");

QString table()
{
    return T005WxExpressTrack::TableName();
}

QString allColumns()
{
    QStringList names;
    for (const Column& column : kColumns)
        names << QString::fromLatin1(column.name);
    return names.join(QStringLiteral(", "));
}

// Writes *error only on failure, so after several steps it holds the text of the last one that
// failed.
bool run(QSqlDatabase db, const QString& sql, QString* error)
{
    // Each step in its own transaction, its commit checked: DDL takes effect
    // at commit.
    db.transaction();
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        if (error)
            *error = query.lastError().text();
        db.rollback();
        return false;
    }
    // Releases the statement before the commit, so that no open query stands in its way.
    query.finish();
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}

bool columnsReadable(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // "first 0" fetches no row, yet the server has to resolve the table and each column name. One
    // missing column makes the statement fail, and the check stays cheap on a large table.
    return query.exec(QStringLiteral("select first 0 %1 from %2").arg(allColumns(), table()));
}

bool hasPrimaryKey(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select count(*) from RDB$RELATION_CONSTRAINTS"
                                 " where RDB$RELATION_NAME = ? and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
    // Firebird keeps unquoted names in upper case in its system tables; the mixed-case name would
    // find nothing.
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

} // namespace

bool T005WxExpressTrackSchema::IsComplete(QSqlDatabase db)
{
    // The order matters: the later checks query the table and are skipped when it does not exist.
    return TFdConnectionUtils::IsExistTable(db, table()) && columnsReadable(db) && hasPrimaryKey(db);
}

bool T005WxExpressTrackSchema::Complete(QSqlDatabase db, QString* error)
{
    // True means that a step was tried, whatever came of it. Whether the table is usable
    // afterwards is for IsComplete to say.
    bool changed = false;
    if (!TFdConnectionUtils::IsExistTable(db, table())) {
        TDatabaseUpdateUtils::ExecResSql(db, QStringLiteral("db_005_WxExpress_001"));
        changed = true;
    }
    if (!columnsReadable(db)) {
        QStringList present;
        TFdConnectionUtils::ListTableFields(db, table(), present);
        for (const Column& column : kColumns) {
            const QString name = QString::fromLatin1(column.name);
            // Compares names only: a column that is present with another type is left as it is. A
            // table that lacks just REMARK gets a single ALTER TABLE.
            if (!present.contains(name, Qt::CaseInsensitive)) {
                run(db, QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table(), name, QString::fromLatin1(column.type)),
                    error);
                changed = true;
            }
        }
        // Registered without a usable format: nothing can be in it, so it is
        // made anew.
        if (!columnsReadable(db) && holdsNoRows(db)) {
            run(db, QStringLiteral("DROP TABLE %1").arg(table()), error);
            TDatabaseUpdateUtils::ExecResSql(db, QStringLiteral("db_005_WxExpress_001"));
            changed = true;
        }
    }
    if (!hasPrimaryKey(db)) {
        run(db, QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (TrackID)").arg(table(), kPrimaryKey),
            error);
        changed = true;
    }
    return changed;
}
