/*
 * Makes disk-full conditions for tests in two ways. TFullDisk mounts a small tmpfs on its
 * temporary folder, and Fill and Free grow and remove one filler file there. The RLIMIT_FSIZE
 * route needs no mount: it caps file sizes in a child process or, through TFileSizeLimit, in this
 * one until the object is destroyed.
 */
#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString kFiller = QStringLiteral("filler.bin");

} // namespace

TFullDisk::TFullDisk(int megabytes)
{
    if (!m_dir.isValid())
        return;
    const QByteArray options = "size=" + QByteArray::number(megabytes) + "m,mode=0755";
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

TFullDisk::~TFullDisk()
{
    // Runs before m_dir is destroyed, so the folder is unmounted before its removal; MNT_DETACH
    // works even while files there are open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

QString TFullDisk::FilePath(const QString& name) const
{
    return QDir(m_dir.path()).filePath(name);
}

qint64 TFullDisk::FreeBytes() const
{
    return QStorageInfo(m_dir.path()).bytesAvailable();
}

bool TFullDisk::Fill(qint64 leaveFree)
{
    // Without the mount the filler would eat the space of the real disk.
    if (!m_mounted)
        return false;
    QFile filler(FilePath(kFiller));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    if (leaveFree > 0) {
        // With 4194304 bytes free and leaveFree 10000, 1021 blocks are written and 12288 bytes
        // stay free.
        for (qint64 left = (FreeBytes() - leaveFree) / block.size(); left > 0; --left) {
            if (filler.write(block) != block.size())
                return false;
        }
        filler.close();
        const qint64 free = FreeBytes();
        return free >= leaveFree && free < leaveFree + block.size();
    }
    // Writes until the file system refuses: what is left is less than a page.
    while (filler.write(block) == block.size()) {
    }
    filler.write(block.left(512));
    filler.close();
    return FreeBytes() < 4096;
}

void TFullDisk::Free()
{
    QFile::remove(FilePath(kFiller));
}

void TFullDisk::LimitFileSize(QProcess& process, qint64 bytes)
{
    process.setChildProcessModifier([bytes] { LimitFileSizeInChild(bytes); });
}

void TFullDisk::LimitFileSizeInChild(qint64 bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    // Lowering the hard limit too keeps an unprivileged child from raising it again.
    limit.rlim_max = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::TFileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_oldCurrent = limit.rlim_cur;
    m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    // The hard limit stays, so the destructor may raise the soft one back.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!m_active)
        ::signal(SIGXFSZ, m_oldHandler);
}

TFileSizeLimit::~TFileSizeLimit()
{
    if (!m_active)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_oldCurrent);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, m_oldHandler);
}
