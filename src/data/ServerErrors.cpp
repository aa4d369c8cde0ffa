#include "ServerErrors.h"

#include <QRegularExpression>
#include <QStringList>

bool TServerErrors::MeansServerIsGone(const QString& errorText)
{
    // Firebird's own words (the client formats them from its message file,
    // in English), then the system's (the client appends "errno = N" and
    // the system's text).
    static const char* const kMarks[] = {
        "Unable to complete network request",      // isc_network_error
        "Error reading data from the connection",  // isc_net_read_err
        "Error writing data to the connection",    // isc_net_write_err
        "Failed to establish a connection",        // isc_net_connect_err
        "Connection lost to database",             // isc_lost_db_connection
        "Connection lost to pipe server",          // isc_conn_lost
        "connection shutdown",                     // isc_att_shutdown
        "Engine is shutdown",                      // isc_att_shut_engine
        "Database is shutdown",                    // isc_att_shut_db_down
        "no active connection",                    // isc_bad_db_handle
        "connection rejected by remote interface", // isc_connect_reject
        "Connection refused",
        "Connection reset by peer",
        "Broken pipe",
        "No route to host",
        "Network is unreachable",
        "network error",
    };
    for (const char* mark : kMarks) {
        if (errorText.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool TServerErrors::MeansServerIsGone(const QSqlError& error, const QSqlDatabase& db)
{
    return !db.isOpen() || error.type() == QSqlError::ConnectionError || MeansServerIsGone(error.text());
}

bool TServerErrors::RefusesTheValues(const QSqlError& error)
{
    bool ok = false;
    const int sqlCode = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    switch (sqlCode) {
    case -802: // arithmetic exception, numeric overflow, or string truncation
    case -413: // conversion error
    case -625: // validation error for a column (NOT NULL, check)
    case -303: // incompatible data type
    case -297: // a CHECK constraint
        return true;
    case -104: // also a statement's syntax: only the value's encoding counts
        return error.text().contains(QLatin1String("Malformed string"), Qt::CaseInsensitive);
    default:
        return false;
    }
}

QString TServerErrors::TextOf(const QSqlError& error, const QSqlDatabase& db, const QString& lastConnectionError)
{
    if (!error.text().trimmed().isEmpty())
        return error.text();
    if (db.isOpen())
        return NoReasonText;
    const QString engine = lastConnectionError.trimmed();
    if (engine.isEmpty())
        return NotConnectedText;
    // The connection's report is a block of lines; the reason is one line.
    QStringList lines = engine.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("---")); });
    return NotConnectedText + QStringLiteral("：") + lines.join(QLatin1Char(' '));
}
