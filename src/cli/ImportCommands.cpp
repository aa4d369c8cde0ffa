#include "ImportCommands.h"

#include "core/AppDatabase.h"
#include "cli/CommandOutput.h"
#include "cli/CommandSupport.h"
#include "cli/TrackCommands.h"
#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005TrackImport.h"
#include "settings/Clock.h"

#include <QFileInfo>

using namespace wx::cli;

int TImportCommands::RunImport(const QStringList& args)
{
    const TCommandOptions options = parseOptions(args, {QStringLiteral("wait")}, {QStringLiteral("skip-bad")}, 1);
    const bool skipBad = options.Has(QStringLiteral("skip-bad"));
    if (options.Positional().isEmpty())
        throw BadInput{QStringLiteral("缺少要导入的文件（.csv 或 .xlsx）")};
    const QString fileName = options.Positional().first();
    if (!QFileInfo(fileName).isFile())
        throw BadInput{QStringLiteral("文件不存在：%1").arg(fileName)};
    // The file is read and checked before the database is opened: a bad
    // file keeps nobody waiting. The database then finds the sendings it
    // already holds.
    const T005TrackImport::Source rows = T005TrackImport::FileSource(fileName);
    const auto refuseBadFile = [skipBad](const T005TrackImport::Plan& plan) {
        if (!plan.Problem.isEmpty())
            throw BadInput{plan.Problem};
        if (plan.RefusedCount > 0 && !(skipBad && plan.CanStoreGoodRows())) {
            // One line naming the refused rows.
            throw BadInput{QStringLiteral("有%1行不能导入，什么也没有写入：%2")
                               .arg(plan.RefusedCount)
                               .arg(plan.RefusedText(QStringLiteral("；")))};
        }
    };
    refuseBadFile(T005TrackImport::Prepare(rows, TClock::Now()));
    auto database = TTrackCommands::OpenDatabase(options, TTrackCommands::IfMissing::Create);
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, TClock::Now(), &database->DB());
    refuseBadFile(plan);
    throwIfStopRequested();
    QString error;
    const auto which = skipBad ? T005TrackImport::Rows::GoodOnly : T005TrackImport::Rows::AllOrNone;
    // A termination request rolls the import back at its next rows.
    if (!T005TrackImport::Store(database->DB(), plan, &error, which, [](qint64, qint64) { return !stopRequested(); })) {
        throwIfStopRequested();
        throw Failed{error};
    }
    QString done = QStringLiteral("已导入%1条寄件记录，%2个待寄收件人").arg(plan.TrackCount).arg(plan.QueueCount);
    if (plan.Duplicates > 0)
        done += QStringLiteral("；%1条已有，未重复导入").arg(plan.Duplicates);
    writeOut(done + QStringLiteral("\n"));
    // The rows left out, one line each on stderr, after what was stored.
    for (const QString& refused : plan.Refused)
        writeErrorLine(QStringLiteral("未导入 %1").arg(refused));
    if (plan.RefusedCount > plan.Refused.size())
        writeErrorLine(QStringLiteral("另有%1行未导入").arg(plan.RefusedCount - plan.Refused.size()));
    return 0;
}
