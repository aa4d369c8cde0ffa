#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program when the guarded part has not finished by the
// deadline: a part that can hang for ever (a read blocked on a FIFO, a read
// of an endless device) fails instead of holding the run. Only ends a hang;
// no time is measured.
class THangGuard
{
public:
    THangGuard(std::chrono::seconds deadline, std::string what) : m_what(std::move(what))
    {
        m_thread = std::thread([this, deadline] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, deadline, [this] { return m_finished; })) {
                std::fprintf(stderr, "hung: %s\n", m_what.c_str());
                std::fflush(stderr);
                std::abort();
            }
        });
    }
    ~THangGuard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    THangGuard(const THangGuard&) = delete;
    THangGuard& operator=(const THangGuard&) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
