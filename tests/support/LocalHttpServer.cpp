/*
 * Answers HTTP requests on the loopback address and records how far each answer got. A new
 * connection is read until its head is complete, then answer() looks up the reply by path and
 * queues the first piece; the socket's progress or a timer brings out the rest. Requests, heads
 * and deliveries get one entry per request together, so an index means the same request in all
 * three. Everything runs on signals, so the thread needs a running event loop.
 */
#include "LocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

QByteArray contentTypeOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("txt") || suffix == QLatin1String("ini"))
        return "text/plain; charset=utf-8";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("css"))
        return "text/css";
    return "text/html; charset=utf-8";
}

} // namespace

TLocalHttpServer::TLocalHttpServer(quint16 port)
{
    m_server.listen(QHostAddress::LocalHost, port);
    connect(&m_server, &QTcpServer::newConnection, this, &TLocalHttpServer::onNewConnection);
}

TLocalHttpServer::~TLocalHttpServer()
{
    // The connections still open go with the listening socket, after the
    // records their ends would write to.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>())
        socket->disconnect(this);
}

QUrl TLocalHttpServer::Url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void TLocalHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Peeking leaves the bytes in the socket, so a head that arrives in two parts is seen
            // whole when the second part comes.
            const QByteArray request = socket->peek(socket->bytesAvailable());
            if (!request.contains("\r\n\r\n"))
                return;
            // Empties the buffer, or the next readyRead would find the same head and answer it
            // again.
            socket->readAll();
            answer(socket, request);
        });
    }
}

TLocalHttpServer::Answer TLocalHttpServer::answerOf(const QString& path) const
{
    const auto it = m_answers.constFind(path);
    if (it != m_answers.constEnd())
        return *it;
    if (!m_folder.isEmpty() && !path.contains(QLatin1String(".."))) {
        // The leading slash is dropped because QDir::filePath returns an absolute path unchanged:
        // "/help" would not land in the folder.
        const QString base = QDir(m_folder).filePath(path.mid(1));
        for (const QString& name : {base, base + QLatin1String(".html"), base + QLatin1String(".txt")}) {
            QFile file(name);
            if (QFileInfo(name).isFile() && file.open(QIODevice::ReadOnly)) {
                Answer a = Answer::Page(file.readAll());
                a.contentType = contentTypeOf(name);
                return a;
            }
        }
    }
    return Answer::Page("not found", 404);
}

void TLocalHttpServer::answer(QTcpSocket* socket, const QByteArray& request)
{
    const QList<QByteArray> parts = request.left(request.indexOf("\r\n")).split(' ');
    const QString target = parts.size() > 1 ? QString::fromUtf8(parts.at(1)) : QString();
    // The query is dropped for the lookup, so "/a?x=1" gets the answer of "/a", while the records
    // keep the whole target.
    const QString path = QUrl(target).path();
    m_requests.append(target);
    m_heads.append(request.left(request.indexOf("\r\n\r\n")));
    const Answer answer = answerOf(path);
    // The callbacks keep the index, not a reference, because the list may move its entries when
    // later requests are added.
    const qsizetype index = m_deliveries.size();
    m_deliveries.append({target, answer.body.size(), 0, false, false});

    QByteArray response = "HTTP/1.0 " + QByteArray::number(answer.status) + " X\r\n";
    response += "Content-Type: " + answer.contentType + "\r\n";
    if (!answer.location.isEmpty())
        response += "Location: " + answer.location + "\r\n";
    if (answer.announceLength)
        response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    const qint64 headBytes = response.size();
    response += answer.cutAfter >= 0 ? answer.body.left(answer.cutAfter) : answer.body;

    struct Sending
    {
        QByteArray bytes;
        qint64 queued = 0;
        qint64 written = 0;
    };
    // Shared by the callbacks below, which run long after this function has returned.
    auto sending = std::make_shared<Sending>();
    if (!answer.silent)
        sending->bytes = response;
    const bool silent = answer.silent;
    // An error and the disconnect may both report the same end; the first one decides.
    auto ended = [this, index, sending, silent] {
        Delivery& d = m_deliveries[index];
        if (d.ended)
            return;
        d.ended = true;
        // Compared with the bytes meant to go out, so an answer shortened by cutAfter and sent in
        // full does not count as closed by the client.
        d.closedByClient = silent || sending->written < sending->bytes.size();
    };
    connect(socket, &QTcpSocket::disconnected, this, ended);
    connect(socket, &QTcpSocket::errorOccurred, this, ended);
    if (silent)
        return;

    const bool trickles = answer.trickleBytes > 0;
    const qint64 piece = trickles ? answer.trickleBytes : 64 * 1024;
    // The head goes out at once; the body piece by piece.
    auto sendMore = [socket, sending, piece, headBytes, trickles] {
        const qint64 total = sending->bytes.size();
        if (sending->queued >= total)
            return;
        // A trickled answer with a 90-byte head, a 12-byte body and 5 bytes a piece is queued up
        // to 90, 95, 100 and then 102, where the connection is closed.
        const qint64 size = sending->queued == 0 && trickles ? headBytes : piece;
        socket->write(sending->bytes.mid(sending->queued, size));
        sending->queued = std::min(total, sending->queued + size);
        // Qt still writes out what is queued before it closes the connection.
        if (sending->queued >= total)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, this,
            [this, socket, index, sending, headBytes, trickles, sendMore](qint64 bytes) {
                sending->written += bytes;
                // The head is written first and does not count; the result stays 0 while only head
                // bytes have gone.
                m_deliveries[index].bodyBytesSent = std::max<qint64>(0, sending->written - headBytes);
                // The next piece waits until the socket has passed on the last one, so a client
                // that stops reading also stops the queue. Trickled pieces follow the timer alone.
                if (!trickles && socket->bytesToWrite() == 0)
                    sendMore();
            });
    if (trickles) {
        // The timer belongs to the socket and goes with it; ticks after the last piece find
        // nothing left to queue.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, sendMore);
        timer->start(answer.trickleMs);
    }
    sendMore();
}
