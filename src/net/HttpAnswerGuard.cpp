#include "HttpAnswerGuard.h"

#include <QNetworkReply>
#include <QTimer>

#include <algorithm>

const QStringList THttpAnswerGuard::TextTypes{QStringLiteral("text/")};
const QStringList THttpAnswerGuard::ImageTypes{QStringLiteral("image/")};

THttpAnswerGuard* THttpAnswerGuard::Watch(QNetworkReply* reply, const TLimits& limits)
{
    return new THttpAnswerGuard(reply, limits);
}

THttpAnswerGuard::THttpAnswerGuard(QNetworkReply* reply, const TLimits& limits)
    : QObject(reply), m_reply(reply), m_limits(limits)
{
    // Qt stops reading from the socket once its buffer holds this much, so
    // even before the check below runs no more than the limit is kept.
    reply->setReadBufferSize(m_limits.streamed ? std::min(m_limits.maxBytes + 1, StreamBufferBytes)
                                               : m_limits.maxBytes + 1);
    if (m_limits.timeoutMs > 0) {
        auto* deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this] { refuse(TRefusal::Late); });
        deadline->start(m_limits.timeoutMs);
        connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    }
    connect(reply, &QNetworkReply::metaDataChanged, this, &THttpAnswerGuard::onHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &THttpAnswerGuard::onBytes);
    connect(reply, &QNetworkReply::downloadProgress, this, &THttpAnswerGuard::onProgress);
}

bool THttpAnswerGuard::TypeAccepted(const QString& contentType, const QStringList& types)
{
    if (types.isEmpty())
        return true;
    // Parameters are cut off: "Text/HTML; charset=utf-8" becomes "text/html", which "text/"
    // accepts. Only this side is lowercased, so the accepted types must be given in lower case.
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type.isEmpty())
        return false;
    return std::any_of(types.cbegin(), types.cend(), [&type](const QString& accepted) {
        return accepted.endsWith(QLatin1Char('/')) ? type.startsWith(accepted) && type.size() > accepted.size()
                                                   : type == accepted;
    });
}

void THttpAnswerGuard::onHeaders()
{
    if (m_refusal != TRefusal::None)
        return;
    // Only the answer that would be read is judged by its kind: a redirect
    // or an error page is no page and carries whatever the server likes.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200 &&
        !TypeAccepted(m_reply->header(QNetworkRequest::ContentTypeHeader).toString(), m_limits.types)) {
        refuse(TRefusal::NotOfItsKind);
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Without an announced length the limit rests on onBytes(); a length equal to maxBytes passes.
    if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
        refuse(TRefusal::TooLarge);
}

void THttpAnswerGuard::onBytes()
{
    // The read buffer admits one byte over the limit, so this can fire: with 65536 allowed, at
    // 65537 waiting bytes.
    if (m_refusal == TRefusal::None && m_reply->bytesAvailable() > m_limits.maxBytes)
        refuse(TRefusal::TooLarge);
}

void THttpAnswerGuard::onProgress(qint64 received)
{
    // What a reader took as it came is no longer available, but it came.
    if (m_refusal == TRefusal::None && received > m_limits.maxBytes)
        refuse(TRefusal::TooLarge);
}

void THttpAnswerGuard::refuse(TRefusal refusal)
{
    if (m_refusal != TRefusal::None)
        return;
    // The last bytes may come with the end of the answer: a reply already
    // finished is refused all the same (its reader asks Refusal()), only
    // there is nothing left to abort.
    m_refusal = refusal;
    if (!m_reply->isFinished())
        m_reply->abort();
}

QString THttpAnswerGuard::RefusalText() const
{
    switch (m_refusal) {
    case TRefusal::None:
        return {};
    case TRefusal::Late:
        return QStringLiteral("超时：%1 毫秒内没有完成").arg(m_limits.timeoutMs);
    case TRefusal::TooLarge:
        if (m_limits.maxBytes >= 1024 * 1024)
            return QStringLiteral("回答超过 %1 MB，已中止").arg(m_limits.maxBytes / (1024 * 1024));
        return QStringLiteral("回答超过 %1 KB，已中止").arg(m_limits.maxBytes / 1024);
    case TRefusal::NotOfItsKind:
        return QStringLiteral("回答的内容类型不对：%1")
            .arg(m_reply->header(QNetworkRequest::ContentTypeHeader).toString());
    }
    return {};
}
