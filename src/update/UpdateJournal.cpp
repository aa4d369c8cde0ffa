/*
 * Stores the progress of a file replacement as JSON and, after an interruption, carries it through
 * or takes it back. Recover reads the journal and lets the stored state and the digests of the new
 * files choose between Replace, RollBack and Discard. The disk itself also shows progress: a
 * staged file that is gone was already renamed, and a kept name that is gone is not restored
 * again. That is why an interrupted recovery can be run again.
 */
#include "UpdateJournal.h"

#include "platform/Files.h"
#include "update/UpdateSignature.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QString KeyState = QStringLiteral("state");
const QString KeyFiles = QStringLiteral("files");
const QString KeyMaster = QStringLiteral("master");
const QString KeySha256 = QStringLiteral("sha256");
const QString KeyHadOld = QStringLiteral("old");
const QString KeyPermissions = QStringLiteral("permissions");

// Write stores these words and Read compares against the same function, so a changed word makes a
// journal holding the old one Unreadable.
QString stateName(TUpdateJournal::State state)
{
    switch (state) {
    case TUpdateJournal::State::Staging:
        return QStringLiteral("staging");
    case TUpdateJournal::State::Replacing:
        return QStringLiteral("replacing");
    case TUpdateJournal::State::RollingBack:
        return QStringLiteral("rolling-back");
    }
    return {};
}

bool isFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

} // namespace

bool TUpdateJournal::Write(const QString& path, State state, const QList<TEntry>& entries)
{
    QJsonArray files;
    for (const TEntry& e : entries)
        files.append(QJsonObject{{KeyMaster, e.MasterFilePath},
                                 {KeySha256, QString::fromLatin1(e.Sha256.toHex())},
                                 {KeyHadOld, e.HadOld},
                                 {KeyPermissions, e.Permissions}});
    const QByteArray bytes = QJsonDocument(QJsonObject{{KeyState, stateName(state)}, {KeyFiles, files}}).toJson();
    const QString temporary = path + QStringLiteral(".part");
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    // The bytes are synced before the rename, so the journal's name never stands for content that
    // is not yet on the disk. Until the rename an earlier journal at path stays whole.
    if (!written || wx::platform::syncFile(temporary) != 0 || wx::platform::replaceFile(temporary, path) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return wx::platform::syncFolder(QFileInfo(path).absolutePath()) == 0;
}

bool TUpdateJournal::Read(const QString& path, State& state, QList<TEntry>& entries)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Broken JSON gives an empty object, hence an empty name that matches no state. Use state and
    // entries only after true: a bad entry returns with the list half filled.
    const QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    const QString name = root.value(KeyState).toString();
    if (name == stateName(State::Staging))
        state = State::Staging;
    else if (name == stateName(State::Replacing))
        state = State::Replacing;
    else if (name == stateName(State::RollingBack))
        state = State::RollingBack;
    else
        return false;
    entries.clear();
    for (const QJsonValue& value : root.value(KeyFiles).toArray()) {
        const QJsonObject file = value.toObject();
        TEntry e;
        e.MasterFilePath = file.value(KeyMaster).toString();
        e.Sha256 = QByteArray::fromHex(file.value(KeySha256).toString().toLatin1());
        e.HadOld = file.value(KeyHadOld).toBool();
        e.Permissions = file.value(KeyPermissions).toInt();
        // fromHex skips characters that are no hex digits, so a damaged digest shows up as a wrong
        // length: 64 digits give 32 bytes, 62 give 31.
        if (e.MasterFilePath.isEmpty() || e.Sha256.size() != 32)
            return false;
        entries << e;
    }
    return !entries.isEmpty();
}

bool TUpdateJournal::Remove(const QString& path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return false;
    wx::platform::syncFolder(QFileInfo(path).absolutePath());
    return true;
}

void TUpdateJournal::SyncFolders(const QList<TEntry>& entries)
{
    QSet<QString> folders;
    for (const TEntry& e : entries)
        folders.insert(QFileInfo(e.MasterFilePath).absolutePath());
    for (const QString& folder : folders)
        wx::platform::syncFolder(folder);
}

bool TUpdateJournal::Replace(const QList<TEntry>& entries, QString* failedMasterFile)
{
    for (const TEntry& e : entries) {
        // Renamed before a cut: the new file has its name already.
        if (!isFile(StagedPath(e.MasterFilePath)))
            continue;
        Step(QStringLiteral("rename ") + QFileInfo(e.MasterFilePath).fileName());
        // Stops at the first failure and leaves the files renamed so far as they are; undoing them
        // is up to the caller, as Recover does by going on to RollBack.
        if (wx::platform::replaceFile(StagedPath(e.MasterFilePath), e.MasterFilePath) != 0) {
            if (failedMasterFile)
                *failedMasterFile = e.MasterFilePath;
            return false;
        }
    }
    SyncFolders(entries);
    return true;
}

void TUpdateJournal::RollBack(const QList<TEntry>& entries)
{
    for (const TEntry& e : entries) {
        const QString kept = KeptPath(e.MasterFilePath);
        if (e.HadOld) {
            // The kept name still points at the old file: renaming it back
            // restores it in one step (or does nothing when it was never
            // replaced, both names being one file).
            if (isFile(kept))
                wx::platform::replaceFile(kept, e.MasterFilePath);
        } else {
            QFile::remove(e.MasterFilePath);
        }
        QFile::remove(StagedPath(e.MasterFilePath));
    }
    SyncFolders(entries);
    // Needed even after the renames: a file that was never replaced still has both names here.
    ForgetKept(entries);
}

void TUpdateJournal::Discard(const QList<TEntry>& entries)
{
    for (const TEntry& e : entries)
        QFile::remove(StagedPath(e.MasterFilePath));
    // Its folder sync also covers the staged files removed above.
    ForgetKept(entries);
}

void TUpdateJournal::ForgetKept(const QList<TEntry>& entries)
{
    for (const TEntry& e : entries)
        QFile::remove(KeptPath(e.MasterFilePath));
    SyncFolders(entries);
}

bool TUpdateJournal::newFilesAreThere(const QList<TEntry>& entries)
{
    for (const TEntry& e : entries) {
        const QString staged = StagedPath(e.MasterFilePath);
        // Each file is looked for where the cut left it. With A renamed and B not yet, A is hashed
        // under its own name and B as B.wxnew. An unreadable file gives an empty digest, which
        // never equals the 32 bytes Read demands.
        const QString& where = isFile(staged) ? staged : e.MasterFilePath;
        if (!isFile(where) || TUpdateSignature::FileSha256(where) != e.Sha256)
            return false;
    }
    return true;
}

TUpdateJournal::Outcome TUpdateJournal::Recover(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        // A journal cut short while it was written never counted.
        QFile::remove(path + QStringLiteral(".part"));
        return Outcome::NoJournal;
    }
    State state = State::Staging;
    QList<TEntry> entries;
    if (!Read(path, state, entries))
        return Outcome::Unreadable;
    // When a new file is missing or altered, or Replace fails, state is still Replacing and
    // control ends in the roll back below.
    if (state == State::Replacing && newFilesAreThere(entries)) {
        Step(QStringLiteral("complete"));
        if (Replace(entries)) {
            // The journal goes first: a cut after it leaves only spare _bak files, while dropping
            // those first could leave a Replacing journal with no old files to go back to.
            Remove(path);
            ForgetKept(entries);
            return Outcome::Completed;
        }
    }
    if (state == State::Staging) {
        // No old file was touched yet.
        Step(QStringLiteral("discard"));
        Discard(entries);
    } else {
        // Written first: a second cut while the old files come back goes on
        // bringing them back, whatever half of the new ones it left.
        Step(QStringLiteral("roll back"));
        Write(path, State::RollingBack, entries);
        RollBack(entries);
    }
    // Comes last, so that a cut before it makes the next recovery repeat the undo.
    Remove(path);
    return Outcome::RolledBack;
}
