#pragma once

#include <functional>
#include <memory>
#include <vector>

// The registry of the process-wide objects: each is stored into its global
// reference when registered, and all are freed in the reverse order of their
// registration, their references set back to null.
class TVarMan
{
public:
    TVarMan() = default;
    ~TVarMan() { Clear(); }
    TVarMan(const TVarMan&) = delete;
    TVarMan& operator=(const TVarMan&) = delete;

    // Stores the object into the reference; a null object leaves the
    // reference null and is not remembered.
    template <class T> void AddObject(std::unique_ptr<T> object, T*& reference)
    {
        reference = object.release();
        if (!reference)
            return;
        T** address = &reference;
        m_releasers.push_back([address] {
            delete *address;
            *address = nullptr;
        });
    }

    void Clear()
    {
        while (!m_releasers.empty()) {
            auto release = std::move(m_releasers.back());
            m_releasers.pop_back();
            release();
        }
    }

    int Count() const { return static_cast<int>(m_releasers.size()); }

private:
    std::vector<std::function<void()>> m_releasers;
};
