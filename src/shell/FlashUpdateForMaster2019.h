#pragma once

#include "update/UpdateParamRecord.h"
#include "update/UpdateSignature.h"

#include <QString>

#include <functional>

class QWidget;

// The update seen from the running program: the check against the
// information text, the download, the checks of what was downloaded, and
// the hand-over to the updater copy. Boxes are owned by the given window
// (the main window).
class TxFlashUpdateForMaster2019
{
public:
    // What a check ends with: true when an update was handed over.
    using TDone = std::function<void(bool handedOver)>;

    // Both checks send the request for the information text and return at
    // once; the answer is dealt with when it comes (within the HTTP
    // time-out), then done runs. Nothing happens once the owner is gone.
    // While a check of the same kind is under way, another one ends at once
    // with false: its boxes would only repeat the first one's.
    //
    // Silent: asks only when a newer, correctly signed version is published
    // and a rule for this version says "ask" or "force", and only once the
    // owner's window is idle (TWhenIdle).
    static void Update_Auto(const TUpdateParamRecord& r, QWidget* owner, TDone done = {});
    // Reports every outcome in a box; the rules are not consulted.
    static void Update_Manual(const TUpdateParamRecord& r, QWidget* owner, TDone done = {});
    // Downloads the archive, checks it against the signed digest, unpacks it
    // into the update folder and hands over to the updater copy. True when
    // the hand-over was made. manual: an archive that is not the signed one
    // is reported. The check and the unpacking run on a thread of their own
    // while the window paints (its input waits); an archive beyond the
    // unpacking's limits (TUnpackLimits) is refused with a box.
    static bool DownloadZip_UnZip_WinExec(const TUpdateParamRecord& r, const TUpdateSignature::TSignedInfo& info,
                                          bool manual, QWidget* owner);
    // Removes the update folder, unless a process (this one or another)
    // holds it for an update under way; a replacement cut short is first
    // finished or undone. True when it is gone.
    static bool DeleteUpdateDir(const QString& updateDir);

    static QString UpdateDirOf(const TUpdateParamRecord& r) { return r.MasterDir + QStringLiteral("_TempUpdate/"); }
    // The arguments the updater copy is started with: the master's file name,
    // the id of this process (the updater waits for it to end), then the
    // arguments this program was started with, so that the updated program
    // starts the same way (its --home included).
    static QStringList UpdaterArguments(const QString& masterExeName, qint64 pid, const QStringList& ownArguments);

    // The information text is a few lines of versions, rules and a
    // signature; a larger answer is none and is not read.
    static constexpr qint64 MaxInfoBytes = 64 * 1024;

    static inline const QString VerifyFailedText = QStringLiteral("升级包校验失败");
    static inline const QString BusyText = QStringLiteral("另一个程序正在升级本软件，请等它完成后再试。");

private:
    static void autoAnswer(const TUpdateParamRecord& r, const QString& text, QWidget* owner, const TDone& done);
    static bool manualAnswer(const TUpdateParamRecord& r, bool fetched, const QString& text, QWidget* owner);
    static void fetchInfo(const TUpdateParamRecord& r, QWidget* owner, bool& underWay,
                          std::function<void(bool fetched, const QString& text, TDone done)> answer,
                          TDone done);
    static bool askOrTell(const QString& version, bool ask, QWidget* owner);
    static bool handOver(const QString& updateDir, QWidget* owner);
};
