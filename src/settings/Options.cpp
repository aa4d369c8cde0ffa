/*
 * Binds the program's option fields to their INI sections and keys. TOptions creates the section
 * objects, and LoadFromIni and SaveToIni run the same AccessAll over them with only the direction
 * changed. Each AccessIni names a key once for reading and writing, so the two cannot drift apart;
 * corrections to values just read stand behind a check for rwRead. The file also holds the rules
 * for which saved window rectangle may be used again.
 */
#include "Options.h"

#include "Clock.h"
#include "DayCount.h"
#include "platform/Disks.h"

#include <limits>

namespace {

QString paddedSectionName(const char* prefix, int appID)
{
    // Three digits is a minimum width, not a limit: 42 becomes "042", while 1234 stays "1234".
    return QLatin1String(prefix) + QStringLiteral("%1").arg(appID, 3, 10, QLatin1Char('0'));
}

} // namespace

TOptions_Main::TOptions_Main(const QString& sectionName)
    : InstallDateTime(wx::zeroDateTime()), TerminatedDateTime(wx::zeroDateTime()), m_sectionName(sectionName)
{
}

void TOptions_Main::AccessIni(TIniFile& ini, TReadOrWrite rw)
{
    // Clears what an earlier load left in these fields, so the zero test at the end judges this
    // read alone.
    if (rw == rwRead) {
        LastModuleID = 0;
        InstallDateTime = wx::zeroDateTime();
        TerminatedDateTime = wx::zeroDateTime();
    }
    AccessDateTime(ini, rw, m_sectionName, QStringLiteral("InstallDateTime"), InstallDateTime);
    AccessDateTime(ini, rw, m_sectionName, QStringLiteral("TerminatedDateTime"), TerminatedDateTime);
    AccessInteger_NoDelete(ini, rw, m_sectionName, QStringLiteral("LaunchCount"), LaunchCount, 0);
    AccessInteger_NoDelete(ini, rw, m_sectionName, QStringLiteral("LastModuleID"), LastModuleID, 0);
    // Done only when reading, so that writing never puts in a date of its own.
    if (rw == rwRead && wx::isZeroDateTime(InstallDateTime))
        InstallDateTime = TClock::Now();
}

void TOptions_Main::CountLaunch()
{
    if (LaunchCount < std::numeric_limits<int>::max())
        ++LaunchCount;
}

TOptions_MainFormPosition::TOptions_MainFormPosition(const QString& sectionName) : m_sectionName(sectionName) {}

void TOptions_MainFormPosition::AccessIni(TIniFile& ini, TReadOrWrite rw)
{
    AccessBool_CurrentAsDefault(ini, rw, m_sectionName, QStringLiteral("IsMaximized"), IsMaximized);
    AccessWect(ini, rw, m_sectionName, QStringLiteral("NormalWect"), NormalWect);
}

void TOptions_MainFormPosition::SaveMainFormSize(const QRect& normalGeometry, bool maximized)
{
    IsMaximized = maximized;
    if (maximized)
        return;
    NormalWect = TWect{normalGeometry.x(), normalGeometry.y(), normalGeometry.width(), normalGeometry.height()};
}

// The far edges may touch those of the work area: with a work area from 0 and 1920 wide, Left 1520
// and Width 400 fit, but Left 1521 does not. The sums use left plus width because QRect::right()
// is one less than that.
std::optional<QRect> TOptions_MainFormPosition::RestorableRect(const TWect& wect, const QRect& workArea)
{
    constexpr int kMinSide = 400;
    // 64-bit sums: values from the file may be anything an int holds.
    const bool fits = wect.Left >= workArea.left() && wect.Top >= workArea.top() &&
                      qint64(wect.Left) + wect.Width <= qint64(workArea.left()) + workArea.width() &&
                      qint64(wect.Top) + wect.Height <= qint64(workArea.top()) + workArea.height();
    // A zero or negative size can pass the fit test, so the minimum side is also what rejects such
    // a rectangle.
    if (!fits || wect.Width < kMinSide || wect.Height < kMinSide)
        return std::nullopt;
    return QRect(wect.Left, wect.Top, wect.Width, wect.Height);
}

void TOptions_DatabaseBackup::AccessIni(TIniFile& ini, TReadOrWrite rw)
{
    const QString none;
    AccessBool(ini, rw, SectionName, QStringLiteral("TimerBackupUsed"), TimerBackupUsed, false);
    AccessString(ini, rw, SectionName, QStringLiteral("TimerBackupDisk1"), TimerBackupDisk1, none);
    AccessString(ini, rw, SectionName, QStringLiteral("TimerBackupDisk2"), TimerBackupDisk2, none);
    AccessBool(ini, rw, SectionName, QStringLiteral("ExitingBackupUsed"), ExitingBackupUsed, false);
    AccessString(ini, rw, SectionName, QStringLiteral("ExitingBackupDisk1"), ExitingBackupDisk1, none);
    AccessString(ini, rw, SectionName, QStringLiteral("ExitingBackupDisk2"), ExitingBackupDisk2, none);
    AccessString(ini, rw, SectionName, QStringLiteral("ForcedBackupDisk"), ForcedBackupDisk, DefaultForcedBackupDisk());
}

QString TOptions_DatabaseBackup::DefaultForcedBackupDisk()
{
    return wx::platform::defaultBackupDisk();
}

void TOptions_WebService::AccessIni(TIniFile& ini, TReadOrWrite rw)
{
    AccessString(ini, rw, SectionName, QStringLiteral("ClientRootUrl"), ClientRootUrl, QString());
    // Trimmed after reading, so a value of blanks alone becomes empty and counts as the default
    // address.
    if (rw == rwRead)
        ClientRootUrl = ClientRootUrl.trimmed();
}

void TOptions_Update::AccessIni(TIniFile& ini, TReadOrWrite rw)
{
    AccessString(ini, rw, SectionName, QStringLiteral("FileStoreUrl"), FileStoreUrl, QString());
    AccessString(ini, rw, SectionName, QStringLiteral("ArchivePassword"), ArchivePassword, DefaultArchivePassword);
    // Only the address is trimmed; blanks in the password may belong to it and stay as read.
    if (rw == rwRead)
        FileStoreUrl = FileStoreUrl.trimmed();
}

void TOptions_Database::AccessIni(TIniFile& ini, TReadOrWrite rw)
{
    AccessString(ini, rw, SectionName, QStringLiteral("Server"), Server, QString());
    AccessString(ini, rw, SectionName, QStringLiteral("User"), User, DefaultUser);
    AccessString(ini, rw, SectionName, QStringLiteral("Password"), Password, QString());
    if (rw == rwRead) {
        Server = Server.trimmed();
        // A blank user name falls back to DefaultUser, so the login is not tried without a name.
        // Password is left exactly as read.
        User = User.trimmed().isEmpty() ? DefaultUser : User.trimmed();
    }
}

TOptions_OtherMiniApp::TOptions_OtherMiniApp(int ownerAppID, int currentAppID)
    : m_ownerAppID(ownerAppID), m_currentAppID(currentAppID)
{
}

// The Sum, SayMoney and PrimarySchoolMath sections inherit this empty body, so they leave the file
// alone whatever IsActive() says.
void TOptions_OtherMiniApp::AccessIni(TIniFile&, TReadOrWrite) {}

TOptions::TOptions(int appID)
{
    // Only Main and MainFormPosition carry the ID in their section names. DatabaseBackup,
    // WebService, Update and Database use fixed names, so mini-apps working on the same file share
    // those values.
    Main = CreateByClass_AsPointer<TOptions_Main>(paddedSectionName("Main-", appID));
    MainFormPosition =
        CreateByClass_AsPointer<TOptions_MainFormPosition>(paddedSectionName("MainFormPosition-", appID));
    DatabaseBackup = CreateByClass_AsPointer<TOptions_DatabaseBackup>();
    Sum = CreateByClass_AsPointer<TOptions_Sum>(appID);
    SayMoney = CreateByClass_AsPointer<TOptions_SayMoney>(appID);
    PrimarySchoolMath = CreateByClass_AsPointer<TOptions_PrimarySchoolMath>(appID);
    WebService = CreateByClass_AsPointer<TOptions_WebService>();
    Update = CreateByClass_AsPointer<TOptions_Update>();
    Database = CreateByClass_AsPointer<TOptions_Database>();
}

void TOptions::LoadFromIni(const QString& iniFilePath)
{
    TIniFile ini(iniFilePath);
    AccessAll(ini, rwRead);
}

bool TOptions::SaveToIni(const QString& iniFilePath)
{
    // One replacement of the file for all keys: a kill in the middle leaves
    // the window's keys and the run count all old or all new.
    TIniFileBatch batch(iniFilePath);
    // Opened after the batch and on the same path, so that the writes of AccessAll fall within it.
    TIniFile ini(iniFilePath);
    AccessAll(ini, rwWrite);
    // Commit stands in its own statement so that it runs before WriteFailed is asked and is not
    // skipped by the && below; a failure of either gives false.
    const bool written = batch.Commit();
    return written && !ini.WriteFailed();
}
