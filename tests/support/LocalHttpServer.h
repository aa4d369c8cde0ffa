#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

// A tiny HTTP/1.0 server on 127.0.0.1 for tests: each path answers with a
// status, optional Location header and body; unknown paths answer 404.
class TLocalHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray location;
        QByteArray contentType = "text/html; charset=utf-8";

        static Answer Page(const QByteArray& body, int status = 200)
        {
            Answer a;
            a.status = status;
            a.body = body;
            return a;
        }
        static Answer Redirect(const QByteArray& location)
        {
            Answer a;
            a.status = 302;
            a.location = location;
            return a;
        }
    };

    TLocalHttpServer();
    bool IsListening() const { return m_server.isListening(); }
    QUrl Url(const QString& path) const;
    void SetAnswer(const QString& path, const Answer& answer) { m_answers.insert(path, answer); }
    // The paths asked for, in order.
    QStringList Requests() const { return m_requests; }

private:
    void onNewConnection();

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QStringList m_requests;
};
