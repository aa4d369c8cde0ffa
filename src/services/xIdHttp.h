#pragma once

#include <QString>

#include <functional>

class QObject;

// One HTTP GET of a text from the maker's service, with the request headers
// the service has always seen. Nobody waits for it: the answer is handed to
// the caller when it comes. It is held to one deadline for the whole
// transfer and to a size, and must be text (THttpAnswerGuard).
class TxIdHttp
{
public:
    // The answer of one GET: ok only for status 200 with a text answer
    // within the limits, text the body decoded as UTF-8; for a failure the
    // reason (no connection, time-out, too large, not text, an error
    // status), or nothing for another status.
    struct TResult
    {
        bool ok = false;
        // Set when the text holds an error message instead of a body.
        bool failed = false;
        int status = 0;
        QString text;
    };
    using TDone = std::function<void(const TResult&)>;

    // Sends the GET and returns: done runs once on the calling thread when
    // the answer is in, refused, or the time-out has passed, unless context
    // is destroyed first.
    static void HttpGet_Async(const QString& address, int timeoutMs, qint64 maxBytes, QObject* context, TDone done);

    // Every caller passes this.
    static constexpr int DefaultTimeoutMs = 5000;

    static const char* const Accept;
    static const char* const AcceptLanguage;
    static const char* const ContentType;
    static const char* const UserAgent;
};
