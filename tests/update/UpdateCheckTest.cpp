// The update as the running program sees it, against a local file store:
// the checks, the download, what is refused, and the hand-over.
#include "shell/DlgDownloadUpdateZipFile.h"
#include "shell/FlashUpdateForMaster2019.h"
#include "ui/WhenIdle.h"
#include "update/UpdateSignature.h"
#include "update/xVclZip.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

#include "BoxAnswerer.h"
#include "support/FileBytes.h"
#include "support/LocalHttpServer.h"

namespace {

const QString App = QStringLiteral("005_WxExpress");
// Answers are registered under the bare path, while SetUp asks for the archive with "?rand=1"
// behind it. The server therefore has to match without the query.
const QString InfoPath = QStringLiteral("/update/MiniApps/005_WxExpress/005_WxExpress.txt");
const QString ZipPath = QStringLiteral("/update/MiniApps/005_WxExpress/005_WxExpress.zip");

// Maps each relative path to its bytes. Comparing two snapshots finds an added, a removed and a
// changed file alike, and the map's sorting makes the order of the directory irrelevant.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return files;
}

class UpdateCheck : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Each test signs with a new pair. The public half goes into the record as the key the
        // program trusts, the secret half stays here for info() to sign with. If an assertion in
        // SetUp fails, the test body does not run.
        ASSERT_TRUE(TUpdateSignature::NewKeyPair(publicKey, secretKey));
        ASSERT_TRUE(server.IsListening());
        QDir().mkpath(prog());
        writeBytes(prog() + QStringLiteral("wxexpress"), "old program");
        writeBytes(prog() + QStringLiteral("data.txt"), "old data");
        r.RemoteTxtUrl = server.Url(InfoPath).toString();
        r.RemoteZipUrl = server.Url(ZipPath).toString() + QStringLiteral("?rand=1");
        // The rules in the cases below are written against this version: "1.08=ask" applies to
        // this program, "1.07=ask" does not.
        r.CurrentVersion = 1.08;
        r.ZipPassword = QStringLiteral("OrchidPlumTea");
        r.AppIDName = App;
        r.PublicKey = publicKey;
        r.MasterDir = prog();
    }

    // Ends with a slash, so file names are appended directly.
    QString prog() const { return dir.path() + QStringLiteral("/prog/"); }
    QString src(const QString& name) const { return dir.path() + QStringLiteral("/src/") + name; }

    // An archive of (entry, bytes) pairs.
    QByteArray archive(const QList<QPair<QString, QByteArray>>& entries, const QString& password = {})
    {
        QDir().mkpath(dir.path() + QStringLiteral("/src"));
        QList<QPair<QString, QString>> files;
        // The sources are named 1, 2, 3 and so on, because entry names such as "../x" or an
        // absolute path must not decide where the source itself is written.
        int n = 0;
        for (const auto& [name, bytes] : entries) {
            const QString path = src(QString::number(++n));
            writeBytes(path, bytes);
            files << qMakePair(name, path);
        }
        const QString zip = src(QStringLiteral("a.zip"));
        // Without a password of its own the archive gets the one the program expects. EXPECT is
        // used because the ASSERT macros cannot stand in a function that returns a value.
        EXPECT_TRUE(TxVclZip::ZipFiles(zip, files, password.isEmpty() ? r.ZipPassword : password));
        return fileBytes(zip);
    }

    // The information text for a version with rules, signed over the
    // archive's digest (or over signedBytes' digest, or for signedVersion).
    QString info(const QString& version, const QString& rules, const QByteArray& zip, const QByteArray& key = {},
                 const QString& signedVersion = {})
    {
        // The digest is taken from a file, so the bytes are written out first. The archive served
        // later may differ from these bytes; that is how a changed archive is staged.
        const QString zipFile = src(QStringLiteral("signed.zip"));
        QDir().mkpath(dir.path() + QStringLiteral("/src"));
        writeBytes(zipFile, zip);
        const QByteArray digest = TUpdateSignature::FileSha256(zipFile);
        // Normally the same as version. When they differ, the text is built and signed for
        // signedFor and relabelled afterwards.
        const QString signedFor = signedVersion.isEmpty() ? version : signedVersion;
        const QString text = TUpdateSignature::SignedInfoText(
            QStringLiteral("[Version]\r\nVersion1=%1\r\nVersion2=%1\r\n[Rules]\r\n%2").arg(signedFor, rules), App,
            signedFor, digest, key.isEmpty() ? secretKey : key);
        // Changes the version lines after signing and leaves the signature alone. With version
        // 1.09 signed as 1.10, both "=1.10" lines become "=1.09" while the signature still covers
        // 1.10. When the two are equal the replacement changes nothing.
        return QString(text).replace(QStringLiteral("=") + signedFor + QStringLiteral("\r\n"),
                                     QStringLiteral("=") + version + QStringLiteral("\r\n"));
    }

    // A null archive leaves the earlier answer for the zip path in place; an empty one that is not
    // null would be served as an empty page.
    void serve(const QString& infoText, const QByteArray& zip)
    {
        server.SetAnswer(InfoPath, TLocalHttpServer::Answer::Text(infoText.toUtf8()));
        if (!zip.isNull())
            server.SetAnswer(ZipPath, TLocalHttpServer::Answer::Page(zip));
    }

    QTemporaryDir dir;
    TLocalHttpServer server;
    QByteArray publicKey;
    QByteArray secretKey;
    // What the checks are given. SetUp fills it with values that work, and a test changes only the
    // field it is about.
    TUpdateParamRecord r;
};

using TCheck = void (*)(const TUpdateParamRecord&, QWidget*, TxFlashUpdateForMaster2019::TDone);

// Runs a check to its end: whether it handed an update over.
bool ran(TCheck check, const TUpdateParamRecord& r)
{
    // Optional, so that "no answer yet" differs from "answered false".
    std::optional<bool> handedOver;
    check(r, nullptr, [&handedOver](bool result) { handedOver = result; });
    EXPECT_FALSE(handedOver.has_value()) << "the check returns before the answer";
    // Runs the event loop while waiting; the network answers and the boxes need it.
    EXPECT_TRUE(QTest::qWaitFor([&handedOver] { return handedOver.has_value(); }, 30000));
    // A timeout counts as false for the caller, but the expectation above has by then already
    // failed the test.
    return handedOver.value_or(false);
}

bool manual(const TUpdateParamRecord& r)
{
    return ran(&TxFlashUpdateForMaster2019::Update_Manual, r);
}

bool automatic(const TUpdateParamRecord& r)
{
    return ran(&TxFlashUpdateForMaster2019::Update_Auto, r);
}

// Title, a bar, then the text: the form in which TBoxAnswerer records a box.
const QString AskCaption =
    QStringLiteral("发现新版本 V1.09|新版本软件 V1.09 已经发布，请立即升级到最新版本！\n升级会保留原有数据！");

// The text is a function because it has to be signed with the keys of the running fixture.
struct CheckCase
{
    const char* name;
    // What the file store publishes.
    std::function<QString(UpdateCheck&)> text;
    // The boxes of the manual and of the automatic check (each answered No).
    QStringList manual;
    QStringList automatic;
};

TEST_F(UpdateCheck, ManualChecksReportEveryOutcomeAndAutomaticOnesOnlyAskWhenARuleSaysSo)
{
    const QByteArray zip = archive({{QStringLiteral("_Main"), "new"}});
    // A second valid pair: its signature is sound in itself but does not belong to the public key
    // in the record.
    QByteArray strangerPublic;
    QByteArray strangerSecret;
    ASSERT_TRUE(TUpdateSignature::NewKeyPair(strangerPublic, strangerSecret));
    const QString refused = QStringLiteral("升级失败|升级包校验失败");
    // The manual check asks about any newer version that is properly signed; the rules only decide
    // whether the automatic one asks. "@[1.00,1.08)" leaves 1.08 out, so for this program it is as
    // if no rule were there. A [Rules] section appended behind the signature neither breaks the
    // signature nor takes effect: the manual check still asks and the automatic one stays silent.
    const QList<CheckCase> cases{
        {"ask for 1.08",
         [&](UpdateCheck& t) { return t.info("1.09", "1.08=ask\r\n", zip); },
         {AskCaption},
         {AskCaption}},
        {"only 1.07 asked", [&](UpdateCheck& t) { return t.info("1.09", "1.07=ask\r\n", zip); }, {AskCaption}, {}},
        {"upper bound excluded",
         [&](UpdateCheck& t) { return t.info("1.09", "@[1.00,1.08)=force\r\n", zip); },
         {AskCaption},
         {}},
        {"same version",
         [&](UpdateCheck& t) { return t.info("1.08", "1.08=ask\r\n", zip); },
         {QStringLiteral("升级|您使用的软件版本为V1.08，已经是最新版本，不需要升级！\n\n"
                         "如果您对软件有任何意见或者建议，可以直接联系我们。")},
         {}},
        {"versions disagree",
         [&](UpdateCheck& t) {
             // This edit also breaks the signature, yet the box names the differing versions: that
             // comparison is reported ahead of the signature check.
             return t.info("1.09", "1.08=ask\r\n", zip)
                 .replace(QStringLiteral("Version2=1.09"), QStringLiteral("Version2=1.10"));
         },
         {QStringLiteral("升级失败|配置文件校验失败，服务器的Version1和Version2不一致")},
         {}},
        {"no signature",
         [&](UpdateCheck& t) {
             // Keeps everything before the signature section, so version and rules are still
             // complete and only the proof is gone.
             const QString text = t.info("1.09", "1.08=ask\r\n", zip);
             return text.left(text.indexOf(QStringLiteral("[Signature]")));
         },
         {refused},
         {}},
        {"a stranger's signature",
         [&](UpdateCheck& t) { return t.info("1.09", "1.08=ask\r\n", zip, strangerSecret); },
         {refused},
         {}},
        {"signed for another version",
         [&](UpdateCheck& t) { return t.info("1.09", "1.08=ask\r\n", zip, {}, QStringLiteral("1.10")); },
         {refused},
         {}},
        {"empty text", [](UpdateCheck&) { return QString(); }, {QStringLiteral("升级失败|检测失败，升级信息为空")}, {}},
        // Between the file store and the program "ask" became "force".
        {"a rule changed after signing",
         [&](UpdateCheck& t) {
             // The version and the archive are untouched here, so the refusal shows that the
             // signature covers the rules as well.
             return t.info("1.09", "1.08=ask\r\n", zip).replace(QStringLiteral("=ask"), QStringLiteral("=force"));
         },
         {refused},
         {}},
        {"a rule behind the signature",
         [&](UpdateCheck& t) { return t.info("1.09", "1.07=ask\r\n", zip) + QStringLiteral("[Rules]\r\n1.08=force\r\n"); },
         {AskCaption},
         {}},
    };
    // Both checks see the same published text. Each has its own TBoxAnswerer in its own scope, so
    // the boxes of one are not counted for the other.
    for (const CheckCase& c : cases) {
        serve(c.text(*this), zip);
        {
            TBoxAnswerer boxes;
            EXPECT_FALSE(manual(r)) << c.name;
            EXPECT_EQ(boxes.Boxes, c.manual) << c.name;
        }
        {
            TBoxAnswerer boxes;
            EXPECT_FALSE(automatic(r)) << c.name;
            EXPECT_EQ(boxes.Boxes, c.automatic) << c.name;
        }
        // Each case ends in a refusal, in silence or in the answer No, so the update folder must
        // not even be created.
        EXPECT_FALSE(QFileInfo::exists(prog() + QStringLiteral("_TempUpdate"))) << c.name;
    }
}

TEST_F(UpdateCheck, AFileStoreThatCannotBeReachedIsReportedOnlyByTheManualCheck)
{
    // No answer is registered for this path, though the server itself is running.
    r.RemoteTxtUrl = server.Url(QStringLiteral("/nothing-here.txt")).toString();
    TBoxAnswerer boxes;
    EXPECT_FALSE(manual(r));
    EXPECT_FALSE(automatic(r));
    // One list for both checks: a single box after two runs means that the automatic one said
    // nothing.
    ASSERT_EQ(boxes.Boxes.size(), 1);
    // Only the beginning is compared, because the reason follows after the blank line.
    EXPECT_TRUE(boxes.Boxes.first().startsWith(QStringLiteral("升级失败|无法检测新版本，请重试！\n\n")))
        << boxes.Boxes.first().toStdString();
}

struct LimitCase
{
    const char* name;
    TLocalHttpServer::Answer answer;
    // A word of the reason the manual check gives.
    QString reason;
    // The answer takes its time: the checks are pending for a while.
    bool holds;
    // The checks gave up before the server had sent its whole answer (a
    // small one is out before the client has read its head).
    bool abandoned;
};

TEST_F(UpdateCheck, AnInformationTextThatIsLateTooLargeOrNotTextIsNoneAndTheLoopRunsMeanwhile)
{
    const QByteArray zip = archive({{QStringLiteral("_Main"), "new"}});
    // A text that would make both checks ask.
    const QByteArray text = info("1.09", "1.08=ask\r\n", zip).toUtf8();
    // Apart from the silent one, the answers carry the good text, so accepting any of them would
    // bring up the question. The binary one is small and complete; its declared type alone is the
    // reason to refuse it.
    const QList<LimitCase> cases{
        {"never answers", TLocalHttpServer::Answer::Silent(), QStringLiteral("超时"), true, true},
        {"trickles", TLocalHttpServer::Answer::Trickle(text + QByteArray(4096, ' '), 16, 200), QStringLiteral("超时"),
         true, true},
        {"20 MB", TLocalHttpServer::Answer::Text(text + QByteArray(20 * 1024 * 1024, ' ')), QStringLiteral("超过"),
         false, true},
        {"binary", TLocalHttpServer::Answer::Page(text).WithType("application/octet-stream"), QStringLiteral("类型"),
         false, false},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetAnswer(InfoPath, c.answer);
        // The index of this case's first delivery. The two checks started below are then at asked
        // and asked + 1.
        const qsizetype asked = server.Deliveries().size();
        TBoxAnswerer boxes;
        std::optional<bool> manualDone;
        std::optional<bool> automaticDone;
        // Both kinds are started together: a pending manual check does not block the automatic
        // one, only another of its own kind.
        TxFlashUpdateForMaster2019::Update_Manual(r, nullptr, [&](bool result) { manualDone = result; });
        TxFlashUpdateForMaster2019::Update_Auto(r, nullptr, [&](bool result) { automaticDone = result; });
        EXPECT_FALSE(manualDone.has_value() || automaticDone.has_value()) << "both return before the answer";
        // A second check of a kind while the first is under way ends at
        // once: the first one's boxes would only come twice.
        for (TCheck again : {&TxFlashUpdateForMaster2019::Update_Manual, &TxFlashUpdateForMaster2019::Update_Auto}) {
            std::optional<bool> second;
            again(r, nullptr, [&second](bool result) { second = result; });
            // Read directly after the call, with no event loop in between, so the second check
            // must report its end before it returns.
            EXPECT_EQ(second, std::optional<bool>(false));
        }
        // The window's timers keep firing while the checks wait. The timer
        // goes with this case's scope when the checks end before it fires.
        bool firedWhilePending = false;
        QObject caseScope;
        // True only if the timer fires while neither check has ended.
        QTimer::singleShot(50, &caseScope, [&] { firedWhilePending = !manualDone && !automaticDone; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return manualDone && automaticDone; }, 30000));
        EXPECT_FALSE(*manualDone);
        EXPECT_FALSE(*automaticDone);
        // Only the late answers are sure to keep the checks pending for 50 ms; the others may be
        // refused sooner.
        if (c.holds) {
            EXPECT_TRUE(firedWhilePending);
        }
        ASSERT_EQ(boxes.Boxes.size(), 1) << "only the manual check speaks";
        EXPECT_TRUE(boxes.Boxes.first().startsWith(QStringLiteral("升级失败|无法检测新版本，请重试！\n\n")));
        EXPECT_TRUE(boxes.Boxes.first().contains(c.reason)) << boxes.Boxes.first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(prog() + QStringLiteral("_TempUpdate")));
        // The server notices the end of a connection later than the client does, so its records
        // are waited for. Exactly two new deliveries also show that the repeated checks sent no
        // request.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto all = server.Deliveries();
                return all.size() == asked + 2 && all.at(asked).ended && all.at(asked + 1).ended;
            },
            10000));
        for (const auto& delivery : server.Deliveries().mid(asked)) {
            if (c.abandoned) {
                EXPECT_TRUE(delivery.closedByClient);
                // An answer without a body has no count to compare.
                if (delivery.bodyBytes > 0) {
                    EXPECT_LT(delivery.bodyBytesSent, delivery.bodyBytes) << "the checks stopped reading";
                }
            }
        }
    }
    // Served as the small text it is, the same information makes both ask.
    serve(QString::fromUtf8(text), zip);
    TBoxAnswerer boxes;
    EXPECT_FALSE(manual(r));
    EXPECT_FALSE(automatic(r));
    EXPECT_EQ(boxes.Boxes, (QStringList{AskCaption, AskCaption}));
}

struct ArchiveCase
{
    const char* name;
    std::function<void(UpdateCheck&)> publish;
    QString box;
};

// Every archive but the first carries a valid signature over exactly the bytes served. Those get
// past the signature check and have to be refused while unpacking, which is why their box differs
// from the first one's.
TEST_F(UpdateCheck, ArchivesThatAreNotExactlyTheSignedOneOrLeaveTheUpdateFolderAreRefused)
{
    const QString outside = dir.path() + QStringLiteral("/outside");
    const QString refused = QStringLiteral("升级失败|升级包校验失败");
    const QString incomplete = QStringLiteral("升级失败|升级包下载不完整，请稍后再试！");
    const QList<ArchiveCase> cases{
        {"one byte changed",
         [](UpdateCheck& t) {
             // The signature covers the untouched archive while the changed one is served. XOR
             // with 1 flips a bit, so the byte differs whatever its value was.
             const QByteArray zip = t.archive({{QStringLiteral("_Main"), "new"}});
             QByteArray changed = zip;
             changed[changed.size() / 2] = char(changed.at(changed.size() / 2) ^ 0x01);
             t.serve(t.info("1.09", "1.08=ask\r\n", zip), changed);
         },
         refused},
        {"parent step",
         [](UpdateCheck& t) {
             const QByteArray zip = t.archive({{QStringLiteral("_Main"), "new"}, {QStringLiteral("../x"), "x"}});
             t.serve(t.info("1.09", "1.08=ask\r\n", zip), zip);
         },
         incomplete},
        {"absolute path",
         [&](UpdateCheck& t) {
             // The entry name is a full path inside the temporary folder, so a file that did get
             // there could be seen and would be deleted with the test.
             const QByteArray zip = t.archive({{QStringLiteral("_Main"), "new"}, {outside, "x"}});
             t.serve(t.info("1.09", "1.08=ask\r\n", zip), zip);
         },
         incomplete},
        {"no _Main",
         [](UpdateCheck& t) {
             // An archive that is signed and unpacks well is still no update without _Main.
             const QByteArray zip = t.archive({{QStringLiteral("_data.txt_"), "new"}});
             t.serve(t.info("1.09", "1.08=ask\r\n", zip), zip);
         },
         incomplete},
        {"another password",
         [](UpdateCheck& t) {
             const QByteArray zip = t.archive({{QStringLiteral("_Main"), "new"}}, QStringLiteral("other"));
             t.serve(t.info("1.09", "1.08=ask\r\n", zip), zip);
         },
         incomplete},
        // Signed all the same: the maker's word does not make it fit the disk.
        {"more entries than an update holds",
         [](UpdateCheck& t) {
             QList<QPair<QString, QByteArray>> entries{{QStringLiteral("_Main"), "new"}};
             // MaxEntries files on top of _Main make MaxEntries + 1, the smallest number that is
             // refused.
             for (qint64 i = 0; i < TUnpackLimits::MaxEntries; ++i)
                 entries << qMakePair(QStringLiteral("_f%1_").arg(i), QByteArray("x"));
             const QByteArray zip = t.archive(entries);
             t.serve(t.info("1.09", "1.08=ask\r\n", zip), zip);
         },
         QStringLiteral("升级失败|升级包含有 %1 个文件，超过 %2 个，已拒绝。")
             .arg(TUnpackLimits::MaxEntries + 1)
             .arg(TUnpackLimits::MaxEntries)},
    };
    // Taken while prog holds only the two files from SetUp. Comparing with it later also demands
    // that the update folder is gone after a refusal.
    const auto before = snapshot(dir.path() + QStringLiteral("/prog"));
    for (const ArchiveCase& c : cases) {
        c.publish(*this);
        // Yes to the question lets the check go on to the download; the second box is the refusal.
        TBoxAnswerer boxes({QMessageBox::Yes});
        EXPECT_FALSE(manual(r)) << c.name;
        EXPECT_EQ(boxes.Boxes, (QStringList{AskCaption, c.box})) << c.name;
        // Seen from _TempUpdate, "../x" is prog/x, so the snapshot would show it. The two checks
        // below cover places outside prog.
        EXPECT_EQ(snapshot(dir.path() + QStringLiteral("/prog")), before) << c.name;
        EXPECT_FALSE(QFileInfo::exists(outside)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/x"))) << c.name;
    }
    // The automatic check refuses a changed archive without a word.
    cases.first().publish(*this);
    TBoxAnswerer boxes({QMessageBox::Yes});
    EXPECT_FALSE(automatic(r));
    EXPECT_EQ(boxes.Boxes, QStringList{AskCaption});
    EXPECT_EQ(snapshot(dir.path() + QStringLiteral("/prog")), before);
}

// Nobody asked for the download: Enter (a scanner's too) over the question
// declines it, in the automatic and in the manual check.
TEST_F(UpdateCheck, EnterOverTheUpdateQuestionDeclinesIt)
{
    const QByteArray zip = archive({{QStringLiteral("_Main"), "new"}});
    serve(info("1.09", "1.08=ask\r\n", zip), zip);
    for (TCheck check : {&TxFlashUpdateForMaster2019::Update_Auto, &TxFlashUpdateForMaster2019::Update_Manual}) {
        QStringList asked;
        QTimer enter;
        // The box runs its own event loop inside the check, so the key has to come from a timer
        // that keeps looking for it.
        enter.setInterval(10);
        QObject::connect(&enter, &QTimer::timeout, [&asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The property marks a box that has had its key. Without it a later tick could press
            // Enter again while the box is still closing and note it twice.
            if (!box || box->property("pressed").toBool())
                return;
            box->setProperty("pressed", true);
            asked << box->windowTitle() + QLatin1Char('|') + box->text();
            // The key goes to the box, not to a button, so what happens depends on the button the
            // box has as its default.
            QTest::keyClick(box, Qt::Key_Return);
        });
        enter.start();
        EXPECT_FALSE(ran(check, r));
        EXPECT_EQ(asked, QStringList{AskCaption});
        // The information text may be fetched, the archive may not. The comparison is by prefix
        // because the archive's address carries a query.
        for (const QString& request : server.Requests())
            EXPECT_FALSE(request.startsWith(ZipPath)) << request.toStdString();
        EXPECT_FALSE(QFileInfo::exists(prog() + QStringLiteral("_TempUpdate")));
    }
}

// The automatic question never comes over what the user is busy with: while
// a dialog of the program is open, or the main window is not the active one,
// it waits; then it comes.
TEST_F(UpdateCheck, TheAutomaticQuestionWaitsUntilTheMainWindowIsIdle)
{
    const QByteArray zip = archive({{QStringLiteral("_Main"), "new"}});
    serve(info("1.09", "1.08=ask\r\n", zip), zip);
    QWidget mainWindow;
    mainWindow.resize(300, 200);
    mainWindow.show();
    mainWindow.activateWindow();
    // The question depends on which window is active, so the case only means something once this
    // one really is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));

    struct Busy
    {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> open;
    };
    const QList<Busy> cases{
        {"a dialog of the program is open",
         [&mainWindow] {
             auto dialog = std::make_unique<QDialog>(&mainWindow);
             dialog->setModal(true);
             dialog->show();
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"another window is active",
         [] {
             // Without a parent this is a window of its own and not a dialog of the main window.
             auto other = std::make_unique<QWidget>();
             other->show();
             other->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(other.get()));
             return other;
         }},
    };
    for (const Busy& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> busy = c.open();
        // Checks the setup: if the window counted as idle here, the silence below would prove
        // nothing.
        EXPECT_FALSE(TWhenIdle::IsIdle(&mainWindow));
        // Requests add up over the cases, so a new fetch is recognised by a larger count.
        const qsizetype requestsBefore = server.Requests().size();
        std::optional<bool> handedOver;
        TBoxAnswerer boxes;
        TxFlashUpdateForMaster2019::Update_Auto(r, &mainWindow, [&handedOver](bool h) { handedOver = h; });
        // The information text was fetched; the question waits meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() > requestsBefore; }, 30000));
        // Four polling intervals: long enough for the question to have come if nothing held it
        // back.
        QTest::qWait(4 * TWhenIdle::PollMs);
        EXPECT_FALSE(handedOver.has_value());
        EXPECT_TRUE(boxes.Boxes.isEmpty());

        // The busy window goes first; activating the main window while a modal dialog was still
        // open would not make it idle.
        busy.reset();
        mainWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&handedOver] { return handedOver.has_value(); }, 30000));
        // False because the question is answered No by default; that it came at all is shown by
        // the list of boxes.
        EXPECT_FALSE(*handedOver);
        EXPECT_EQ(boxes.Boxes, QStringList{AskCaption});
    }
}

TEST_F(UpdateCheck, AGoodSignedUpdateIsUnpackedAndHandedToTheUpdaterWithThisProgramsId)
{
    // The updater copy here is a script that notes its arguments.
    const QString noted = dir.path() + QStringLiteral("/updater-arguments.txt");
    // The arguments go to a .part file that is renamed when complete. The test waits for the final
    // name, so it cannot read a half-written list.
    const QByteArray updater = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + QFile::encodeName(noted) +
                               ".part'\nmv '" + QFile::encodeName(noted) + ".part' '" + QFile::encodeName(noted) +
                               "'\n";
    QDir().mkpath(dir.path() + QStringLiteral("/src"));
    writeBytes(src(QStringLiteral("updater")), updater);
    QFile::setPermissions(src(QStringLiteral("updater")),
                          QFile::permissions(src(QStringLiteral("updater"))) | QFileDevice::ExeOwner);
    const QByteArray zip = archive({{QStringLiteral("_Main"), updater}, {QStringLiteral("_data.txt_"), "new data"}});
    serve(info("1.09", "1.08=ask\r\n", zip), zip);
    // A file left in the update folder by an earlier attempt is no part of
    // the signed archive and must never reach the program folder.
    QDir().mkpath(prog() + QStringLiteral("_TempUpdate"));
    writeBytes(prog() + QStringLiteral("_TempUpdate/_Options.ini_"), "[Update]\nFileStoreUrl=http://elsewhere/\n");

    TBoxAnswerer boxes({QMessageBox::Yes});
    // True means that the updater was started, not that it has finished; its notes are waited for
    // further down.
    ASSERT_TRUE(manual(r));
    EXPECT_FALSE(QFileInfo::exists(prog() + QStringLiteral("_TempUpdate/_Options.ini_")));
    EXPECT_EQ(boxes.Boxes, QStringList{AskCaption});
    // The running program replaces nothing itself.
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("wxexpress")), QByteArray("old program"));
    // The file keeps its packed name in the update folder: unpacking does not rename it and copies
    // nothing over data.txt.
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("_TempUpdate/_data.txt_")), QByteArray("new data"));
    // The downloaded archive is deleted once unpacked, so that the folder holds only the update's
    // files.
    EXPECT_FALSE(QFileInfo::exists(prog() + QStringLiteral("_TempUpdate/update.zip")));

    QElapsedTimer waited;
    waited.start();
    // The updater is a process of its own and sends no signal here, so its file is polled for up
    // to 60 seconds.
    while (!QFileInfo::exists(noted) && waited.elapsed() < 60000)
        QTest::qWait(20);
    // The script writes one argument to a line.
    const QStringList arguments = QString::fromUtf8(fileBytes(noted)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(arguments.size(), 2);
    EXPECT_EQ(arguments.at(0),
              QStringLiteral("MasterExeName=") + QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(arguments.at(1), QStringLiteral("MasterPid=%1").arg(QCoreApplication::applicationPid()));
    // After the two named arguments come those this program was started with, without the
    // program's own path.
    EXPECT_EQ(arguments.mid(2), QCoreApplication::arguments().mid(1));
}

TEST_F(UpdateCheck, ADownloadCutInTheMiddleLeavesNoPartialFile)
{
    // The page is 256 KB but the connection ends after 100 KB, so the client has received a part
    // when the download fails.
    TLocalHttpServer::Answer cut = TLocalHttpServer::Answer::Page(QByteArray(256 * 1024, 'z'));
    cut.cutAfter = 100 * 1024;
    server.SetAnswer(ZipPath, cut);
    const QString target = prog() + QStringLiteral("_TempUpdate/update.zip");
    TBoxAnswerer boxes;
    // The dialog is called directly, without information text or signature, so only the download
    // itself is tested.
    EXPECT_FALSE(TDlgDownloadUpdateZipFile_UI::Execute(nullptr, r.RemoteZipUrl, target));
    // The bar comes first because this box has no title.
    EXPECT_EQ(boxes.Boxes, QStringList{QLatin1Char('|') + TDlgDownloadUpdateZipFile::FailureText});
    EXPECT_FALSE(QFileInfo::exists(target));

    // A whole archive arrives byte for byte.
    server.SetAnswer(ZipPath, TLocalHttpServer::Answer::Page(QByteArray(256 * 1024, 'z')));
    // The same target as the failed attempt, which therefore must not have left anything that
    // blocks a new one.
    EXPECT_TRUE(TDlgDownloadUpdateZipFile_UI::Execute(nullptr, r.RemoteZipUrl, target));
    EXPECT_EQ(fileBytes(target), QByteArray(256 * 1024, 'z'));
}

// The archive goes to the disk as it comes, and no further than its limit:
// an archive announced or grown past it is aborted and leaves no file.
TEST_F(UpdateCheck, AnArchiveLargerThanItsLimitIsAbortedAndLeavesNoFile)
{
    const qint64 limit = 64 * 1024;
    const QByteArray huge(20 * 1024 * 1024, 'z');
    const QString target = prog() + QStringLiteral("_TempUpdate/update.zip");
    // A declared length can be refused before the body is read. Without one only counting helps,
    // and 65537 bytes show that the count stops at the first byte too many.
    const QList<QPair<const char*, TLocalHttpServer::Answer>> cases{
        {"announced", TLocalHttpServer::Answer::Page(huge).WithType("application/zip")},
        {"without its length", TLocalHttpServer::Answer::Page(huge).WithType("application/zip").WithoutLength()},
        {"one byte above", TLocalHttpServer::Answer::Page(QByteArray(limit + 1, 'z')).WithoutLength()},
    };
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        server.SetAnswer(ZipPath, answer);
        const qsizetype asked = server.Deliveries().size();
        TBoxAnswerer boxes;
        EXPECT_FALSE(TDlgDownloadUpdateZipFile_UI::Execute(nullptr, r.RemoteZipUrl, target, limit));
        ASSERT_EQ(boxes.Boxes.size(), 1);
        // Here a reason follows the usual text, so only its beginning is compared.
        EXPECT_TRUE(boxes.Boxes.first().startsWith(QLatin1Char('|') + TDlgDownloadUpdateZipFile::FailureText));
        EXPECT_TRUE(boxes.Boxes.first().contains(QStringLiteral("超过 64 KB"))) << boxes.Boxes.first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return server.Deliveries().size() > asked && server.Deliveries().at(asked).ended; }, 10000));
        // A small body can be sent completely before the client breaks off, so a shortfall is
        // expected of the large ones only.
        if (answer.body.size() > 1024 * 1024) {
            EXPECT_LT(server.Deliveries().at(asked).bodyBytesSent, answer.body.size()) << "the download stopped";
        }
    }
    // At the limit it arrives whole.
    server.SetAnswer(ZipPath, TLocalHttpServer::Answer::Page(QByteArray(limit, 'z')).WithoutLength());
    TBoxAnswerer boxes;
    EXPECT_TRUE(TDlgDownloadUpdateZipFile_UI::Execute(nullptr, r.RemoteZipUrl, target, limit));
    EXPECT_TRUE(boxes.Boxes.isEmpty());
    EXPECT_EQ(QFileInfo(target).size(), limit);
}

TEST_F(UpdateCheck, ClosingTheDownloadDialogCancelsAndDeletesTheFile)
{
    // A server that never answers keeps the dialog open, so the download cannot end before it is
    // closed.
    server.SetAnswer(ZipPath, TLocalHttpServer::Answer::Silent());
    const QString target = prog() + QStringLiteral("_TempUpdate/update.zip");
    // Close the dialog with its close box once the request has reached the
    // file store.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Before the request has arrived there would be no running download to cancel.
        if (server.Requests().isEmpty())
            return;
        if (auto* dialog = qobject_cast<TDlgDownloadUpdateZipFile*>(QApplication::activeModalWidget())) {
            // Stopped before closing, so that no further tick acts on a dialog that is already on
            // its way out.
            closer.stop();
            dialog->close();
        }
    });
    closer.start();
    TBoxAnswerer boxes;
    EXPECT_FALSE(TDlgDownloadUpdateZipFile_UI::Execute(nullptr, r.RemoteZipUrl, target));
    // Cancelling is the user's own choice and not a failure, so Execute returns false without the
    // failure box.
    EXPECT_TRUE(boxes.Boxes.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
}

} // namespace
