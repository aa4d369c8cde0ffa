#include "LocalHttpServer.h"

#include <QTcpSocket>

TLocalHttpServer::TLocalHttpServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &TLocalHttpServer::onNewConnection);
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
            const QByteArray request = socket->peek(socket->bytesAvailable());
            if (!request.contains("\r\n\r\n"))
                return;
            socket->readAll();
            const QList<QByteArray> parts = request.left(request.indexOf("\r\n")).split(' ');
            const QString target = parts.size() > 1 ? QString::fromUtf8(parts.at(1)) : QString();
            const QString path = QUrl(target).path();
            m_requests.append(target);
            const auto it = m_answers.constFind(path);
            const Answer answer = it == m_answers.constEnd() ? Answer::Page("not found", 404) : *it;
            QByteArray response = "HTTP/1.0 " + QByteArray::number(answer.status) + " X\r\n";
            response += "Content-Type: " + answer.contentType + "\r\n";
            if (!answer.location.isEmpty())
                response += "Location: " + answer.location + "\r\n";
            response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
            response += answer.body;
            socket->write(response);
            socket->disconnectFromHost();
        });
    }
}
