#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A tiny HTTP/1.0 server on 127.0.0.1 for tests and for the stand-in of the
// maker's service: each path answers with a status, optional Location header
// and body; a path without an answer is served from the folder (when one is
// set) and answers 404 otherwise. Bodies go out in pieces as the client
// takes them, so the server sees a client that stops reading and closes
// before the end (Deliveries).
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
        // Accept the request and never answer (a service that hangs).
        bool silent = false;
        // When 0 or more: announce the whole body but send only this many
        // bytes of it, then close (a connection cut in the middle).
        qint64 cutAfter = -1;
        // When above 0: send the body this many bytes at a time, one piece
        // every trickleMs (a service dripping its answer).
        int trickleBytes = 0;
        int trickleMs = 0;
        // Without a Content-Length header the body simply runs until the
        // connection closes.
        bool announceLength = true;

        // The same answer with another Content-Type, or without its length.
        Answer WithType(const QByteArray& type) const
        {
            Answer a = *this;
            a.contentType = type;
            return a;
        }
        Answer WithoutLength() const
        {
            Answer a = *this;
            a.announceLength = false;
            return a;
        }

        static Answer Page(const QByteArray& body, int status = 200)
        {
            Answer a;
            a.status = status;
            a.body = body;
            return a;
        }
        static Answer Text(const QByteArray& body)
        {
            Answer a = Page(body);
            a.contentType = "text/plain; charset=utf-8";
            return a;
        }
        static Answer Redirect(const QByteArray& location)
        {
            Answer a;
            a.status = 302;
            a.location = location;
            return a;
        }
        static Answer Trickle(const QByteArray& body, int bytes, int everyMs)
        {
            Answer a = Page(body);
            a.trickleBytes = bytes;
            a.trickleMs = everyMs;
            return a;
        }
        static Answer Silent()
        {
            Answer a;
            a.silent = true;
            return a;
        }
    };

    // Port 0 takes any free port.
    explicit TLocalHttpServer(quint16 port = 0);
    ~TLocalHttpServer() override;
    bool IsListening() const { return m_server.isListening(); }
    quint16 Port() const { return m_server.serverPort(); }
    QUrl Url(const QString& path) const;
    void SetAnswer(const QString& path, const Answer& answer) { m_answers.insert(path, answer); }
    // Paths without an answer of their own are read from files below this
    // folder: the path itself, or the path with ".html" or ".txt" appended.
    void SetFolder(const QString& folder) { m_folder = folder; }
    // The paths asked for, in order.
    QStringList Requests() const { return m_requests; }
    // The request line and headers of each request, in order.
    QList<QByteArray> RequestHeads() const { return m_heads; }

    // What became of each answer, in the order of the requests.
    struct Delivery
    {
        QString target;
        qint64 bodyBytes = 0;
        // Bytes of the body the client's side took.
        qint64 bodyBytesSent = 0;
        // The connection is over.
        bool ended = false;
        // The client closed it before the whole answer was out (for a
        // silent answer: before any).
        bool closedByClient = false;
    };
    QList<Delivery> Deliveries() const { return m_deliveries; }

private:
    void onNewConnection();
    void answer(QTcpSocket* socket, const QByteArray& request);
    Answer answerOf(const QString& path) const;

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QString m_folder;
    QStringList m_requests;
    QList<QByteArray> m_heads;
    QList<Delivery> m_deliveries;
};
