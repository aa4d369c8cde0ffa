#pragma once

#include "data/FirebirdLockFolder.h"
#include "support/ProgramRunner.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

// Whole runs of the program for tests. Every program started here has a
// program folder given with `--home`, a HOME of its own (where closing
// backups go: "<program folder>-user", unless the test sets one on `runner`)
// and the test's runtime folder, and finds its engine's lock folders under
// that runtime folder: it never inherits the test's own FIREBIRD_LOCK.
class ProgramProcesses : public ::testing::Test
{
protected:
    using Result = TProgramResult;

    void SetUp() override
    {
        TTempDatabase::PrepareEnvironment();
        ASSERT_TRUE(dir.isValid());
        runtime = dir.filePath("runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        runner.Unset("FIREBIRD_LOCK");
        runner.Unset("HOME");
        runner.Set("XDG_RUNTIME_DIR", runtime);
        runner.Set("QT_QPA_PLATFORM", "offscreen");
    }

    QString home(const QString& name) const
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    TStartedProgram start(const QStringList& args, const QString& homeDir) const
    {
        TProgramRunner own = runner;
        if (!own.Environment().contains("HOME")) {
            own.Set("HOME", homeDir + "-user");
            QDir().mkpath(homeDir + "-user");
        }
        return own.Start(QStringList(args) << "--home" << homeDir);
    }

    // A program folder whose database file is not one: the window's start
    // stops with an error box.
    QString folderWithBrokenDatabase(const QString& name) const
    {
        const QString folder = home(name);
        QFile fdb(QDir(folder).filePath("mini005.fdb"));
        EXPECT_TRUE(fdb.open(QIODevice::WriteOnly));
        fdb.write(QByteArray(65536, 'x'));
        return folder;
    }

    Result run(const QStringList& args, const QString& homeDir) const { return start(args, homeDir).Finish(); }

    Result add(const QString& homeDir, const QString& waybill, const QStringList& extra = {}) const
    {
        return run(QStringList{"add", "--company", "1", "--waybill", waybill} + extra, homeDir);
    }

    // Starts the window and waits until it is ready: it holds its database
    // and its start-up is over.
    TStartedProgram startWindow(const QString& homeDir) const
    {
        TStartedProgram window = start({}, homeDir);
        EXPECT_TRUE(window.WaitForReady()) << "the window never came up: " << window.Err().toStdString();
        return window;
    }

    // The lock folder the program uses for the database of a program folder.
    QString lockFolderOf(const QString& homeDir) const
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString folder = TFirebirdLockFolder::FolderForDatabase(QDir(homeDir).filePath("mini005.fdb"));
        qputenv("XDG_RUNTIME_DIR", saved);
        return folder;
    }

    // Whether the program's engine works on the database of the folder: it
    // has files of the database's lock folder mapped (a command waiting for
    // the database has tried it).
    bool worksOnDatabase(const TStartedProgram& program, const QString& homeDir) const
    {
        const QList<TFirebirdLockFolder::Process> users = TFirebirdLockFolder::ProcessesUsing(lockFolderOf(homeDir));
        return std::any_of(users.cbegin(), users.cend(),
                           [&](const TFirebirdLockFolder::Process& user) { return user.Pid == program.Pid(); });
    }

    // The wake-up sockets of the windows, newest first.
    QStringList wakeUpSockets() const
    {
        QStringList paths;
        const QDir folder(runtime);
        for (const QString& name : folder.entryList({"*.sock"}, QDir::System | QDir::Files, QDir::Time))
            paths << folder.filePath(name);
        return paths;
    }

    // Whether the window behind a wake-up socket answers one: its event loop
    // runs. The limits are for a window that hangs.
    static bool answersWakeUp(const QString& socketPath)
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        return socket.waitForConnected(30000) && socket.write("show\n") > 0 && socket.waitForReadyRead(30000) &&
               socket.readAll().startsWith("ok");
    }

    QTemporaryDir dir;
    QString runtime;
    TProgramRunner runner;
};
