// The command line as Linux programs have it: help and version that exit 0,
// one line naming what was not understood, and one line instead of an abort
// when a window is asked for without a display.
#include "support/ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test a temporary folder and a runner whose HOME and runtime folder lie inside it, so
// the programs started stay out of the user's own. What a test sets or unsets on the runner holds
// for its later runs and ends with the fixture object.
class CommandLineConventions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        runner.Set("XDG_RUNTIME_DIR", dir.filePath("run"));
        runner.Set("HOME", dir.path());
        QDir().mkpath(dir.filePath("run"));
        // A runtime folder is meant to be open to its owner only. Qt can print a warning about
        // other permissions, which would upset the checks for empty or one-line error output.
        QFile::setPermissions(dir.filePath("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QTemporaryDir dir;
    TProgramRunner runner;
};

} // namespace

TEST_F(CommandLineConventions, HelpVersionAndWhatIsNotUnderstood)
{
    struct Case
    {
        QStringList args;
        int exitCode;
        // Each case fills one of these two and leaves the other null. The filled one names the
        // stream that must contain the text; the other stream must then be empty.
        const char* inOut;
        const char* inErr;
    };
    // Help wins even with further options after it, as in list -h --period all. In --home x -z the
    // error has to name -z, the part not understood. The version is matched only up to "1.", so
    // later digits may change.
    const QList<Case> cases = {
        {{"--help"}, 0, "wxexpress add", nullptr},
        {{"--help"}, 0, "1 顺丰快递, 2 德邦快递", nullptr},
        {{"add", "--help"}, 0, "--freight", nullptr},
        {{"handover", "--help"}, 0, "1 顺丰快递, 2 德邦快递", nullptr},
        {{"-h"}, 0, "wxexpress restore", nullptr},
        {{"add", "--help"}, 0, "用法：wxexpress add", nullptr},
        {{"list", "-h", "--period", "all"}, 0, "用法：wxexpress list", nullptr},
        {{"--version"}, 0, "wxexpress 1.", nullptr},
        {{"--bogus"}, 2, nullptr, "--bogus"},
        {{"--home", "x", "-z"}, 2, nullptr, "-z"},
        {{"frobnicate"}, 2, nullptr, "frobnicate"},
        {{"add", "--bogus", "1"}, 2, nullptr, "--bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TProgramResult o = runner.Run(c.args);
        // The exit code means something only for a program that ended by itself, so this is
        // settled first.
        ASSERT_TRUE(o.finished && !o.crashed);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err.toStdString();
        if (c.inOut) {
            EXPECT_TRUE(o.out.contains(c.inOut)) << o.out.toStdString();
            EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
        }
        if (c.inErr) {
            EXPECT_TRUE(o.err.contains(c.inErr)) << o.err.toStdString();
            EXPECT_EQ(o.err.count('\n'), 1) << "one line: " << o.err.toStdString();
            EXPECT_TRUE(o.out.isEmpty());
        }
    }
}

TEST_F(CommandLineConventions, TheWindowWithoutADisplaySaysSoInOneLine)
{
    // Either display variable, or a platform named in QT_QPA_PLATFORM, could let the window start
    // after all, so all three go.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        runner.Unset(name);
    // No command is given, which asks for the window.
    const TProgramResult o = runner.Run({"--home", dir.filePath("data")});
    ASSERT_TRUE(o.finished && !o.crashed) << "no abort";
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_TRUE(o.err.contains("DISPLAY")) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("list"));
    EXPECT_EQ(o.err.count('\n'), 1);
    // The commands still work there.
    const TProgramResult add = runner.Run({"add", "--company", "1", "--waybill", "SF1", "--home", dir.filePath("data")});
    // The runner still lacks the three variables, so exit code 0 shows that the command needs no
    // display.
    EXPECT_EQ(add.exitCode, 0) << add.err.toStdString();
    const TProgramResult list = runner.Run({"list", "--home", dir.filePath("data")});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
}

TEST_F(CommandLineConventions, ASystemReasonIsGivenInChineseUnderAnEnglishLocale)
{
    // Under this locale the system words its own reasons in English, so the Chinese wording has to
    // come from the program.
    runner.Set("LANG", "C.UTF-8");
    runner.Set("QT_QPA_PLATFORM", "offscreen");
    runner.Set("FIREBIRD_LOCK", dir.filePath("lock"));
    const QString home = dir.filePath("data");
    // This run must succeed on the same home folder, so that the failure below belongs to the
    // export.
    ASSERT_EQ(runner.Run({"add", "--company", "1", "--waybill", "SF1234567890123", "--home", home}).exitCode, 0);
    // The folder "missing" was never made, so the file cannot be created in it.
    const TProgramResult outcome = runner.Run({"export", "--out", dir.filePath("missing/list.csv"), "--home", home});
    EXPECT_NE(outcome.exitCode, 0);
    // Either form will do, brackets or colon, as long as the Chinese reason comes first and the
    // system's words follow.
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("文件或文件夹不存在（No such file or directory）").toUtf8()) ||
                outcome.err.contains(QStringLiteral("文件或文件夹不存在：No such file or directory").toUtf8()))
        << outcome.err.toStdString();
}
