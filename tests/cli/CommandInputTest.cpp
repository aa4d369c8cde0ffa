#include "support/ProgramRunner.h"

#include <gtest/gtest.h>

// What reaches the program from the command line before any command runs:
// the bytes of the arguments, the first word, and what the error line echoes.
namespace {

using Result = TProgramResult;

// Runs the program with arguments given as shell words, so that they may hold
// any bytes (printf '\377'): QProcess only passes text.
Result runShellWords(const QString& words, const TProgramRunner& runner = TProgramRunner())
{
    return runner.RunShellWords(words);
}

void expectOneLine(const Result& r)
{
    ASSERT_TRUE(r.finished) << "the program did not end by itself";
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith('\n'));
}

} // namespace

TEST(CommandInput, ArgumentThatIsNotUtf8ExitsTwo)
{
    const char* cases[] = {
        // a byte that never occurs in UTF-8, in the receiver
        R"w(compose --company 1 --waybill SF1 --receiver "$(printf 'A\377B')")w",
        // a sequence cut short, in the waybill
        R"w(compose --company 1 --waybill "$(printf 'SF1\303')")w",
        // an over-long form of "/" and an encoded surrogate
        R"w(compose --company 1 --waybill SF1 --receiver "$(printf '\300\257')")w",
        R"w(compose --company 1 --waybill SF1 --receiver "$(printf '\355\240\200')")w",
        // Latin-1 text in the command's place, and in the window's --home
        R"w("$(printf 'compos\351')" --company 1)w",
        R"w(--home "$(printf '/tmp/caf\351')")w",
    };
    for (const char* words : cases) {
        SCOPED_TRACE(words);
        const Result r = runShellWords(QString::fromUtf8(words));
        expectOneLine(r);
        EXPECT_TRUE(r.err.contains(QStringLiteral("UTF-8").toUtf8())) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("\xEF\xBF\xBD")) << "no replacement character";
    }
    // Valid UTF-8 beyond ASCII passes.
    const Result ok = runShellWords(R"w(compose --company 1 --waybill SF1 --receiver "$(printf '\347\216\213')")w");
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("王").toUtf8()));
}

TEST(CommandInput, ErrorLinesEscapeControlCharacters)
{
    struct Case
    {
        const char* words;
        const char* echoed;
    };
    const Case cases[] = {
        {R"w(compose --company "$(printf '\033[31m9')" --waybill SF1)w", R"w(\x1b[31m9)w"},
        {R"w(compose --company 1 --waybill SF1 "--$(printf '\033]0;title\007')")w", R"w(--\x1b]0;title\x07)w"},
        {R"w(compose --company 1 --waybill SF1 --date "$(printf '2024\t05\177')")w", R"w(2024\x0905\x7f)w"},
        {R"w(compose --company "$(printf '\302\233')2J" --waybill SF1)w", R"w(\x9b2J)w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const Result r = runShellWords(QString::fromUtf8(c.words));
        expectOneLine(r);
        for (const char byte : r.err.chopped(1)) {
            const auto u = static_cast<unsigned char>(byte);
            EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "control byte " << int(u) << " in " << r.err.toStdString();
        }
        EXPECT_FALSE(r.err.contains("\xC2\x9B")) << "no C1 control either";
        EXPECT_TRUE(r.err.contains(c.echoed)) << r.err.toStdString();
    }
}

TEST(CommandInput, UnknownCommandExitsTwoNamingIt)
{
    TProgramRunner noDisplay;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.Unset(name);
    for (const char* command : {"lsit", "Compose", "help", "compose2"}) {
        SCOPED_TRACE(command);
        const Result r = runShellWords(QStringLiteral("%1 --period all").arg(QLatin1String(command)), noDisplay);
        expectOneLine(r);
        EXPECT_TRUE(r.err.contains(command)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("未知的命令").toUtf8())) << r.err.toStdString();
    }
}
