#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The few operating-system services the program needs, one backend per OS.
namespace wx::platform {

// Held for the life of the process: while it exists no other process can
// acquire the same name.
class SingleInstanceLock
{
public:
    virtual ~SingleInstanceLock() = default;
};

// Tries to take the lock of the given name in one atomic step; none when
// another running process already holds it. A lock left behind by a dead
// process is taken over. The lock lives in userRuntimeFolder(), where no
// other user can put a file of that name first.
std::unique_ptr<SingleInstanceLock> tryAcquireSingleInstance(const QString& name);

// A folder that belongs to the current user alone, for locks and other
// runtime files: XDG_RUNTIME_DIR when it is such a folder, otherwise
// "wxexpress-<uid>" in the temporary folder, made with mode 0700 and used only
// when it is a real folder of this user that nobody else can write; as a last
// resort a folder in the user's cache folder. Empty when none can be had.
QString userRuntimeFolder();

// The computer's name as the system reports it.
QString computerName();

// The parts of the database client that cannot be found, each named so that a
// user knows what to install; empty when the embedded database can work.
QStringList missingDatabaseClientParts();

// Shuts the embedded database engine down as the client library does when a
// process ends normally (fb_shutdown): its attachments end and it closes the
// database and lock files properly. For a process about to end without its
// exit code; callable from any thread. The engine gives up after timeoutMs,
// but a thread that holds it in a call that never returns can hold this call
// too: a caller that must go on waits for it on another thread. True when no
// client library is loaded (there is no engine to end) or the engine shut
// down.
bool shutDownDatabaseEngine(int timeoutMs);

// The suffix of executable files ("" here, ".exe" on Windows).
QString executableSuffix();

// SIGTERM, SIGINT and SIGHUP (a logout, "kill", Ctrl+C): blocked in the
// calling thread and so in every thread started after it, then taken by a
// thread of their own. No signal handler ever runs, so none that a library
// installs (the database engine puts its own in place when it starts) can
// act in the program's place. Call first thing in main().
void blockTerminationSignals();
// The number of the signal a request to end stands for when it came another
// way (SIGTERM here): the exit code of an emergency exit is 128 + it.
int terminationRequestSignal();
// Starts the thread that takes those signals; onSignal runs on it with the
// signal's number for each one.
void startTerminationWatcher(std::function<void(int)> onSignal);
// A count that grows whenever the thread that runs main() runs or waits for
// a processor to run on (its times on and waiting for one, its switches on
// and off one) and stays the same while that thread is blocked: a thread
// stuck in a call that never returns leaves it unchanged. Read from any
// thread; 0 when the system does not tell.
quint64 mainThreadActivity();

// Where the desktop offers its own file dialogs through xdg-desktop-portal,
// Qt's portal platform theme shows them (the look of the windows stays the
// desktop's). Chosen through QT_QPA_PLATFORMTHEME before the application
// object exists, only when the user has not chosen a theme, the portal theme
// plugin is installed and the session bus can start the portal.
void chooseDesktopFileDialogs();

// The decision behind chooseDesktopFileDialogs(): the platform theme to set,
// or empty to leave Qt's choice alone. env reads an environment variable;
// exists tells whether a file exists; pluginsFolder is Qt's plugin folder.
QString desktopFileDialogTheme(const std::function<QString(const char*)>& env,
                               const std::function<bool(const QString&)>& exists, const QString& pluginsFolder);

// Native path separator used when paths are shown or compared by suffix.
QChar pathSeparator();

// True when no process with this id runs any more (a process that has ended
// but was not yet reaped by its parent counts as ended).
bool processHasEnded(qint64 pid);
// Whether the process runs this program's executable (a process ID written
// down earlier may have been given to another program since).
bool processRunsThisProgram(qint64 pid);

} // namespace wx::platform
