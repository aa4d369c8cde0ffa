/*
 * Downloads one file to a local path while a modal dialog shows the progress. Init stores the
 * address, path and size limit and must run before the dialog is shown; a timer then starts the
 * transfer once the window is visible. Chunks go to the file as they arrive, and onFinished judges
 * the result as a whole. m_reply is set only while a transfer is under way, which is how reject()
 * knows whether there is something to abort. The dialog is accepted only for a file that passed
 * the checks; otherwise the partial file is removed.
 */
#include "DlgDownloadUpdateZipFile.h"

#include "net/HttpAnswerGuard.h"
#include "ui/DialogPlacement.h"
#include "ui/Procedure.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A download that receives nothing for this long has failed.
constexpr int StallTimeoutMs = 30000;

} // namespace

TDlgDownloadUpdateZipFile::TDlgDownloadUpdateZipFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgDownloadUpdateZipFile"));
    setWindowTitle(QStringLiteral("下载升级包"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(430, 142);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("正在下载更新，请稍侯..."), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOK->hide();
    btnCancel->hide();
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addStretch();
    layout->addWidget(label);
    layout->addWidget(ProgressBar1);
    layout->addStretch();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(TxDialogPlacement::PositionOnWorkArea(screen->availableGeometry(), size()));

    m_network = new QNetworkAccessManager(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    // Ticks before the window is visible do nothing, so the transfer starts at most about 200 ms
    // after the dialog appears, with its event loop running.
    connect(Timer1, &QTimer::timeout, this, &TDlgDownloadUpdateZipFile::onTimer);
    Timer1->start();
}

// False when the address or path is blank after trimming, or when an old file at the path could
// not be removed. Missing parent folders are created here because opening the file would not
// create them.
bool TDlgDownloadUpdateZipFile::Init(const QString& remoteUrl, const QString& localFilePath, qint64 maxBytes)
{
    FMaxBytes = maxBytes;
    FRemoteURL = remoteUrl.trimmed();
    FLocalFilePath = localFilePath.trimmed();
    if (FRemoteURL.isEmpty() || FLocalFilePath.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(FLocalFilePath).absolutePath());
    QFile::remove(FLocalFilePath);
    return !QFileInfo::exists(FLocalFilePath);
}

void TDlgDownloadUpdateZipFile::onTimer()
{
    if (!isVisible())
        return;
    // Stopped first, so that the download starts only once.
    Timer1->stop();
    // Without an address or a path the dialog waits for its close box.
    if (!FRemoteURL.isEmpty() && !FLocalFilePath.isEmpty())
        startDownload();
}

void TDlgDownloadUpdateZipFile::startDownload()
{
    m_file.setFileName(FLocalFilePath);
    // With no reply set, onFinished goes straight to its failure branch, so an unwritable path
    // ends with the same box as a failed transfer.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        onFinished();
        return;
    }
    QNetworkRequest request{QUrl(FRemoteURL)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(StallTimeoutMs);
    m_reply = m_network->get(request);
    // Written to the file as it comes, and never more than the limit: an
    // answer announced or grown past it is aborted.
    m_guard = THttpAnswerGuard::Watch(m_reply, {0, FMaxBytes, {}, true});
    connect(m_reply, &QNetworkReply::readyRead, this, &TDlgDownloadUpdateZipFile::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // The total is -1 while the server announces no length; the bar then stays at 0. For
        // 10,485,760 bytes the maximum is 10240, and half of it received shows 5120. The lower
        // bound of 1 matters for files under 1 KB, since a range of 0 to 0 would turn the bar into
        // a busy indicator.
        if (total > 0) {
            // The bar counts in kilobytes so that large archives fit an int.
            ProgressBar1->setMaximum(static_cast<int>(qMax<qint64>(1, total / 1024)));
            ProgressBar1->setValue(static_cast<int>(qMin(received, total) / 1024));
        }
    });
    // Queued: a refusal aborts the reply inside one of its own signals, and
    // the box of the failure must not open in there.
    connect(
        m_reply, &QNetworkReply::finished, this,
        [this, reply = m_reply] {
            // Disconnecting does not recall a queued call already posted. If the user cancelled
            // meanwhile, m_reply is null and the late call is dropped.
            if (reply && reply == m_reply)
                onFinished();
        },
        Qt::QueuedConnection);
}

void TDlgDownloadUpdateZipFile::onReadyRead()
{
    if (!m_reply)
        return;
    const QByteArray chunk = m_reply->readAll();
    // A short write, as on a full disk, is only noted here; onFinished turns it into a failure.
    if (m_file.write(chunk) != chunk.size())
        m_writeFailed = true;
}

void TDlgDownloadUpdateZipFile::onFinished()
{
    bool ok = false;
    QString refusal;
    if (m_reply) {
        // A refused answer is not read further; otherwise the bytes still waiting in the reply are
        // written before the size is compared.
        const bool refused = m_guard && m_guard->Refusal() != THttpAnswerGuard::TRefusal::None;
        if (refused)
            refusal = m_guard->RefusalText();
        else
            onReadyRead();
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Gives 0 when the header is absent, and the size check is then skipped. With 1,000,000
        // announced, a file of 999,000 bytes fails.
        const qint64 expected = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        ok = !refused && m_reply->error() == QNetworkReply::NoError && status == 200 && !m_writeFailed;
        // flush pushes out buffered bytes, so a write error that shows only now still fails the
        // download.
        ok = ok && m_file.flush() && (expected <= 0 || m_file.size() == expected);
        m_reply->disconnect(this);
        m_reply->deleteLater();
        // Cleared before the failure box opens, since that box runs an event loop of its own.
        m_reply = nullptr;
    }
    m_file.close();
    if (!ok) {
        dropPartialFile();
        TProcedure::MsgBox(this, refusal.isEmpty() ? FailureText : FailureText + QStringLiteral("\r\n\r\n") + refusal,
                           QString(), TProcedure::MB_ICONERROR);
        QDialog::reject();
        return;
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    ProgressBar1->repaint();
    // Leaves the full bar visible for half a second. Until done() runs, the result is not yet
    // Accepted, so closing the window in that time still cancels and removes the file.
    QTimer::singleShot(500, this, [this] { done(QDialog::Accepted); });
}

void TDlgDownloadUpdateZipFile::dropPartialFile()
{
    // Closed first because Windows does not delete a file that is open.
    m_file.close();
    if (!FLocalFilePath.isEmpty())
        QFile::remove(FLocalFilePath);
}

void TDlgDownloadUpdateZipFile::reject()
{
    // The close box (or Esc) cancels a download under way.
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        // abort() emits finished; with the signals cut, the user's own cancel does not bring up
        // the failure box.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    Timer1->stop();
    // Once done() has set Accepted, a later reject() leaves the finished file in place.
    if (result() != QDialog::Accepted)
        dropPartialFile();
    QDialog::reject();
}

void TDlgDownloadUpdateZipFile::closeEvent(QCloseEvent* event)
{
    event->accept();
    reject();
}

bool TDlgDownloadUpdateZipFile_UI::Execute(QWidget* owner, const QString& remoteUrl, const QString& localFilePath,
                                           qint64 maxBytes)
{
    TDlgDownloadUpdateZipFile dialog(owner);
    dialog.Init(remoteUrl, localFilePath, maxBytes);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Trimmed like the path in Init, so that it names the same file. If the dialog has already
    // removed it, this does nothing.
    if (!ok)
        QFile::remove(localFilePath.trimmed());
    return ok;
}
