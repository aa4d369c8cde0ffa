#include "platform/Disks.h"

#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A backup folder below a removable disks' area counts only while a disk is
// mounted there: the test's own temporary folder stands for the area, a
// small file system mounted in it (as root) for the disk.
TEST(BackupFolders, BelowTheRemovableAreasOnlyAMountedDiskIsThere)
{
    QTemporaryDir area;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(area.path()).mkpath("usb/备份"));
    ASSERT_TRUE(QFile::link(area.filePath("usb"), elsewhere.filePath("usb-link")));
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath("folder"));
    const QStringList areas{area.path()};
    const struct
    {
        const char* what;
        QString folder;
        bool there;
    } cases[] = {
        {"an empty mount point of the system disk", area.filePath("usb"), false},
        {"a folder in it", area.filePath("usb/备份"), false},
        {"a link leading to it", elsewhere.filePath("usb-link"), false},
        {"a missing folder", area.filePath("gone"), false},
        {"the area itself", area.path(), true},
        {"a folder outside the areas", elsewhere.filePath("folder"), true},
        {"a missing folder outside the areas", elsewhere.filePath("gone"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wx::platform::backupFolderIsThere(c.folder, areas), c.there) << c.what;

    TFullDisk disk(1);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no file system can be mounted here";
    const QStringList diskArea{QFileInfo(disk.Path()).absolutePath()};
    ASSERT_TRUE(QDir(disk.Path()).mkpath("备份"));
    EXPECT_TRUE(wx::platform::backupFolderIsThere(disk.Path(), diskArea));
    EXPECT_TRUE(wx::platform::backupFolderIsThere(disk.FilePath("备份"), diskArea));
}

TEST(BackupFolders, TheRemovableAreasAreTheUsualMountFolders)
{
#ifdef Q_OS_WIN
    EXPECT_TRUE(wx::platform::removableMountAreas().isEmpty());
#else
    EXPECT_EQ(wx::platform::removableMountAreas(), QStringList({"/media", "/run/media", "/mnt"}));
#endif
}
