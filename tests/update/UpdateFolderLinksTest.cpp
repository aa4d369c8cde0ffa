// The update folder ("_TempUpdate") as every start of the program clears it:
// a symbolic link there, in the folder's place or inside it, goes itself, and
// the files it points to stay.
#include "shell/FlashUpdateForMaster2019.h"
#include "update/UpdateFolder.h"
#include "update/UpdateJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FileBytes.h"

namespace {

class UpdateFolderLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(prog()));
        // Somebody's files elsewhere, a folder and a journal-like file among
        // them.
        ASSERT_TRUE(QDir().mkpath(target() + QStringLiteral("sub")));
        writeBytes(target() + QStringLiteral("photo.jpg"), "photo");
        writeBytes(target() + QStringLiteral("sub/notes.txt"), "notes");
        writeBytes(target() + QStringLiteral("replace.journal"), "not a journal of ours");
    }

    QString prog() const { return dir.path() + QStringLiteral("/prog/"); }
    QString update() const { return prog() + QStringLiteral("_TempUpdate/"); }
    QString target() const { return dir.path() + QStringLiteral("/documents/"); }

    bool targetIsWhole() const
    {
        return fileBytes(target() + QStringLiteral("photo.jpg")) == "photo" &&
               fileBytes(target() + QStringLiteral("sub/notes.txt")) == "notes" &&
               fileBytes(target() + QStringLiteral("replace.journal")) == "not a journal of ours";
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(UpdateFolderLinks, ALinkInTheFoldersPlaceGoesAndItsTargetStays)
{
    ASSERT_TRUE(QFile::link(QDir::cleanPath(target()), QDir::cleanPath(update())));
    EXPECT_TRUE(TUpdateFolder::IsLinkAt(update()));
    // No journal is read through it.
    EXPECT_EQ(TUpdateFolder::RecoverAtStart(update()), TUpdateJournal::Outcome::NoJournal);

    EXPECT_TRUE(TxFlashUpdateForMaster2019::DeleteUpdateDir(update()));
    EXPECT_FALSE(QFileInfo(QDir::cleanPath(update())).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(update()));
    EXPECT_TRUE(targetIsWhole());

    // A link that points nowhere goes too.
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/nowhere"), QDir::cleanPath(update())));
    EXPECT_TRUE(TxFlashUpdateForMaster2019::DeleteUpdateDir(update()));
    EXPECT_FALSE(QFileInfo(QDir::cleanPath(update())).isSymLink());
}

TEST_F(UpdateFolderLinks, LinksInsideTheFolderGoThemselves)
{
    ASSERT_TRUE(QDir().mkpath(update() + QStringLiteral("deeper")));
    writeBytes(update() + QStringLiteral("_Main"), "left from an attempt");
    ASSERT_TRUE(QFile::link(QDir::cleanPath(target()), update() + QStringLiteral("folder-link")));
    ASSERT_TRUE(QFile::link(target() + QStringLiteral("photo.jpg"), update() + QStringLiteral("_photo.jpg_")));
    ASSERT_TRUE(QFile::link(QDir::cleanPath(target()), update() + QStringLiteral("deeper/link")));

    EXPECT_TRUE(TxFlashUpdateForMaster2019::DeleteUpdateDir(update()));
    EXPECT_FALSE(QFileInfo::exists(update()));
    EXPECT_TRUE(targetIsWhole());
}
