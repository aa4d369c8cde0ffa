#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkReply;

// Holds one network reply to what its reader can take. The deadline covers
// the whole transfer (connection, wait for the first byte, the body), since
// Qt's transfer time-out restarts with every byte and a server dripping its
// answer would hold the reader for ever. An answer announced or grown past
// the size, or of another kind than expected, is aborted at once, so its
// body never piles up in memory. Every byte received counts, also those a
// reader has already taken (one that writes the body to a file as it comes).
// The guard lives as long as the reply.
class THttpAnswerGuard : public QObject
{
    Q_OBJECT

public:
    struct TLimits
    {
        // 0: no deadline for the whole transfer (a download the user watches
        // and can cancel, with Qt's own time-out for a stall).
        int timeoutMs = 5000;
        qint64 maxBytes = 64 * 1024;
        // Media types taken for a successful answer: "text/" takes every
        // text type, a full name ("application/json") only itself. Empty:
        // any kind.
        QStringList types;
        // The reader takes the body as it comes: Qt then keeps no more than
        // StreamBufferBytes of it waiting, whatever the limit.
        bool streamed = false;
    };

    static constexpr qint64 StreamBufferBytes = 256 * 1024;

    enum class TRefusal {
        None,
        Late,         // the deadline passed first
        TooLarge,     // announced or grown past maxBytes
        NotOfItsKind, // a successful answer of another media type
    };

    // Watches the reply from now on; the guard is the reply's child.
    static THttpAnswerGuard* Watch(QNetworkReply* reply, const TLimits& limits);

    TRefusal Refusal() const { return m_refusal; }
    // Why the answer was refused, for a message to the user.
    QString RefusalText() const;

    static bool TypeAccepted(const QString& contentType, const QStringList& types);

    // What the pages of the web panes and the texts of the maker's service
    // are taken as.
    static const QStringList TextTypes;
    static const QStringList ImageTypes;

private:
    THttpAnswerGuard(QNetworkReply* reply, const TLimits& limits);
    void refuse(TRefusal refusal);
    void onHeaders();
    void onBytes();
    void onProgress(qint64 received);

    QNetworkReply* m_reply;
    TLimits m_limits;
    TRefusal m_refusal = TRefusal::None;
};
