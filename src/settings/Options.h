#pragma once

#include "IniOptions.h"

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// Start-up facts of the mini-app: when it was installed, when it last ended,
// how many runs ended normally, which module was active last. Date-times
// whose day count is 0 (wx::zeroDateTime()) mean "not known".
class TOptions_Main : public TzIniOptionSection
{
public:
    explicit TOptions_Main(const QString& sectionName);

    QDateTime InstallDateTime;
    QDateTime TerminatedDateTime;
    int LaunchCount = 0;
    int LastModuleID = 0;

    const QString& SectionName() const { return m_sectionName; }
    // Adds one ended run to LaunchCount; a count at the largest int (a
    // file edited by hand) stays there instead of wrapping round.
    void CountLaunch();
    // Reading starts from LastModuleID, InstallDateTime and
    // TerminatedDateTime at 0; an InstallDateTime still 0 afterwards becomes
    // TClock::Now(), so the first completed run records its start.
    void AccessIni(TIniFile& ini, TReadOrWrite rw) override;

private:
    QString m_sectionName;
};

// The main window's state and its normal (not maximised) rectangle.
class TOptions_MainFormPosition : public TzIniOptionSection
{
public:
    explicit TOptions_MainFormPosition(const QString& sectionName);

    bool IsMaximized = false;
    TWect NormalWect;

    const QString& SectionName() const { return m_sectionName; }
    void AccessIni(TIniFile& ini, TReadOrWrite rw) override;

    // While maximised only the state is recorded: NormalWect keeps the last
    // normal rectangle, which the window returns to when restored.
    void SaveMainFormSize(const QRect& normalGeometry, bool maximized);
    // The rectangle to give the window, or none when the saved one does not
    // lie inside the work area or is smaller than 400 x 400 (the window then
    // keeps its default placement). Maximising follows IsMaximized either
    // way. The saved rectangle and the work area are both in screen
    // coordinates: the rectangle is given back as saved, never moved by the
    // work area's corner (a top panel would push the window down at every
    // start).
    static std::optional<QRect> RestorableRect(const TWect& wect, const QRect& workArea);

private:
    QString m_sectionName;
};

// Backup switches and target folders; the section is shared by the mini-apps
// of one folder. Values equal to their defaults (false, empty) leave the file.
class TOptions_DatabaseBackup : public TzIniOptionSection
{
public:
    static inline const QString SectionName = QStringLiteral("DatabaseBackup");

    bool TimerBackupUsed = false;
    QString TimerBackupDisk1;
    QString TimerBackupDisk2;
    bool ExitingBackupUsed = false;
    QString ExitingBackupDisk1;
    QString ExitingBackupDisk2;
    // The folder (a drive on Windows) that every closing backs up to, even
    // with both switches off. Kept in the file only when it differs from
    // DefaultForcedBackupDisk(), so a moved home folder moves it too.
    QString ForcedBackupDisk = DefaultForcedBackupDisk();

    // "D:" on Windows, the user's home folder elsewhere.
    static QString DefaultForcedBackupDisk();

    void AccessIni(TIniFile& ini, TReadOrWrite rw) override;
};

// Where the web panes and the popular list go: "ClientRootUrl" replaces the
// maker's client service address (a shop's own server, or the stand-in for
// tests); "none" turns the remote pages off so the panes show the built-in
// ones. Empty (the default, kept out of the file) means the maker's address.
class TOptions_WebService : public TzIniOptionSection
{
public:
    static inline const QString SectionName = QStringLiteral("WebService");

    QString ClientRootUrl;

    void AccessIni(TIniFile& ini, TReadOrWrite rw) override;
};

// Where updates come from and how their archives open: "FileStoreUrl"
// replaces the maker's file store address (a shop's own server, or the
// stand-in for tests); "ArchivePassword" is the password the published
// archives are made with. Both are kept out of the file at their defaults
// (empty: the maker's address; the maker's password).
class TOptions_Update : public TzIniOptionSection
{
public:
    static inline const QString SectionName = QStringLiteral("Update");
    static inline const QString DefaultArchivePassword = QStringLiteral("OrchidPlumTea");

    QString FileStoreUrl;
    QString ArchivePassword = DefaultArchivePassword;

    void AccessIni(TIniFile& ini, TReadOrWrite rw) override;
};

// Where the database is: "Server" empty (the default) is the embedded file
// in the program folder; otherwise a Firebird server as "host/port:path" or
// "host:path" (path may be an alias of the server). "User" and "Password" are
// the server's login; an empty password is the program's default database
// password (TFirebirdConnectionParams::DefaultPassword). The embedded engine
// ignores the password. Values equal to their defaults leave the file.
class TOptions_Database : public TzIniOptionSection
{
public:
    static inline const QString SectionName = QStringLiteral("Database");
    static inline const QString DefaultUser = QStringLiteral("SYSDBA");

    QString Server;
    QString User = DefaultUser;
    QString Password;

    void AccessIni(TIniFile& ini, TReadOrWrite rw) override;
};

// The option sections of other mini-apps of the shell. Each belongs to one
// mini-app ID and touches the file only in that mini-app; this build carries
// none of their keys, so here they read and write nothing.
class TOptions_OtherMiniApp : public TzIniOptionSection
{
public:
    TOptions_OtherMiniApp(int ownerAppID, int currentAppID);

    bool IsActive() const { return m_ownerAppID == m_currentAppID; }
    void AccessIni(TIniFile& ini, TReadOrWrite rw) override;

private:
    int m_ownerAppID;
    int m_currentAppID;
};

class TOptions_Sum : public TOptions_OtherMiniApp
{
public:
    explicit TOptions_Sum(int currentAppID) : TOptions_OtherMiniApp(1, currentAppID) {}
};

class TOptions_SayMoney : public TOptions_OtherMiniApp
{
public:
    explicit TOptions_SayMoney(int currentAppID) : TOptions_OtherMiniApp(2, currentAppID) {}
};

class TOptions_PrimarySchoolMath : public TOptions_OtherMiniApp
{
public:
    explicit TOptions_PrimarySchoolMath(int currentAppID) : TOptions_OtherMiniApp(4, currentAppID) {}
};

// The program's options file (TApp::OptionsIniFilePath()). It is read once
// when the main window is created and written when it goes; between the two
// the fields live in memory only.
class TOptions : public TzIniOptions
{
public:
    // Section names "Main-%s" and "MainFormPosition-%s" with the 3-digit
    // padded ID ("Main-005"), so mini-apps sharing a folder keep theirs apart.
    explicit TOptions(int appID);

    TOptions_Main* Main;
    TOptions_MainFormPosition* MainFormPosition;
    TOptions_DatabaseBackup* DatabaseBackup;
    TOptions_Sum* Sum;
    TOptions_SayMoney* SayMoney;
    TOptions_PrimarySchoolMath* PrimarySchoolMath;
    TOptions_WebService* WebService;
    TOptions_Update* Update;
    TOptions_Database* Database;

    // A missing file reads as all defaults.
    void LoadFromIni(const QString& iniFilePath);
    // All keys in one replacement of the file (or of the batch open on it).
    // False when a write did not reach the file; the file is never left half
    // written.
    bool SaveToIni(const QString& iniFilePath);
};
