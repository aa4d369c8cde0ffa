#include "support/ProgramRunner.h"
#include "support/TempDatabase.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>

// The real program on an X server with a window manager, driven by xdotool as
// a keyboard-wedge scanner types: a capital is Shift down, the key, Shift up,
// a few milliseconds between keys, Enter at the end. What it stored is read
// back with the list command afterwards.
namespace {

// Where the controls sit in the main window at the size it opens with on a
// 1280 x 800 screen, relative to the window's top left corner.
constexpr int kListRowX = 560, kListRowY = 155; // the list's first row
constexpr int kTodayX = 35, kTodayY = 149;      // 今天 in the period tree

class ScannerKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        x = std::make_unique<TXvfbServer>("1280x800x24", true);
        if (!x->IsReady())
            GTEST_SKIP() << "Xvfb could not start";
        TTempDatabase::PrepareEnvironment();
        ASSERT_TRUE(dir.isValid());
        for (const char* sub : {"home", "data", "runtime", "lock"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(sub)));
        runner.Set("HOME", dir.filePath("home"));
        runner.Set("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        runner.Set("FIREBIRD_LOCK", dir.filePath("lock"));
        runner.Set("DISPLAY", x->Display());
        // The help pane and the top banner show the built-in pages.
        QFile ini(QDir(data()).filePath("Options.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[WebService]\nClientRootUrl=none\n");
    }

    QString data() const { return dir.filePath("data"); }

    // A command of the program (no window).
    QString command(const QStringList& args) const
    {
        TProgramRunner offscreen = runner;
        offscreen.Set("QT_QPA_PLATFORM", "offscreen");
        const TProgramResult r = offscreen.Run(QStringList(args) << "--home" << data());
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return QString::fromUtf8(r.out);
    }

    // xdotool with its arguments, or with a script of its commands, one a
    // line, that runs in one process without pauses between the commands.
    QString xdo(const QStringList& args, const QByteArray& script = {})
    {
        QProcess p;
        p.setProcessEnvironment(runner.Environment());
        p.start("xdotool", args);
        if (!script.isEmpty()) {
            p.write(script);
            p.closeWriteChannel();
        }
        p.waitForFinished(180000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The first visible window whose name matches, within `ms`.
    QString waitForWindow(const QString& name, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            const QString found = xdo({"search", "--onlyvisible", "--name", name}).section('\n', 0, 0);
            if (!found.isEmpty())
                return found;
            QThread::msleep(100);
        } while (timer.elapsed() < ms);
        return {};
    }

    bool waitUntilGone(const QString& name, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            if (xdo({"search", "--onlyvisible", "--name", name}).isEmpty())
                return true;
            QThread::msleep(100);
        } while (timer.elapsed() < ms);
        return false;
    }

    // The window, in front and ready for keys: its first list is shown.
    void startWindow()
    {
        TProgramRunner onX = runner;
        onX.Set("QT_QPA_PLATFORM", "xcb");
        program.emplace(onX.Start({"--home", data()}));
        mainWindow = waitForWindow("Quorvel", 180000);
        ASSERT_FALSE(mainWindow.isEmpty()) << program->Err().toStdString();
        xdo({"windowactivate", "--sync", mainWindow});
        ASSERT_TRUE(program->WaitForReady()) << program->Err().toStdString();
    }

    // Until `count` modal windows (fill-ins, questions) have been shown since
    // the window started.
    bool waitForBoxesShown(int count)
    {
        return program->WaitUntil([&] { return program->Out().count("box-ready\n") >= count; });
    }

    void click(int x, int y)
    {
        xdo({"mousemove", "--window", mainWindow, QString::number(x), QString::number(y), "click", "1"});
        QThread::msleep(300);
    }

    // A scan: the number, `delayMs` between key events, and Enter.
    void scan(const QString& number, int delayMs)
    {
        const QByteArray delay = QByteArray::number(delayMs);
        xdo({"-"}, "type --delay " + delay + " " + number.toLatin1() + "\nkey --delay " + delay + " Return\n");
    }

    // Types a receiver (one word) into the open fill-in and confirms it with
    // Ctrl+Enter.
    void confirmFillIn(const QString& receiver)
    {
        xdo({"-"}, "type --delay 15 " + receiver.toUtf8() + "\nkey ctrl+Return\n");
    }

    // F2, a scan into the fill-in and Esc: the question whether to discard
    // it is up.
    void askToDiscardAScan()
    {
        xdo({"key", "F2"});
        ASSERT_FALSE(waitForWindow(QStringLiteral("顺丰微信填单")).isEmpty());
        scan("SF3000000000001", 10);
        xdo({"key", "Escape"});
        ASSERT_FALSE(waitForWindow(QStringLiteral("关闭")).isEmpty()) << "the discard question";
    }

    // Closes the window as the desktop does and waits for the process.
    void closeWindow()
    {
        program->Signal(SIGTERM);
        if (!program->Finish().finished)
            ADD_FAILURE() << "the window did not close";
    }

    // "number<TAB>company" of every stored sending.
    QStringList stored()
    {
        QStringList rows;
        const QStringList lines = command({"list", "--period", "all"}).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines.mid(1)) {
            const QStringList cells = line.split('\t');
            if (cells.size() >= 5)
                rows << cells.at(4).trimmed() + '\t' + cells.at(3).trimmed();
        }
        return rows;
    }

    std::unique_ptr<TXvfbServer> x;
    QTemporaryDir dir;
    TProgramRunner runner;
    std::optional<TStartedProgram> program;
    QString mainWindow;
};

} // namespace

TEST_F(ScannerKeys, ScansAfterAClickOnTheListOrTheTreeReachTheirCourierWhole)
{
    command({"add", "--company", "2", "--waybill", "9876543210", "--receiver", "Li"});
    startWindow();

    struct Sending
    {
        const char* where;
        QString number;
        int delayMs;
        QString caption;
        QString company;
    };
    QList<Sending> sendings;
    for (int i = 0; i < 10; ++i) {
        const bool tree = i % 2 == 1;
        sendings.append({tree ? "tree" : "list", QStringLiteral("SF12345678901%1").arg(20 + i), 5 + (i * 25) / 9,
                         QStringLiteral("顺丰微信填单"), QStringLiteral("顺丰快递")});
    }
    sendings.append({"list", "5301234567", 20, QStringLiteral("德邦微信填单"), QStringLiteral("德邦快递")});
    sendings.append({"tree", "5301234568", 30, QStringLiteral("德邦微信填单"), QStringLiteral("德邦快递")});

    QStringList expected{"9876543210\t德邦快递"};
    for (const Sending& s : sendings) {
        SCOPED_TRACE(std::string(s.where) + " " + s.number.toStdString());
        if (QString(s.where) == "tree")
            click(kTodayX, kTodayY);
        else
            click(kListRowX, kListRowY);
        scan(s.number, s.delayMs);
        const QString fillIn = waitForWindow(QStringLiteral("微信填单 "));
        ASSERT_FALSE(fillIn.isEmpty()) << "the scan opened nothing";
        EXPECT_TRUE(xdo({"getwindowname", fillIn}).startsWith(s.caption))
            << xdo({"getwindowname", fillIn}).toStdString();
        confirmFillIn("Wang" + s.number.right(2));
        ASSERT_TRUE(waitUntilGone(QStringLiteral("微信填单 "))) << "the fill-in did not close";
        expected << s.number + '\t' + s.company;
    }
    closeWindow();
    EXPECT_EQ(stored(), expected);
}

TEST_F(ScannerKeys, AScanIntoTheOpenSearchBoxSearches)
{
    // The newest sending is Deppon's; the search finds the older SF one.
    command({"add", "--company", "1", "--waybill", "SF7654321098765", "--receiver", "Zhang"});
    command({"add", "--company", "2", "--waybill", "9876543210", "--receiver", "Li"});
    startWindow();
    click(kListRowX, kListRowY);
    xdo({"key", "ctrl+f"});
    QThread::msleep(300);
    scan("SF7654321098765", 15);
    QThread::msleep(1000);
    EXPECT_TRUE(xdo({"search", "--onlyvisible", "--name", QStringLiteral("微信填单 ")}).isEmpty())
        << "the scan stays in the search box";

    // Sending again goes to the receiver of the row the search selected.
    xdo({"key", "ctrl+d"});
    const QString fillIn = waitForWindow(QStringLiteral("微信填单 "));
    ASSERT_FALSE(fillIn.isEmpty());
    EXPECT_TRUE(xdo({"getwindowname", fillIn}).startsWith(QStringLiteral("顺丰微信填单")));
    scan("SF5555555555555", 10);
    xdo({"key", "ctrl+Return"});
    ASSERT_TRUE(waitUntilGone(QStringLiteral("微信填单 ")));
    closeWindow();
    const QString all = command({"list", "--period", "all"});
    EXPECT_TRUE(all.contains(QRegularExpression("Zhang[^\n]*SF5555555555555"))) << all.toStdString();
}

TEST_F(ScannerKeys, TwentySendingsBackToBackAtScannerSpeedAreStoredWhole)
{
    // Scan, receiver, Ctrl+Enter and the next scan at once, in one stream of
    // keys: whatever is typed while one fill-in closes and the next opens
    // belongs to the next one.
    command({"add", "--company", "2", "--waybill", "9876543210", "--receiver", "Li"});
    startWindow();
    click(kListRowX, kListRowY);
    QByteArray script;
    QStringList expected{"9876543210\t德邦快递"};
    for (int i = 1; i <= 20; ++i) {
        const QByteArray number = "SF20000000000" + QByteArray::number(i).rightJustified(2, '0');
        const QByteArray delay = QByteArray::number(5 + i % 4 * 5);
        script += "type --delay " + delay + " " + number + "\nkey --delay " + delay + " Return\n";
        script += "type --delay 10 Wang" + QByteArray::number(i) + "\nkey ctrl+Return\n";
        expected << QString::fromLatin1(number) + "\t顺丰快递";
    }
    xdo({"-"}, script);
    // The keys are all sent before the last fill-ins open.
    ASSERT_TRUE(waitForBoxesShown(20)) << program->Out().count("box-ready\n") << " fill-ins shown";
    ASSERT_TRUE(waitUntilGone(QStringLiteral("微信填单 ")));
    closeWindow();
    EXPECT_EQ(stored(), expected);
    const QString all = command({"list", "--period", "all"});
    for (int i = 1; i <= 20; ++i) {
        EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("\\tWang%1\\t").arg(i)))) << "receiver " << i;
    }
}

TEST_F(ScannerKeys, AfterADiscardQuestionTheKeysGoOnToTheMainWindow)
{
    command({"add", "--company", "2", "--waybill", "9876543210", "--receiver", "Li"});
    startWindow();
    // F2, a scan, Esc and Yes to discarding it: no click afterwards.
    ASSERT_NO_FATAL_FAILURE(askToDiscardAScan());
    xdo({"key", "y"});
    ASSERT_TRUE(waitUntilGone(QStringLiteral("微信填单 ")));
    // The next F2 and scan reach the window.
    xdo({"key", "F2"});
    ASSERT_FALSE(waitForWindow(QStringLiteral("顺丰微信填单")).isEmpty()) << "F2 after the question";
    scan("SF3000000000002", 10);
    confirmFillIn("Zhao");
    ASSERT_TRUE(waitUntilGone(QStringLiteral("微信填单 ")));
    closeWindow();
    EXPECT_EQ(stored(), QStringList({"9876543210\t德邦快递", "SF3000000000002\t顺丰快递"}));
}

// The system ends the program (a logout, Ctrl+C in the terminal it was started
// from) while the fill-in and its discard question are up: both go as with
// Esc, nothing is stored, and the window ends through its normal path (exit
// code 0, the engine shut down) within a few seconds.
TEST_F(ScannerKeys, ASignalWhileTheDiscardQuestionIsUpEndsTheWindowNormally)
{
    command({"add", "--company", "2", "--waybill", "9876543210", "--receiver", "Li"});
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        startWindow();
        ASSERT_NO_FATAL_FAILURE(askToDiscardAScan());
        ASSERT_TRUE(program->Signal(signalNumber));
        const TProgramResult ended = program->Finish();
        ASSERT_TRUE(ended.finished) << "the boxes kept the window up";
        EXPECT_FALSE(ended.crashed);
        EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
        QStringList lockFiles;
        for (QDirIterator it(dir.filePath("lock"), {"fb_lock_*"}, QDir::Files | QDir::System,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            lockFiles << it.next();
        EXPECT_TRUE(lockFiles.isEmpty()) << "the engine did not shut down: " << lockFiles.join(' ').toStdString();
        EXPECT_EQ(stored(), QStringList({"9876543210\t德邦快递"}));
    }
}
