/*
 * Sends one GET and turns its end into a single TResult for the caller's callback. The call sets
 * up the request, the guard and the finished handler, then returns. The handler later judges the
 * answer in a fixed order: the guard's refusal, the network error, then the status.
 */
#include "xIdHttp.h"

#include "net/HttpAnswerGuard.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

const char* const TxIdHttp::Accept =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, */*";
const char* const TxIdHttp::AcceptLanguage = "zh-cn";
const char* const TxIdHttp::ContentType = "application/x-www-form-urlencoded";
const char* const TxIdHttp::UserAgent = "Mozilla/5.0 (Windows NT 6.2; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                                        "Gecko) Chrome/32.0.1667.0 Safari/537.36";

void TxIdHttp::HttpGet_Async(const QString& address, int timeoutMs, qint64 maxBytes, QObject* context, TDone done)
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
    const THttpAnswerGuard* guard = THttpAnswerGuard::Watch(reply, {timeoutMs, maxBytes, THttpAnswerGuard::TextTypes});

    QPointer<QObject> alive(context);
    // A cleared QPointer looks like a null context, so this flag separates a destroyed context,
    // whose answer is dropped, from none given, whose answer is still delivered.
    const bool hasContext = context != nullptr;
    QObject::connect(reply, &QNetworkReply::finished, manager,
                     [manager, reply, guard, alive, hasContext, done = std::move(done)] {
                         TResult result;
                         result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         // Tested before the network error so that the guard's own reason wins
                         // over the error the reply carries.
                         if (guard->Refusal() != THttpAnswerGuard::TRefusal::None) {
                             result.failed = true;
                             result.text = guard->RefusalText();
                         } else if (reply->error() != QNetworkReply::NoError) {
                             result.failed = true;
                             result.text = reply->errorString();
                         } else if (result.status == 200) {
                             // Another status without an error, such as 204, leaves ok and failed
                             // false and the text empty.
                             result.ok = true;
                             result.text = QString::fromUtf8(reply->readAll());
                         }
                         // Deferred because this runs inside a signal of the reply, which the
                         // manager owns and deletes with itself.
                         manager->deleteLater();
                         if (done && (!hasContext || alive))
                             done(result);
                     });
}
