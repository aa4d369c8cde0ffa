#include "settings/MemIniFile.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// The main window on a real X server: the program as a process on an Xvfb
// screen of 1024 x 600, smaller than the window's designed 1200 x 680.
namespace {

// Starts the program on the display, lets it show its window and closes it
// as the desktop would (SIGTERM); the saved normal rectangle.
QRect runOnceAndReadSavedRect(const QString& display, const QString& home)
{
    QTemporaryDir runtime, engineLock;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("FIREBIRD_LOCK", engineLock.path());
    program.setProcessEnvironment(env);
    program.start(WXEXPRESS_BINARY, {"--home", home});
    EXPECT_TRUE(program.waitForStarted(10000));
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(QDir(home).filePath("mini005.fdb")) && timer.elapsed() < 30000 &&
           program.state() == QProcess::Running)
        QThread::msleep(50);
    // The window is shown after the database is open; the request is
    // repeated, one that comes while the window is being made is not seen.
    QThread::msleep(1500);
    for (int i = 0; i < 20 && program.state() != QProcess::NotRunning; ++i) {
        program.terminate();
        program.waitForFinished(1000);
    }
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
        ADD_FAILURE() << "the program did not close on SIGTERM";
        return {};
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    QFile file(QDir(home).filePath("Options.ini"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no Options.ini";
        return {};
    }
    const TMemIniFile ini = TMemIniFile::FromBytes(file.readAll());
    const auto value = [&](const char* key) { return ini.ReadString("MainFormPosition-005", key).toInt(); };
    return QRect(value("NormalWect_Left"), value("NormalWect_Top"), value("NormalWect_Width"),
                 value("NormalWect_Height"));
}

} // namespace

TEST(WindowPlacementOnX, DefaultShrinksToASmallScreenAndStaysInPlace)
{
    TXvfbServer x("1024x600x24");
    if (!x.IsReady())
        GTEST_SKIP() << "Xvfb could not start";
    QTemporaryDir home;
    const QRect screen(0, 0, 1024, 600);

    const QRect first = runOnceAndReadSavedRect(x.Display(), home.path());
    EXPECT_TRUE(screen.contains(first)) << "saved " << first.x() << "," << first.y() << " " << first.width() << "x"
                                        << first.height();
    EXPECT_GE(first.width(), 600) << "no smaller than the minimum size";
    EXPECT_GE(first.height(), 500);

    // Started again, the window comes back exactly where it was, twice.
    const QRect second = runOnceAndReadSavedRect(x.Display(), home.path());
    EXPECT_EQ(second, first);
    const QRect third = runOnceAndReadSavedRect(x.Display(), home.path());
    EXPECT_EQ(third, first);
}
