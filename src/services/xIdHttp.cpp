#include "xIdHttp.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

const char* const TxIdHttp::Accept =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, */*";
const char* const TxIdHttp::AcceptLanguage = "zh-cn";
const char* const TxIdHttp::ContentType = "application/x-www-form-urlencoded";
const char* const TxIdHttp::UserAgent = "Mozilla/5.0 (Windows NT 6.2; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                                        "Gecko) Chrome/32.0.1667.0 Safari/537.36";

void TxIdHttp::HttpGet_Async(const QString& address, int timeoutMs, QObject* context, TDone done)
{
    // A manager of its own per GET: it goes with the reply, so nothing
    // network-related outlives the application object.
    auto* manager = new QNetworkAccessManager();
    QNetworkRequest request{QUrl(address)};
    request.setRawHeader("Accept", Accept);
    request.setRawHeader("Accept-Language", AcceptLanguage);
    request.setRawHeader("Content-Type", ContentType);
    request.setRawHeader("User-Agent", UserAgent);
    QNetworkReply* reply = manager->get(request);
    reply->setParent(manager);

    // The deadline covers the whole GET: the connection, the wait for the
    // first byte and the body. Qt's transfer time-out alone restarts with
    // every byte, so a server dripping its answer would hold the caller.
    auto timedOut = std::make_shared<bool>(false);
    auto* deadline = new QTimer(manager);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    deadline->start(std::max(timeoutMs, 1));

    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    QObject::connect(reply, &QNetworkReply::finished, manager,
                     [manager, reply, timedOut, guard, hasContext, timeoutMs, done = std::move(done)] {
                         TResult result;
                         result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         if (*timedOut) {
                             result.failed = true;
                             result.text = QStringLiteral("超时：%1 毫秒内没有完成").arg(timeoutMs);
                         } else if (reply->error() != QNetworkReply::NoError) {
                             result.failed = true;
                             result.text = reply->errorString();
                         } else if (result.status == 200) {
                             result.ok = true;
                             result.text = QString::fromUtf8(reply->readAll());
                         }
                         manager->deleteLater();
                         if (done && (!hasContext || guard))
                             done(result);
                     });
}

bool TxIdHttp::HttpGet_GetResponseText(const QString& address, QString& responseText, int timeoutMs)
{
    QEventLoop loop;
    TResult answer;
    bool finished = false;
    HttpGet_Async(address, timeoutMs, &loop, [&](const TResult& result) {
        answer = result;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (answer.ok || answer.failed)
        responseText = answer.text;
    return answer.ok;
}
