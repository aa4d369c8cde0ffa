#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// What a failed statement or connection says, for the callers that keep a
// sending when the database server cannot be reached and set aside one the
// database will never take: whether the server is gone, whether the values
// themselves were refused, and a reason worth showing when Qt gave none.
class TServerErrors
{
public:
    // The engine's texts of the errors that mean the server cannot be
    // reached: the network's (isc_network_error, isc_net_read_err,
    // isc_net_write_err, isc_net_connect_err, isc_lost_db_connection,
    // isc_conn_lost), the server's shutdown (isc_att_shutdown,
    // isc_shutdown), a connection the client no longer has
    // (isc_bad_db_handle), and the system's socket errors behind them.
    static bool MeansServerIsGone(const QString& errorText);
    // The same for an error of a statement on this connection, and also an
    // error of the connection itself (QSqlError::ConnectionError) or a
    // connection Qt no longer holds open (it refuses the statement without a
    // word).
    static bool MeansServerIsGone(const QSqlError& error, const QSqlDatabase& db);

    // True when the database refused the values a statement carried (a text
    // longer than its column, a number out of range, a value that does not
    // convert, a NOT NULL or check rule): the same values fail again however
    // often they are tried. The engine's SQLCODE tells (-802, -413, -625,
    // -303, -297; -104 only for a malformed string).
    static bool RefusesTheValues(const QSqlError& error);

    // The error's text. Qt gives none for a statement on a closed connection
    // or one its driver refused before the engine saw it: the reason is then
    // said, with the engine's text of the last failed attempt to connect
    // when there was one.
    static QString TextOf(const QSqlError& error, const QSqlDatabase& db, const QString& lastConnectionError = {});

    static inline const QString NotConnectedText = QStringLiteral("与数据库的连接已关闭，语句没有执行");
    static inline const QString NoReasonText = QStringLiteral("数据库驱动拒绝执行该语句，没有给出原因");
};
