/*
 * Runs SQL scripts held as resources to bring a database's schema up to date. The IfMissing
 * functions ask TFdConnectionUtils whether a table or column is absent, then hand over to
 * ExecResSql, which decodes the text with ReadResText and passes it on statement by separator. The
 * forms without a connection argument only add globalConnection().
 */
#include "DatabaseUpdateUtils.h"

#include "data/AnyDB.h"
#include "data/FdConnectionUtils.h"
#include "settings/Resources.h"

#include <QStringDecoder>

namespace {

const QString scriptSeparator = QStringLiteral("---");

QSqlDatabase globalConnection()
{
    // Without a global object the result is a default QSqlDatabase, which is never open, so the
    // isOpen() tests below turn it into false.
    TAnyDB* anyDB = TAnyDB::Global();
    return anyDB ? anyDB->Connection() : QSqlDatabase();
}

} // namespace

QString TDatabaseUpdateUtils::ReadResText(const QString& resName)
{
    const std::optional<QByteArray> bytes = TResources::ReadBytes(resName);
    if (!bytes || bytes->isEmpty())
        return {};
    // Recognises a byte-order mark, such as FF FE for UTF-16 little endian, and gives no encoding
    // when there is none.
    const auto encoding = QStringConverter::encodingForData(*bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(*bytes);
}

bool TDatabaseUpdateUtils::ExecResSql(QSqlDatabase db, const QString& resName)
{
    const QString script = ReadResText(resName);
    if (script.isEmpty() || !db.isOpen())
        return false;
    return TFdConnectionUtils::ExecSqlScript(db, script, scriptSeparator);
}

bool TDatabaseUpdateUtils::IfMissingTable_ExecResSql(QSqlDatabase db, const QString& tableName, const QString& resName)
{
    if (!db.isOpen() || !TFdConnectionUtils::IsMissingTable(db, tableName))
        return false;
    // The script's own result is not passed on: true tells the caller that the table was absent
    // before this call.
    ExecResSql(db, resName);
    return true;
}

bool TDatabaseUpdateUtils::IfMissingField_ExecResSql(QSqlDatabase db, const QString& tableName,
                                                     const QString& fieldName, const QString& resName)
{
    if (!db.isOpen() || !TFdConnectionUtils::IsMissingField(db, tableName, fieldName))
        return false;
    ExecResSql(db, resName);
    return true;
}

bool TDatabaseUpdateUtils::ExecResSql(const QString& resName)
{
    return ExecResSql(globalConnection(), resName);
}

bool TDatabaseUpdateUtils::IfMissingTable_ExecResSql(const QString& tableName, const QString& resName)
{
    return IfMissingTable_ExecResSql(globalConnection(), tableName, resName);
}

bool TDatabaseUpdateUtils::IfMissingField_ExecResSql(const QString& tableName, const QString& fieldName,
                                                     const QString& resName)
{
    return IfMissingField_ExecResSql(globalConnection(), tableName, fieldName, resName);
}
