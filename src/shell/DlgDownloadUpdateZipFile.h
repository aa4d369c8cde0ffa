#pragma once

#include "net/HttpAnswerGuard.h"

#include <QDialog>
#include <QFile>
#include <QPointer>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QTimer;

// Downloads the update archive with a progress bar. The download starts by
// itself once the dialog shows; it closes with OK when the whole archive is
// on disk, with Cancel after a failure or when the user closes it with its
// close box. A file that did not arrive whole is deleted. The archive goes to
// the disk as it arrives, held to a size of its own (THttpAnswerGuard): an
// archive announced or grown past it is aborted at once.
class TDlgDownloadUpdateZipFile : public QDialog
{
    Q_OBJECT

public:
    explicit TDlgDownloadUpdateZipFile(QWidget* parent = nullptr);

    // An update archive holds the program and a few of its files; an answer
    // larger than this is none.
    static constexpr qint64 MaxArchiveBytes = 256LL * 1024 * 1024;

    // Trims and keeps the address and the archive path; when both are set,
    // makes the archive's folder and deletes an old archive. True when no
    // old archive is left.
    bool Init(const QString& remoteUrl, const QString& localFilePath, qint64 maxBytes = MaxArchiveBytes);

    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* Timer1 = nullptr;

    // The download failure's text.
    static inline const QString FailureText =
        QStringLiteral("下载失败，请检查网络是否连接！或者服务器繁忙，请稍后再试！");

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void onTimer();
    void startDownload();
    void onReadyRead();
    void onFinished();
    void dropPartialFile();

    QString FRemoteURL;
    QString FLocalFilePath;
    qint64 FMaxBytes = MaxArchiveBytes;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QPointer<THttpAnswerGuard> m_guard;
    QFile m_file;
    bool m_writeFailed = false;
};

class TDlgDownloadUpdateZipFile_UI
{
public:
    // Shows the dialog modally; true when the archive arrived whole.
    static bool Execute(QWidget* owner, const QString& remoteUrl, const QString& localFilePath,
                        qint64 maxBytes = TDlgDownloadUpdateZipFile::MaxArchiveBytes);
};
