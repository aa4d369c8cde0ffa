// Which copies of the program replace their own files, and what the others
// say instead.
#include "update/UpdateChannel.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FileBytes.h"

namespace {

using Kind = TUpdateChannel::Kind;

// The system folder outranks the other two answers. Outside it a writable folder is enough for
// self-update, and the portable mark matters only when the folder is read-only: it then chooses
// between ReadOnlyPortable and PackageManager.
TEST(UpdateChannel, OnlyACopyInAFolderOfItsOwnThatItCanWriteUpdatesItself)
{
    struct Case
    {
        bool systemFolder;
        bool portable;
        bool writable;
        Kind kind;
    };
    const Case cases[]{
        {false, true, true, Kind::SelfUpdate},
        {false, false, true, Kind::SelfUpdate},
        {false, true, false, Kind::ReadOnlyPortable},
        {false, false, false, Kind::PackageManager},
        // The package's folder, even where it can be written (by root).
        {true, false, true, Kind::PackageManager},
        {true, true, true, Kind::PackageManager},
        {true, false, false, Kind::PackageManager},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUpdateChannel::Decide(c.systemFolder, c.portable, c.writable), c.kind)
            << c.systemFolder << c.portable << c.writable;
}

TEST(UpdateChannel, TheFoldersOfRealCopiesAreToldApart)
{
    QTemporaryDir portable;
    // An empty file named "portable" is the whole mark; its content plays no part here.
    writeBytes(QDir(portable.path()).filePath(QStringLiteral("portable")), "");
    EXPECT_EQ(TUpdateChannel::Of(portable.path()), Kind::SelfUpdate);
    // The write check leaves nothing behind.
    EXPECT_EQ(QDir(portable.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("portable")});
    // Both are told by their path; the test creates neither folder.
    EXPECT_EQ(TUpdateChannel::Of(QStringLiteral("/usr/bin")), Kind::PackageManager);
    EXPECT_EQ(TUpdateChannel::Of(QStringLiteral("/usr/lib/wxexpress")), Kind::PackageManager);
    // A folder that does not exist counts as one that cannot be written.
    EXPECT_FALSE(TUpdateChannel::CanWriteIn(QDir(portable.path()).filePath(QStringLiteral("no-such-folder"))));
}

TEST(UpdateChannel, ACopyThatDoesNotUpdateItselfSaysWhyAndWhatToDo)
{
    // An empty text means there is nothing to refuse, so a caller can tell the cases apart by it.
    EXPECT_TRUE(TUpdateChannel::RefusalText(Kind::SelfUpdate, QStringLiteral("/x")).isEmpty());
    const QString installed = TUpdateChannel::RefusalText(Kind::PackageManager, QStringLiteral("/usr/bin"));
    EXPECT_TRUE(installed.contains(QStringLiteral("软件包管理器"))) << installed.toStdString();
    // The path goes in with a slash at its end but is looked for without one, so the text may show
    // either form.
    const QString readOnly = TUpdateChannel::RefusalText(Kind::ReadOnlyPortable, QStringLiteral("/media/u/wx/"));
    EXPECT_TRUE(readOnly.contains(QStringLiteral("不能写入"))) << readOnly.toStdString();
    EXPECT_TRUE(readOnly.contains(QStringLiteral("/media/u/wx"))) << readOnly.toStdString();
    // Nothing blames the network.
    EXPECT_FALSE(installed.contains(QStringLiteral("网络")));
    EXPECT_FALSE(readOnly.contains(QStringLiteral("网络")));
}

} // namespace
