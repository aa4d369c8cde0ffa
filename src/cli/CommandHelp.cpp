/*
 * Builds the usage, version and no-display texts and judges the arguments of a start that opens
 * the window. One table of commands feeds both the general usage and the usage of a single
 * command, so the two show the same synopsis. Nothing is printed here: the functions return their
 * result, and the caller decides where it goes and whether to end the program.
 */
#include "CommandHelp.h"

#include "cli/CommandLine.h"
#include "cli/CommandSupport.h"

namespace {

// This and the next two option lines end in a newline of their own, because they are joined
// without a separator.
const QString kWait = QStringLiteral("  --wait 秒数    数据库被占用时最多等待的秒数（默认 5）\n");
const QString kHome = QStringLiteral("  --home 文件夹  程序文件夹（数据库和设置所在）\n");
const QString kServer =
    QStringLiteral("  --server 主机/端口:路径  使用 Firebird 数据库服务器上的数据库（代替程序文件夹中的数据库文件）\n");

// One command's row in the help. The texts are UTF-8 and need fromUtf8 when made into a QString;
// "database" says whether the command's usage also lists --home, --server and --wait.
struct Usage
{
    const char* command;
    const char* synopsis;
    const char* what;
    bool database;
};

// The general usage prints the rows in this order. A new command needs a row here and also its
// name in the lists written out by hand in ProgramUsage and NoDisplayLine, which are not built
// from this table.
const Usage kUsages[] = {
    {"compose", "compose --company 编号 --waybill 单号 [--receiver 文本] [--date YYYY-MM-DD]",
     "打印填单窗口生成的微信寄件信息（不保存）。", false},
    {"add", "add --company 编号 --waybill 单号 [--receiver 文本] [--freight 金额] [--at 'YYYY-MM-DD HH:MM:SS']",
     "像填单窗口一样保存一条寄件记录（运费可不填，最多两位小数），打印新记录的编号。", true},
    {"list",
     "list [--period today|yesterday|10days|30days|thismonth|premonth|all] [--from YYYY-MM-DD --to YYYY-MM-DD] "
     "[--csv]",
     "打印一个时段的寄件记录（编号和列表窗口的各列）。", true},
    {"show", "show 编号", "打印查看窗口显示的寄件信息。", true},
    {"export", "export --out 文件 [--period 时段 | --from 日期 --to 日期]",
     "按文件扩展名（xlsx、txt、csv、htm、rtf）导出一个时段的寄件记录。", true},
    {"backup", "backup [--to 文件夹]", "立即备份数据库，打印备份文件的路径。", true},
    {"restore", "restore 备份文件", "用备份文件恢复数据库，原数据库改名保留。", true},
    {"stats", "stats [--period 时段 | --from 日期 --to 日期] [--by day|month|courier] [--csv]",
     "按日、按月或按快递公司统计一个时段的寄件数和运费，最后一行为合计。", true},
    {"handover", "handover --date today|YYYY-MM-DD --company 编号 --out 文件.pdf [--shop 店名]",
     "把某天一家快递公司的寄件记录生成 A4 交接单（PDF），打印文件的路径。", true},
    {"import", "import 文件 [--skip-bad]",
     "从 csv 或 xlsx 文件导入寄件记录（有快递单号的行）和待寄收件人（没有单号的行），按列名识别各列；"
     "有一行不能导入就什么也不写入；加 --skip-bad 则只导入正确的行，并列出不能导入的行。",
     true},
};

// The line naming the companies, from the company list.
QString companiesLine()
{
    return QStringLiteral("快递公司编号：%1\n").arg(wx::cli::companyChoices());
}

// Qt options whose value is the next argument; UnknownWindowOption steps over both words. An
// option missing here or in kQtFlags is reported as unknown.
const QStringList kQtOptionsWithValue{QStringLiteral("-platform"),     QStringLiteral("-display"),
                                      QStringLiteral("-style"),        QStringLiteral("-qwindowgeometry"),
                                      QStringLiteral("-qwindowtitle"), QStringLiteral("-qwindowicon")};
const QStringList kQtFlags{QStringLiteral("-reverse")};

} // namespace

bool TCommandHelp::IsHelpOption(const QString& argument)
{
    return argument == QLatin1String("-h") || argument == QLatin1String("--help");
}

QString TCommandHelp::ProgramUsage()
{
    QString text = QStringLiteral("用法：\n"
                                  "  wxexpress [--home 文件夹] [--server 主机/端口:路径]  打开微信扫码寄件窗口\n");
    for (const Usage& usage : kUsages)
        text += QStringLiteral("  wxexpress %1\n").arg(QString::fromUtf8(usage.synopsis));
    text += QStringLiteral("\n") + companiesLine();
    text += QStringLiteral(
                "\n数据库命令（add、list、show、export、backup、restore、stats、handover、import）另有选项：\n") +
            kHome + kServer + kWait +
            QStringLiteral("\n  wxexpress 命令 --help   查看某个命令的用法\n"
                           "  wxexpress --version     查看版本\n"
                           "\n退出状态：0 成功，1 执行失败，2 输入有误，75 数据库被占用。\n");
    return text;
}

QString TCommandHelp::CommandUsage(const QString& command)
{
    for (const Usage& usage : kUsages) {
        if (command != QLatin1String(usage.command))
            continue;
        QString text = QStringLiteral("用法：wxexpress %1\n%2\n")
                           .arg(QString::fromUtf8(usage.synopsis), QString::fromUtf8(usage.what));
        // The synopsis itself decides this: compose, add and handover mention --company and get
        // the list of company numbers, the other commands do not.
        if (QByteArrayView(usage.synopsis).contains("--company"))
            text += companiesLine();
        if (usage.database)
            text += QStringLiteral("选项：\n") + kHome + kServer + kWait;
        return text;
    }
    // An empty text tells the caller that there is no such command.
    return {};
}

QString TCommandHelp::VersionLine(const QString& version)
{
    return QStringLiteral("wxexpress %1\n").arg(version);
}

// Returns the first argument that a window start does not know, or an empty string when all are
// accepted. A plain word without "=" counts as unknown too, so a mistyped command name is found
// here as well.
QString TCommandHelp::UnknownWindowOption(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--home") || argument == QLatin1String("--server") ||
            kQtOptionsWithValue.contains(argument)) {
            // Steps over the value so that it is not judged itself: in "-platform offscreen --bad"
            // the word "offscreen" is skipped and "--bad" is returned.
            ++i;
            continue;
        }
        // Here the value is part of the same word, or there is none, so the next argument is still
        // checked.
        if (argument.startsWith(QLatin1String("--home=")) || argument.startsWith(QLatin1String("--server=")) ||
            kQtFlags.contains(argument))
            continue;
        // The updater copy is started with "MasterExeName=…" words.
        if (!argument.startsWith(QLatin1Char('-')) && argument.contains(QLatin1Char('=')))
            continue;
        return argument;
    }
    return {};
}

bool TCommandHelp::HasDisplay(const QStringList& arguments)
{
    // One of these is enough. It shows only that a display or a Qt platform was named, not that a
    // window can be opened on it; a platform such as "offscreen" needs no display at all.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || arguments.contains(QStringLiteral("-platform"));
}

QString TCommandHelp::NoDisplayLine()
{
    // Has no newline at its end, unlike the usage and version texts, so the caller has to end the
    // line.
    return QStringLiteral(
        "没有图形界面（DISPLAY 或 WAYLAND_DISPLAY 未设置），无法打开窗口；"
        "不需要图形界面的命令：compose、add、list、show、export、backup、restore、stats、handover、import"
        "（wxexpress --help 查看用法）");
}
