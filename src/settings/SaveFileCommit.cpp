/*
 * Lets a QSaveFile replace its target only when it holds exactly the expected number of bytes.
 * Checks before the commit end in fail, which drops the temporary file and fills reason when one
 * is given.
 */
#include "SaveFileCommit.h"

#include <QSaveFile>

bool TSaveFileCommit::Commit(QSaveFile& file, qint64 expectedSize, QString* reason)
{
    const auto fail = [&](const QString& why) {
        if (reason)
            *reason = why.isEmpty() ? QStringLiteral("写入不完整") : why;
        if (file.isOpen()) {
            file.cancelWriting();
            file.commit(); // removes the temporary file; the old file stays
        }
        return false;
    };
    if (!file.isOpen())
        return fail(file.errorString());
    // Flushing first brings out write errors that buffering would still hide, before the size is
    // compared.
    if (file.error() != QFileDevice::NoError || !file.flush() || file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    const qint64 size = file.size();
    if (size != expectedSize)
        return fail(QStringLiteral("写入不完整：应写%1字节，实际%2字节（%3）")
                        .arg(expectedSize)
                        .arg(size)
                        .arg(file.errorString()));
    if (!file.commit()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}
