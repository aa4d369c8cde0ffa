#pragma once

#include "ui/BaseFrameDataGrid.h"

#include <QDateTime>
#include <QTimer>

#include <optional>
#include <utility>

class QLabel;
class QMenu;
class QToolButton;
class TScanCatcher;
class T005WxExpressKeyCatchUp;

// The list of stored tracks with the toolbar of the WeChat express window.
class TFrameWxExpressTrackGrid : public TBaseFrameDataGrid
{
    Q_OBJECT

public:
    explicit TFrameWxExpressTrackGrid(QWidget* parent = nullptr);

    void LoadRecords_All();
    void LoadRecords_ByDateRange(const QDateTime& ss, const QDateTime& ee);

    // Lists the tracks of every period whose number begins with the text,
    // or whose receiver holds its words, phone number or a phone's last four
    // digits. Empty text returns to the period.
    void Search(const QString& text);
    // The pause in the typing after which the search runs.
    static constexpr int SearchPauseMs = 120;
    // Opens the search strip with the focus in its box (Ctrl+F).
    void OpenSearch();
    // Hides the search strip and lists the period shown before the search.
    void CloseSearch();
    bool IsSearching() const { return m_searching; }
    // "找到 N 条" beside the search box, or what to type.
    QLabel* lblSearchCount = nullptr;

    // What the search strip says of the matches: their count, that they are
    // being counted (the newest shown), that there are more than the cap,
    // and that older sendings are still being keyed.
    static QString SearchCountText(int rows, bool counting, bool capped, bool keying);
    // The status bar's text while tracks are keyed beside the window.
    static QString KeyingText(int passed, int total);

    // The question before a track is deleted.
    static QString DeleteQuestion(int companyID, const QString& waybillNo, const QString& receiverAddress);

    void btnAddTrack_1Click() { addTrack(1); }
    void btnAddTrack_2Click() { addTrack(2); }
    void btnAddTrack_MoreClick();
    void btnViewClick();
    void btnModifyClick();
    void btnAddTrack_DupClick();
    void btnDeleteClick();
    // Ctrl+Z right after a delete: the track comes back from the recycle bin.
    void UndoDelete();
    // The recycle bin, the statistics and the courier's handover list.
    void btnRecycleBinClick();
    void btnStatsClick();
    void btnHandoverClick();
    // Deletes for good what went into the recycle bin too long ago (at closing).
    void PurgeRecycleBin();

    QToolButton* btnAddTrack_1 = nullptr;
    QToolButton* btnAddTrack_2 = nullptr;
    QToolButton* btnAddTrack_More = nullptr;
    QToolButton* btnView = nullptr;
    QToolButton* btnModify = nullptr;
    QToolButton* btnAddTrack_Dup = nullptr;
    QToolButton* btnDelete = nullptr;
    // The grid's save dialog (xlsx, txt, csv, htm, rtf) for the list shown.
    QToolButton* btnExport = nullptr;
    QToolButton* btnStats = nullptr;
    QToolButton* btnHandover = nullptr;
    QToolButton* btnRecycleBin = nullptr;
    QMenu* PopupMenuMoreExpress = nullptr;

protected:
    // Enter alone in the list views the row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A scan typed anywhere in the main window outside a text input opens
    // the fill-in dialog of the number's courier with the number in it.
    TScanCatcher* m_scanCatcher = nullptr;
    // The period listed before a search: none for all tracks.
    std::optional<std::pair<QDateTime, QDateTime>> m_period;
    bool m_searching = false;
    bool m_keysCaughtUp = false;
    // A tick of the catch-up is under way on the server worker.
    bool m_keyTickRunning = false;
    // Keys a local file's tracks beside the window; why it failed, said at
    // the next search.
    T005WxExpressKeyCatchUp* m_keyWorker = nullptr;
    QString m_keyError;
    // The track the last delete moved to the recycle bin, while nothing else
    // changed the list since.
    int m_undoTrackID = 0;
    QTimer m_searchDelay;
    // Keys the tracks an older version stored: on a server a few hundred at
    // a time on the server worker, a local file on a thread of its own.
    QTimer m_keyCatchUp;
    void startKeyCatchUp();
    void catchUpSearchKeysTick();
    void keysCaughtUpBy(int keyed, int tracksPerTick);
    void keyCatchUpEnded(bool ok, const QString& error);
    void buildSearch();
    void buildRightMenu();
    // Lists the period again when a search is shown.
    void returnToPeriod();
    // The count of a search's matches, and that the list may grow while the
    // keys are still being made.
    void showSearchCount();
    // The fill-in dialog, with a number scanned into the list when there is one.
    void addTrack(int companyID, const QString& scannedNumber = {});
    void addScannedTrack(const QString& scanned);
    void installShortcuts();
    void load(const QDateTime* ss, const QDateTime* ee);
};
