#pragma once

#include "data/FirebirdLockFolder.h"
#include "support/TempDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// Whole runs of the program for tests. Every program started here has a
// program folder given with `--home`, a HOME of its own (where closing
// backups go: "<program folder>-user", unless the test sets one in
// `environment`) and the test's runtime folder, and finds its engine's lock
// folders under that runtime folder: it never inherits the test's own
// FIREBIRD_LOCK.
class ProgramProcesses : public ::testing::Test
{
protected:
    struct Result
    {
        bool finished = false;
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    void SetUp() override
    {
        TTempDatabase::PrepareEnvironment();
        ASSERT_TRUE(dir.isValid());
        runtime = dir.filePath("runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        environment = QProcessEnvironment::systemEnvironment();
        environment.remove("FIREBIRD_LOCK");
        environment.remove("HOME");
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }

    void TearDown() override
    {
        for (QProcess* process : started) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
    }

    QString home(const QString& name) const
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QProcess* start(const QStringList& args, const QString& homeDir)
    {
        auto* process = new QProcess;
        started.append(process);
        QProcessEnvironment own = environment;
        if (!own.contains("HOME")) {
            own.insert("HOME", homeDir + "-user");
            QDir().mkpath(homeDir + "-user");
        }
        process->setProcessEnvironment(own);
        process->start(WXEXPRESS_BINARY, QStringList(args) << "--home" << homeDir);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    static Result finish(QProcess* process, int seconds = 60)
    {
        Result r;
        r.finished = process->waitForFinished(seconds * 1000);
        r.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        r.out = process->readAllStandardOutput();
        r.err = process->readAllStandardError();
        return r;
    }

    Result run(const QStringList& args, const QString& homeDir, int seconds = 60)
    {
        return finish(start(args, homeDir), seconds);
    }

    Result add(const QString& homeDir, const QString& waybill, const QStringList& extra = {})
    {
        return run(QStringList{"add", "--company", "1", "--waybill", waybill} + extra, homeDir);
    }

    // The lock folder the program uses for the database of a program folder.
    QString lockFolderOf(const QString& homeDir)
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString folder = TFirebirdLockFolder::FolderForDatabase(QDir(homeDir).filePath("mini005.fdb"));
        qputenv("XDG_RUNTIME_DIR", saved);
        return folder;
    }

    // Starts the window and waits until it holds its database.
    QProcess* startWindow(const QString& homeDir)
    {
        QProcess* window = start({}, homeDir);
        for (int i = 0; i < 60; ++i) {
            const Result probe = add(homeDir, "SF-PROBE", {"--wait", "0"});
            if (probe.exitCode == 75)
                return window;
            QThread::msleep(500);
        }
        ADD_FAILURE() << "the window never held its database";
        return window;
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
    // runs.
    static bool answersWakeUp(const QString& socketPath)
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        return socket.waitForConnected(2000) && socket.write("show\n") > 0 && socket.waitForReadyRead(2000) &&
               socket.readAll().startsWith("ok");
    }

    // Starts the window and waits until it is up: it holds its database (it
    // does during its start-up already) and its event loop answers a wake-up
    // on the socket it made.
    QProcess* startWindowUp(const QString& homeDir)
    {
        const QDateTime started = QDateTime::currentDateTime().addMSecs(-10);
        QProcess* window = startWindow(homeDir);
        for (int i = 0; i < 120; ++i) {
            for (const QString& socket : wakeUpSockets()) {
                if (QFileInfo(socket).lastModified() >= started && answersWakeUp(socket))
                    return window;
            }
            QThread::msleep(250);
        }
        ADD_FAILURE() << "the window never came up";
        return window;
    }

    QTemporaryDir dir;
    QString runtime;
    QProcessEnvironment environment;
    QList<QProcess*> started;
};
