/*
 * Starts a program through QProcess with a changed environment and optional resource limits,
 * gathers what it writes, and waits for it, signals it or kills it. Every launch goes through
 * TProgramRunner::start, which returns a TStartedProgram owning the process; the Run variants call
 * Finish on it at once, while Start leaves it to the caller. Output moves from QProcess into m_out
 * and m_err through take, which the waits, the getters and Finish share.
 */
#include "ProgramRunner.h"

#include "FullDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

TStartedProgram::TStartedProgram(std::unique_ptr<QProcess> process) : m_process(std::move(process)) {}

// The source is left without a process, which is why the other methods check m_process for null.
TStartedProgram::TStartedProgram(TStartedProgram&&) noexcept = default;
TStartedProgram& TStartedProgram::operator=(TStartedProgram&& other) noexcept
{
    // Without this check, assigning an object to itself would kill its own process.
    if (this != &other) {
        Kill();
        m_process = std::move(other.m_process);
        m_out = std::move(other.m_out);
        m_err = std::move(other.m_err);
    }
    return *this;
}

TStartedProgram::~TStartedProgram()
{
    Kill();
}

qint64 TStartedProgram::Pid() const
{
    return m_process ? m_process->processId() : 0;
}

bool TStartedProgram::IsRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

// Reading empties QProcess's buffers, so the text is appended here and kept; repeated calls
// neither lose nor double anything.
void TStartedProgram::take()
{
    if (!m_process)
        return;
    m_out += m_process->readAllStandardOutput();
    m_err += m_process->readAllStandardError();
}

// Searches everything gathered so far, so a text printed before the call counts too.
bool TStartedProgram::WaitFor(Channel channel, const QByteArray& text, QDeadlineTimer deadline)
{
    if (!m_process)
        return false;
    const QByteArray& seen = channel == Channel::Out ? m_out : m_err;
    // waitForReadyRead reacts to the current read channel, so it has to be the one being searched.
    m_process->setReadChannel(channel == Channel::Out ? QProcess::StandardOutput : QProcess::StandardError);
    for (;;) {
        // Reading comes before the check for the end, so that a text written just before the
        // process exits is still found.
        take();
        if (seen.contains(text))
            return true;
        if (!IsRunning() || deadline.hasExpired())
            return false;
        // Returns at once when the process ends.
        const qint64 remaining = deadline.isForever() ? 1000 : deadline.remainingTime();
        // The lower bound matters because a negative time would wait without limit. With 5000 ms
        // left this waits at most 1000 and then looks again.
        m_process->waitForReadyRead(static_cast<int>(std::clamp<qint64>(remaining, 1, 1000)));
    }
}

bool TStartedProgram::WaitForReady(QDeadlineTimer deadline)
{
    return WaitFor(Channel::Out, QByteArrayLiteral("window-ready\n"), deadline);
}

bool TStartedProgram::WaitForBox(QDeadlineTimer deadline)
{
    return WaitFor(Channel::Out, QByteArrayLiteral("box-ready\n"), deadline);
}

bool TStartedProgram::WaitUntil(const std::function<bool()>& condition, QDeadlineTimer deadline)
{
    for (;;) {
        if (condition())
            return true;
        // Asks once more, since the condition may have come true between the first check and the
        // end of the process.
        if (!IsRunning() || deadline.hasExpired())
            return condition();
        // Serves as the pause between two polls and lets QProcess notice that the process has
        // ended.
        if (m_process)
            m_process->waitForFinished(10);
    }
}

QByteArray TStartedProgram::Out()
{
    take();
    return m_out;
}

QByteArray TStartedProgram::Err()
{
    take();
    return m_err;
}

bool TStartedProgram::Signal(int signalNumber)
{
    // A pid of 0 would make kill signal the whole process group, the test program included.
    if (!IsRunning() || Pid() <= 0)
        return false;
    return ::kill(static_cast<pid_t>(Pid()), signalNumber) == 0;
}

TProgramResult TStartedProgram::Finish(QDeadlineTimer deadline)
{
    TProgramResult r;
    if (!m_process)
        return r;
    // The defaults describe this case: not finished, not timed out, exit code -1.
    if (m_process->error() == QProcess::FailedToStart)
        return r;
    if (IsRunning())
        m_process->waitForFinished(deadline.isForever() ? -1 : static_cast<int>(deadline.remainingTime()));
    // Settled before Kill below, so a process killed at the deadline is reported as timed out and
    // not as finished or crashed.
    r.finished = !IsRunning();
    if (!r.finished) {
        r.timedOut = true;
        Kill();
    }
    // Collects the last output, including what a killed process had written until then.
    take();
    r.crashed = r.finished && m_process->exitStatus() == QProcess::CrashExit;
    r.exitCode = r.finished && !r.crashed ? m_process->exitCode() : -1;
    r.out = m_out;
    r.err = m_err;
    return r;
}

void TStartedProgram::Kill()
{
    if (!IsRunning())
        return;
    m_process->kill();
    m_process->waitForFinished(-1);
}

TProgramRunner::TProgramRunner() : m_program(QStringLiteral(WXEXPRESS_BINARY))
{
    // An ordinary entry among the changes, so a test can override it with Set or Unset.
    Set(QStringLiteral("WXEXPRESS_ANNOUNCE_READY"), QStringLiteral("1"));
}

void TProgramRunner::Set(const QString& name, const QString& value)
{
    m_changes.insert(name, value);
}

void TProgramRunner::Unset(const QString& name)
{
    // Records the removal instead of dropping the entry, because the variable may be inherited
    // from the test process.
    m_changes.insert(name, std::nullopt);
}

QProcessEnvironment TProgramRunner::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto change = m_changes.cbegin(); change != m_changes.cend(); ++change) {
        if (change.value())
            environment.insert(change.key(), *change.value());
        else
            environment.remove(change.key());
    }
    return environment;
}

TStartedProgram TProgramRunner::start(const QString& program, const QStringList& args, const QByteArray* input) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment());
    if (m_fileSizeLimit >= 0 || m_addressSpaceLimit >= 0) {
        // Runs in the child between fork and exec, so the limits bind the program and not the test
        // process.
        process->setChildProcessModifier([fileSize = m_fileSizeLimit, addressSpace = m_addressSpaceLimit] {
            if (fileSize >= 0)
                TFullDisk::LimitFileSizeInChild(fileSize);
            if (addressSpace >= 0) {
                rlimit limit{};
                limit.rlim_cur = static_cast<rlim_t>(addressSpace);
                // Lowering the hard limit too keeps an unprivileged program from raising its own
                // limit again.
                limit.rlim_max = static_cast<rlim_t>(addressSpace);
                ::setrlimit(RLIMIT_AS, &limit);
            }
        });
    }
    process->start(program, args);
    // A failed start is recorded as a test failure, but the code goes on; Finish then returns its
    // default result.
    EXPECT_TRUE(process->waitForStarted(-1)) << program.toStdString() << ": " << process->errorString().toStdString();
    if (input)
        process->write(*input);
    // QProcess still delivers the input written above before it closes the channel. The program
    // then meets the end of its input instead of waiting for more.
    process->closeWriteChannel();
    return TStartedProgram(std::move(process));
}

TProgramResult TProgramRunner::Run(const QStringList& args, QDeadlineTimer deadline) const
{
    return start(m_program, args, nullptr).Finish(deadline);
}

TProgramResult TProgramRunner::Run(const QStringList& args, const QByteArray& input, QDeadlineTimer deadline) const
{
    return start(m_program, args, &input).Finish(deadline);
}

TProgramResult TProgramRunner::RunShellWords(const QString& words, QDeadlineTimer deadline) const
{
    // The program's path travels as $0, so it needs no quoting, while the words become script text
    // that the shell expands. With exec the program replaces the shell, so the exit code and any
    // signal are its own.
    return start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec \"$0\" %1").arg(words), m_program}, nullptr)
        .Finish(deadline);
}

// The caller has to keep the returned object, since its destructor kills a program still running.
TStartedProgram TProgramRunner::Start(const QStringList& args) const
{
    return start(m_program, args, nullptr);
}
