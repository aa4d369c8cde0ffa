#include "settings/MemIniFile.h"
#include "support/ProgramRunner.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

// The main window on a real X server: the program as a process on an Xvfb
// screen of 1024 x 600, smaller than the window's designed 1200 x 680.
namespace {

// Starts the program on the display, waits for its window and closes it as
// the desktop would (SIGTERM); the saved normal rectangle.
QRect runOnceAndReadSavedRect(const QString& display, const QString& home)
{
    QTemporaryDir runtime, engineLock;
    TProgramRunner runner;
    runner.Set("QT_QPA_PLATFORM", "xcb");
    runner.Set("DISPLAY", display);
    runner.Set("XDG_RUNTIME_DIR", runtime.path());
    runner.Set("FIREBIRD_LOCK", engineLock.path());
    TStartedProgram program = runner.Start({"--home", home});
    EXPECT_TRUE(program.WaitForReady()) << program.Err().toStdString();
    program.Signal(SIGTERM);
    const TProgramResult ended = program.Finish();
    if (!ended.finished) {
        ADD_FAILURE() << "the program did not close on SIGTERM";
        return {};
    }
    EXPECT_FALSE(ended.crashed) << ended.err.toStdString();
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
