#pragma once

#include <QString>

#include <functional>

// Keeps a call into the embedded engine from waiting for ever.
//
// While a scope is open (attach, detach, the engine's shutdown at exit), a
// background thread watches the clock. After a few seconds it looks for a dead
// holder in the engine's lock folder and clears it (TFirebirdLockFolder); when
// the call still has not returned at the give-up time, a message naming the
// processes that use the folder goes to the error output, the give-up
// function (if any) sees it, and the process ends with 75. Without Start()
// the scopes cost nothing and watch nothing.
class TEngineWatchdog
{
public:
    // Called on the watchdog's thread just before the process ends.
    using GiveUp = std::function<void(const QString& message)>;

    // Once per process, with the lock folder the engine uses. A give-up
    // function given here or by SetGiveUp() stays until another replaces it.
    static void Start(const QString& lockFolder, GiveUp giveUp = {});
    // What the program does with the message before it ends (the window's
    // program shows it to the user).
    static void SetGiveUp(GiveUp giveUp);
    static bool IsStarted();
    // The lock folder given to Start().
    static QString LockFolder();

    // Milliseconds before the first repair and before giving up. The give-up
    // time can also be set with WXEXPRESS_ENGINE_TIMEOUT_MS.
    static int RepairAfterMs();
    static int GiveUpAfterMs();

    // Watches the time from its creation to its end.
    class Scope
    {
    public:
        explicit Scope(const char* what);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_armed = false;
    };

    // Watches the rest of the process's life (the engine shuts down after
    // main returns); on giving up the process ends with exitCode.
    static void ArmUntilExit(int exitCode);
};
