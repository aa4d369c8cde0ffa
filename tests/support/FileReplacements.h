#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>

// Counts how often a file is put in place while the object lives: created
// under its name or renamed over it, as the kernel reports it (inotify on the
// file's folder). Every atomic replacement of the file counts once, so a
// test sees whether writes reached the file together or one by one.
class TFileReplacements
{
public:
    explicit TFileReplacements(const QString& filePath) : m_name(QFileInfo(filePath).fileName().toLocal8Bit())
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0 && inotify_add_watch(m_fd, QFileInfo(filePath).absolutePath().toLocal8Bit().constData(),
                                           IN_CREATE | IN_MOVED_TO) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~TFileReplacements()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFileReplacements(const TFileReplacements&) = delete;
    TFileReplacements& operator=(const TFileReplacements&) = delete;

    bool IsWatching() const { return m_fd >= 0; }

    // The replacements since the start (the events are queued when the
    // writing calls return, so no waiting is needed).
    int Count()
    {
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && m_name == QByteArray(event->name))
                    ++m_count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_count = 0;
};
