#pragma once

#include <QString>

#include <functional>

class QObject;
class QUrl;

// One HTTP GET of a text from the maker's service, with the request headers
// the service has always seen and a real time-out: connecting, waiting for
// the answer and reading it together never take longer than the time-out.
class TxIdHttp
{
public:
    // The answer of one GET: ok only for status 200, text the body decoded
    // as UTF-8; for a failure the client's error message (no connection,
    // time-out, an error status), or nothing for another status.
    struct TResult
    {
        bool ok = false;
        // Set when the text holds an error message instead of a body.
        bool failed = false;
        int status = 0;
        QString text;
    };
    using TDone = std::function<void(const TResult&)>;

    // The waiting form: the caller's event loop keeps running (window
    // repaints, timers) while the GET runs, and the call returns within the
    // time-out. True for status 200 with the body in responseText; on an
    // error responseText becomes the error's message; another status leaves
    // it unchanged.
    static bool HttpGet_GetResponseText(const QString& address, QString& responseText, int timeoutMs);

    // The same GET without waiting: done runs once on the calling thread
    // when the answer is in or the time-out has passed, unless context is
    // destroyed first.
    static void HttpGet_Async(const QString& address, int timeoutMs, QObject* context, TDone done);

    // Every caller passes this.
    static constexpr int DefaultTimeoutMs = 5000;

    static const char* const Accept;
    static const char* const AcceptLanguage;
    static const char* const ContentType;
    static const char* const UserAgent;
};
