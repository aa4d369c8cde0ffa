/*
 * Picks the command named by the first argument, runs it and turns its outcome into the process
 * exit code. Handlers return 0 or throw, and Run maps each of the four thrown types to a code, so
 * a handler prints no error line for them. Arguments are checked for valid UTF-8 on the raw argv
 * bytes, because decoding to QString replaces bad bytes. RequestStop works beside a running
 * command and forces the exit if that command does not end in time.
 */
#include "CommandLine.h"

#include "cli/BackupCommands.h"
#include "cli/CommandHelp.h"
#include "cli/CommandOutput.h"
#include "cli/CommandSupport.h"
#include "cli/ReportCommands.h"
#include "cli/ImportCommands.h"
#include "cli/TrackCommands.h"
#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "platform/Processes.h"
#include "settings/Clock.h"
#include "settings/DateTimeRange.h"
#include "settings/TextUtils.h"

#include <QDate>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace wx::cli;

// Builds the message from the options alone and opens no database. Bad or missing values leave as
// BadInput, before anything is written.
int runCompose(const QStringList& args)
{
    const TCommandOptions options = parseOptions(args, {QStringLiteral("company"), QStringLiteral("waybill"),
                                                        QStringLiteral("receiver"), QStringLiteral("date")});
    T005WxExpressTrack track;
    track.CompanyID = parseCompanyID(requiredValue(options, QStringLiteral("company")));
    track.WayBillNo = waybillOption(options);
    if (track.WayBillNo.isEmpty())
        throw BadInput{QStringLiteral("快递单号为空")};
    // A missing receiver becomes an empty text here, while company and waybill must be given.
    track.ReceiverAddress = wx::trimBlanks(options.Value(QStringLiteral("receiver")).value_or(QString()));
    // The same limits as a stored track: a message that could not be kept.
    checkTrackLengths(track);
    // The clock is read once. With --date the given day is paired with the present time of day, so
    // 2025-06-03 entered at 14:30 becomes 14:30 on that day.
    const QDateTime now = TClock::Now();
    track.CreationDateTime =
        options.Has(QStringLiteral("date"))
            ? TxDateTime::AtTimeOfDay(parseDate(*options.Value(QStringLiteral("date"))), now.time())
            : now;
    const QString text = track.MakeText_WxCode();
    if (text.isEmpty())
        throw BadInput{QStringLiteral("无法生成寄件信息")};
    wx::cli::writeOut(text);
    return 0;
}

} // namespace

// Returns the index of the first bad argument. 0 can mean "none" because the loop skips argv[0].
int TCommandLine::InvalidUtf8Argument(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        // Stateless makes a sequence cut off at the end of an argument count as an error too,
        // instead of waiting for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(QByteArrayView(argv[i]));
        if (decoder.hasError())
            return i;
    }
    return 0;
}

int TCommandLine::RefuseInvalidUtf8(int argumentIndex)
{
    wx::cli::writeErrorLine(QStringLiteral("第%1个参数不是有效的 UTF-8 文本").arg(argumentIndex));
    return ExitBadInput;
}

bool TCommandLine::IsUnknownCommand(const QString& firstArgument)
{
    // The updater copy is started with "MasterExeName=..." and no command.
    if (firstArgument.contains(QLatin1String("MasterExeName="), Qt::CaseInsensitive))
        return false;
    // An empty word and options such as "--home" are not unknown commands; a mistyped "lsit" is.
    return !firstArgument.isEmpty() && !firstArgument.startsWith(QLatin1Char('-')) && !IsCommand(firstArgument);
}

// Matches exactly, case included. Keep the list in step with the chain in Run: a word missing here
// gets no --help and counts as unknown, and one missing there ends in BadInput.
bool TCommandLine::IsCommand(const QString& firstArgument)
{
    static const QStringList commands{QStringLiteral("compose"), QStringLiteral("add"),    QStringLiteral("list"),
                                      QStringLiteral("show"),    QStringLiteral("export"), QStringLiteral("backup"),
                                      QStringLiteral("restore"), QStringLiteral("stats"),  QStringLiteral("handover"),
                                      QStringLiteral("import")};
    return commands.contains(firstArgument);
}

int TCommandLine::Run(const QStringList& args)
{
    try {
        // Empty args give an empty command, which IsCommand rejects, so begin() + 1 below is
        // reached only with at least one element.
        const QString command = args.value(0);
        // "COMMAND --help" explains the command and does nothing else.
        if (IsCommand(command) && std::any_of(args.begin() + 1, args.end(), TCommandHelp::IsHelpOption)) {
            wx::cli::writeOut(TCommandHelp::CommandUsage(command));
            return 0;
        }
        if (command == QLatin1String("compose"))
            return runCompose(args);
        if (command == QLatin1String("add"))
            return TTrackCommands::RunAdd(args);
        if (command == QLatin1String("list"))
            return TTrackCommands::RunList(args);
        if (command == QLatin1String("show"))
            return TTrackCommands::RunShow(args);
        if (command == QLatin1String("export"))
            return TTrackCommands::RunExport(args);
        if (command == QLatin1String("backup"))
            return TBackupCommands::RunBackup(args);
        if (command == QLatin1String("restore"))
            return TBackupCommands::RunRestore(args);
        if (command == QLatin1String("stats"))
            return TReportCommands::RunStats(args);
        if (command == QLatin1String("handover"))
            return TReportCommands::RunHandover(args);
        if (command == QLatin1String("import"))
            return TImportCommands::RunImport(args);
        throw BadInput{QStringLiteral("未知的命令：%1（wxexpress --help 查看用法）").arg(command)};
    } catch (const BadInput& bad) {
        wx::cli::writeErrorLine(bad.message);
        return ExitBadInput;
    } catch (const Failed& failed) {
        wx::cli::writeErrorLine(failed.message);
        return ExitFailed;
    } catch (const Busy& busy) {
        wx::cli::writeErrorLine(busy.message);
        return ExitBusy;
    } catch (const Stopped& stopped) {
        // The shell's convention for a death by signal: SIGINT, 2, gives 130. No error line is
        // printed.
        return 128 + stopped.signalNumber;
    }
}

// Blocks its caller for up to five seconds, so it must not run on the command's own thread, which
// needs that time to reach a stop check and unwind through Run.
void TCommandLine::RequestStop(int signalNumber)
{
    if (!wx::cli::requestStop(signalNumber))
        return;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    wx::platform::exitImmediately(128 + signalNumber);
}
