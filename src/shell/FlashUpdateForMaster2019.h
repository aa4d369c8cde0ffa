#pragma once

#include "update/UpdateParamRecord.h"
#include "update/UpdateSignature.h"

#include <QString>

class QWidget;

// The update seen from the running program: the check against the
// information text, the download, the checks of what was downloaded, and
// the hand-over to the updater copy. Boxes are owned by the given window
// (the main window).
class TxFlashUpdateForMaster2019
{
public:
    // Silent: asks only when a newer, correctly signed version is published
    // and a rule for this version says "ask" or "force".
    static bool Update_Auto(const TUpdateParamRecord& r, QWidget* owner);
    // Reports every outcome in a box; the rules are not consulted.
    static bool Update_Manual(const TUpdateParamRecord& r, QWidget* owner);
    // Downloads the archive, checks it against the signed digest, unpacks it
    // into the update folder and hands over to the updater copy. True when
    // the hand-over was made. manual: a refused archive is reported.
    static bool DownloadZip_UnZip_WinExec(const TUpdateParamRecord& r, const TUpdateSignature::TSignedInfo& info,
                                          bool manual, QWidget* owner);
    // Removes the update folder; true when it is gone.
    static bool DeleteUpdateDir(const QString& updateDir);

    static QString UpdateDirOf(const TUpdateParamRecord& r) { return r.MasterDir + QStringLiteral("_TempUpdate/"); }
    // The arguments the updater copy is started with: the master's file name,
    // the id of this process (the updater waits for it to end), then the
    // arguments this program was started with, so that the updated program
    // starts the same way (its --home included).
    static QStringList UpdaterArguments(const QString& masterExeName, qint64 pid, const QStringList& ownArguments);

    static inline const QString VerifyFailedText = QStringLiteral("升级包校验失败");

private:
    static bool askOrTell(const QString& version, bool ask, QWidget* owner);
    static bool handOver(const QString& updateDir, QWidget* owner);
};
