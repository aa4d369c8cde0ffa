#pragma once

#include "data/AnyFieldParam.h"
#include "data/FirebirdConnectionParams.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// Runs a count statement on a thread of its own with a connection of its
// own, so that a count over many rows never holds the window: the answer
// comes back to the owner's thread as Counted. A count started while
// another runs replaces it (the older one's answer is dropped). An owner
// going away waits for a count under way at most 2 s and then leaves it to
// end by itself (a server that stops answering holds only that thread).
class TBackgroundCount : public QObject
{
    Q_OBJECT

public:
    explicit TBackgroundCount(QObject* parent = nullptr);
    ~TBackgroundCount() override;

    void Start(const TFirebirdConnectionParams& database, const QString& sql, const QList<TAnyFieldParam>& params);
    // Drops the answer of the count under way.
    void Cancel();
    bool IsRunning() const { return m_running; }

    struct Shared;

Q_SIGNALS:
    // The count (the first column of the statement's one row), or -1 with
    // the reason when the statement failed.
    void Counted(int rows, const QString& error);

private:
    std::shared_ptr<Shared> m_shared;
    int m_ticket = 0;
    bool m_running = false;
};
