/*
 * Turns a period or a search text into a paged query, shows the rows in the grid and runs the
 * toolbar's commands on them. load and Search both go through OpenQuery; m_searching tells which
 * of the two is shown, and m_period keeps the period that closing a search goes back to. Both also
 * start the key catch-up, which works beside the window and repeats a shown search once it has
 * ended well. Commands that store, change or delete a track refresh the list afterwards, and
 * m_undoTrackID carries a deleted track from btnDeleteClick to UndoDelete until another command
 * clears it.
 */
#include "FrameWxExpressTrackGrid.h"

#include "core/ShellInterface.h"
#include "shell/FrameStatusBar.h"
#include "data/AnyDB.h"
#include "data/DataSetTranslator.h"
#include "data/PagedRowSource.h"
#include "miniapps/wxexpress/logic/005WxExpressServerWorker.h"
#include "miniapps/wxexpress/windows/WxExpressOtherDesks.h"
#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackDataSet.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackBin.h"
#include "miniapps/wxexpress/logic/005WxExpressKeyCatchUp.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackList.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "miniapps/wxexpress/windows/DlgWaitingForDup.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrackModify.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrackView.h"
#include "miniapps/wxexpress/windows/DlgWxExpressHandover.h"
#include "miniapps/wxexpress/windows/DlgWxExpressRecycleBin.h"
#include "miniapps/wxexpress/windows/DlgWxExpressStats.h"
#include "miniapps/wxexpress/windows/ScanCatcher.h"
#include "settings/Clock.h"
#include "ui/Procedure.h"

#include <QPointer>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <memory>

TFrameWxExpressTrackGrid::TFrameWxExpressTrackGrid(QWidget* parent) : TBaseFrameDataGrid(parent)
{
    DataSetTranslator1 = new TDataSetTranslator(this);
    DataSetTranslator1->LangStrings1 = T005WxExpressTrackList::TranslatorLines();
    // These four columns are text worked out by the callback from the row's own record, so a new
    // one needs an entry here as well as a case in CalcValue.
    SetCalcFields(
        {{QStringLiteral("Calc_CompanyName"), QMetaType(QMetaType::QString)},
         {QStringLiteral("Calc_ReceiverAddress"), QMetaType(QMetaType::QString)},
         {QStringLiteral("Calc_CreationDateTime"), QMetaType(QMetaType::QString)},
         {QStringLiteral("Calc_Freight"), QMetaType(QMetaType::QString)}},
        [](const QString& field, const QSqlRecord& row) { return T005WxExpressTrackDataSet::CalcValue(field, row); });
    SetDesignSelect(QStringLiteral("select * from T_005_WxExpress_Track"));
    F_TableName = T005WxExpressTrack::TableName();
    F_KeyFieldName = T005WxExpressTrack::KeyFieldName();

    btnAddTrack_1 = AddToolBarButton(QStringLiteral("btnAddTrack_1"), QStringLiteral("顺丰微信填单"));
    btnAddTrack_2 = AddToolBarButton(QStringLiteral("btnAddTrack_2"), QStringLiteral("德邦微信填单"));
    btnAddTrack_More = AddToolBarButton(QStringLiteral("btnAddTrack_More"), QStringLiteral("其它快递"));
    btnView = AddToolBarButton(QStringLiteral("btnView"), QStringLiteral("查看"));
    btnModify = AddToolBarButton(QStringLiteral("btnModify"), QStringLiteral("修改"));
    btnAddTrack_Dup = AddToolBarButton(QStringLiteral("btnAddTrack_Dup"), QStringLiteral("重复寄件"));
    btnDelete = AddToolBarButton(QStringLiteral("btnDelete"), QStringLiteral("删除"));
    btnExport = AddToolBarButton(QStringLiteral("btnExport"), QStringLiteral("导出"));
    btnStats = AddToolBarButton(QStringLiteral("btnStats"), QStringLiteral("统计"));
    btnHandover = AddToolBarButton(QStringLiteral("btnHandover"), QStringLiteral("交接单"));
    btnRecycleBin = AddToolBarButton(QStringLiteral("btnRecycleBin"), QStringLiteral("回收站"));
    if (btnBaseRefresh)
        InsertToolBarButton(btnBaseRefresh);
    if (btnBaseSearch) {
        InsertToolBarButton(btnBaseSearch);
        btnBaseSearch->show();
    }
    if (btnBaseToolsBox)
        btnBaseToolsBox->hide();
    F_DoubleClickButton = btnView;
    // Ctrl+click and Shift+click pick the rows of a handover list; the
    // other commands act on the current row.
    Grid1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    PopupMenuMoreExpress = new QMenu(this);
    // A disabled notice is the menu's one entry, so the button has something to open but nothing
    // in it can be chosen.
    QAction* none = PopupMenuMoreExpress->addAction(QStringLiteral("暂无其它快递，请联系Quorvel添加"));
    none->setEnabled(false);

    connect(btnAddTrack_1, &QToolButton::clicked, this, &TFrameWxExpressTrackGrid::btnAddTrack_1Click);
    connect(btnAddTrack_2, &QToolButton::clicked, this, &TFrameWxExpressTrackGrid::btnAddTrack_2Click);
    connect(btnAddTrack_More, &QToolButton::clicked, this, &TFrameWxExpressTrackGrid::btnAddTrack_MoreClick);
    connect(btnView, &QToolButton::clicked, this, &TFrameWxExpressTrackGrid::btnViewClick);
    connect(btnModify, &QToolButton::clicked, this, &TFrameWxExpressTrackGrid::btnModifyClick);
    connect(btnAddTrack_Dup, &QToolButton::clicked, this, &TFrameWxExpressTrackGrid::btnAddTrack_DupClick);
    connect(btnDelete, &QToolButton::clicked, this, &TFrameWxExpressTrackGrid::btnDeleteClick);
    connect(btnExport, &QToolButton::clicked, this, [this] {
        // With no records the export is left out altogether, so no empty file is offered.
        if (!Check_IsNoRecords())
            Sub_ExportToFile_ByModuleName({});
    });
    connect(btnStats, &QToolButton::clicked, this, &TFrameWxExpressTrackGrid::btnStatsClick);
    connect(btnHandover, &QToolButton::clicked, this, &TFrameWxExpressTrackGrid::btnHandoverClick);
    connect(btnRecycleBin, &QToolButton::clicked, this, &TFrameWxExpressTrackGrid::btnRecycleBinClick);
    // At closing, while the database is still open.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TFrameWxExpressTrackGrid::PurgeRecycleBin);
    buildSearch();
    installShortcuts();
    // The status line tells how many sendings the list holds, after every
    // load, refresh, search and deletion.
    connect(DataSource1, &TDataGridModel::Reloaded, this, [this] {
        TFrameStatusBar::SetListedCount(RecordCount());
        if (TShellInterface* shell = TShellInterface::Current())
            shell->SendingsChanged();
    });
    // A search's count comes after its first page, from beside the window.
    connect(DataSource1, &TDataGridModel::Counted, this, [this] {
        // While the count is running RecordCount stands for the rows listed so far, so the status
        // bar and the search strip are both written again once the real figure is in.
        TFrameStatusBar::SetListedCount(RecordCount());
        if (m_searching)
            showSearchCount();
    });
    // Sendings of other desks on the same server show up in the list.
    TWxExpressOtherDesks::Follow(this);
    AfterConstruction();
}

void TFrameWxExpressTrackGrid::installShortcuts()
{
    // Keys work anywhere in the main window while the list shows (the period
    // tree or the help pane may have the focus); each button's tooltip names
    // its key.
    const auto bind = [this](QToolButton* button, const QKeySequence& key, QWidget* scope) {
        // A null button is passed over, so an optional button of the base class may be bound
        // without a check at the call.
        if (!button)
            return;
        auto* shortcut = new QShortcut(key, scope);
        // The scope decides the reach: the frame itself makes the key work in the whole window,
        // while another widget, such as Grid1 for Delete, limits it to that widget's focus.
        shortcut->setContext(scope == this ? Qt::WindowShortcut : Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, button, [button] {
            // The key goes through the button's click and obeys its state: a hidden or disabled
            // button cannot be run from the keyboard.
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
        // Built from the button's text, which must be set before this: for btnModify the tooltip
        // reads 修改（F4）.
        button->setToolTip(QStringLiteral("%1（%2）").arg(button->text(), key.toString(QKeySequence::NativeText)));
    };
    bind(btnAddTrack_1, QKeySequence(Qt::Key_F2), this);
    bind(btnAddTrack_2, QKeySequence(Qt::Key_F3), this);
    bind(btnModify, QKeySequence(Qt::Key_F4), this);
    bind(btnAddTrack_Dup, QKeySequence(Qt::CTRL | Qt::Key_D), this);
    bind(btnBaseRefresh, QKeySequence(Qt::Key_F5), this);
    // Delete acts on the selected row only while the list has the focus; so
    // does Enter, which the list's key filter handles: it ends a scan too.
    bind(btnDelete, QKeySequence(Qt::Key_Delete), Grid1);
    btnView->setToolTip(QStringLiteral("%1（Enter）").arg(btnView->text()));
    Grid1->installEventFilter(this);
    m_scanCatcher = new TScanCatcher(this, [this](const QString& scanned) { addScannedTrack(scanned); });
    bind(btnExport, QKeySequence(Qt::CTRL | Qt::Key_E), this);
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, [this] {
        if (isVisible())
            UndoDelete();
    });
    buildRightMenu();
    // Ctrl+F opens the strip, or puts the focus back into it; it never
    // toggles it away.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        if (isVisible())
            OpenSearch();
    });
    btnBaseSearch->setToolTip(
        QStringLiteral("%1（%2）")
            .arg(btnBaseSearch->text(), QKeySequence(Qt::CTRL | Qt::Key_F).toString(QKeySequence::NativeText)));
}

void TFrameWxExpressTrackGrid::buildRightMenu()
{
    // The list's commands under the right mouse button too, with their keys.
    PopupMenuRight = new QMenu(this);
    PopupMenuRight->setObjectName(QStringLiteral("PopupMenuRight"));
    const auto add = [this](QToolButton* button, const QString& key) {
        QAction* item = PopupMenuRight->addAction(button->text());
        // The name is the button's with its first three letters replaced: btnAddTrack_Dup gives
        // popAddTrack_Dup. A button name without a three-letter prefix would lose part of its
        // word.
        item->setObjectName(QStringLiteral("pop") + button->objectName().mid(3));
        item->setShortcutVisibleInContextMenu(true);
        item->setShortcut(QKeySequence(key));
        // The keys are the window's own shortcuts; the menu only shows them.
        item->setShortcutContext(Qt::WidgetShortcut);
        // The item only forwards to the button, so menu, key and toolbar all run the same handler.
        connect(item, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    };
    add(btnView, QStringLiteral("Return"));
    add(btnModify, QStringLiteral("F4"));
    add(btnAddTrack_Dup, QStringLiteral("Ctrl+D"));
    add(btnDelete, QStringLiteral("Delete"));
    PopupMenuRight->addSeparator();
    add(btnBaseSearch, QStringLiteral("Ctrl+F"));
    add(btnExport, QStringLiteral("Ctrl+E"));
    add(btnBaseRefresh, QStringLiteral("F5"));
}

void TFrameWxExpressTrackGrid::buildSearch()
{
    // Drops every connection from this button to the frame, since a handler left in place would
    // run beside the toggle below. It has to come before the new connect, which the wildcard would
    // remove too.
    disconnect(btnBaseSearch, nullptr, this, nullptr);
    connect(btnBaseSearch, &QToolButton::clicked, this, [this] {
        if (pnlSearch->isVisible())
            CloseSearch();
        else
            OpenSearch();
    });
    cboKey->lineEdit()->setPlaceholderText(QStringLiteral("单号、姓名、电话或电话后四位"));
    // Enter in an editable combo box would otherwise add the typed text to its list.
    cboKey->setInsertPolicy(QComboBox::NoInsert);
    lblKeywords->setText(QStringLiteral("查找："));
    lblSearchCount = new QLabel(pnlSearch);
    lblSearchCount->setObjectName(QStringLiteral("lblSearchCount"));
    // The last item of the strip's layout stays last; the label goes in just before it.
    if (auto* strip = qobject_cast<QHBoxLayout*>(pnlSearch->layout()))
        strip->insertWidget(strip->count() - 1, lblSearchCount);
    btnSearchCancel->setText(QStringLiteral("返回"));
    btnSearchCancel->setToolTip(QStringLiteral("回到查找前的时段（Esc）"));
    // Here the receiver is pnlSearch, not the frame as above; naming the wrong one would leave the
    // old connection alive beside CloseSearch.
    disconnect(btnSearchCancel, nullptr, pnlSearch, nullptr);
    connect(btnSearchCancel, &QPushButton::clicked, this, &TFrameWxExpressTrackGrid::CloseSearch);
    // As the user types, once the typing pauses: a search's first page takes
    // a few milliseconds on any number of sendings, so the pause is short
    // (the result shows within 200 ms of the last key).
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(SearchPauseMs);
    // Each edit restarts the single-shot timer. With a pause of 120 ms, three keys typed 80 ms
    // apart lead to one search, 120 ms after the third.
    connect(cboKey, &QComboBox::editTextChanged, this, [this] { m_searchDelay.start(); });
    connect(&m_searchDelay, &QTimer::timeout, this, [this] { Search(cboKey->currentText()); });
    connect(this, &TBaseFrameDataGrid::SearchRequested, this, [this](const QString& text) {
        // An explicit request overtakes the typing pause; without the stop the same text would be
        // searched a second time when the timer fires.
        m_searchDelay.stop();
        Search(text);
    });
    // The combo box holds the focus (its line edit's focus proxy) and hands
    // keys to the line edit past its filters: Esc is caught on both.
    cboKey->installEventFilter(this);
    cboKey->lineEdit()->installEventFilter(this);
    // Four ticks a second with up to 300 tracks each make at most 1200 tracks a second; a tick
    // that finds the previous one unfinished does nothing.
    m_keyCatchUp.setInterval(250);
    connect(&m_keyCatchUp, &QTimer::timeout, this, &TFrameWxExpressTrackGrid::catchUpSearchKeysTick);
}

// Hands one batch to the server worker and returns at once; the result comes back through
// keysCaughtUpBy, which decides whether the timer goes on.
void TFrameWxExpressTrackGrid::catchUpSearchKeysTick()
{
    // A few hundred tracks per tick: the server worker's other work (the
    // look for other desks' sendings, storing) waits at most one tick.
    constexpr int tracksPerTick = 300;
    if (m_keysCaughtUp) {
        m_keyCatchUp.stop();
        return;
    }
    // The ticks run on the server worker's thread: a server that stops
    // answering holds that thread, not the window's. One tick at a time;
    // none while the connection is known lost (the next ticks try again).
    if (T005WxExpressServerWorker* worker = T005WxExpressServerWorker::Current()) {
        if (m_keyTickRunning || !worker->IsConnected())
            return;
        m_keyTickRunning = true;
        // Shared by both functions below, because this method has returned before they run. It
        // stays -1 when the connection turns out to be closed, which keysCaughtUpBy reads as no
        // answer.
        auto keyed = std::make_shared<int>(-1);
        QPointer<TFrameWxExpressTrackGrid> self(this);
        // The first function runs on the worker's thread and so touches no member of the frame,
        // only the database it is given and the shared number. The frame's state is left to the
        // second one.
        worker->Run(
            [keyed](TAnyDB_QtSql_Firebird& db) {
                if (db.IsConnected())
                    *keyed = T005WxExpressTrackKeys::CatchUp(db.Connection(), tracksPerTick);
            },
            [self, keyed] {
                // The frame may have been destroyed while the batch was running.
                if (!self)
                    return;
                // Cleared whatever the result was, or the ticks after this one would all return
                // early.
                self->m_keyTickRunning = false;
                self->keysCaughtUpBy(*keyed, tracksPerTick);
            });
        return;
    }
    // Without a server worker the timer has no work; a local file is keyed by m_keyWorker instead.
    m_keyCatchUp.stop();
}

// A full batch means more may be left, so the timer runs on; a short one means the end. With 600
// tracks to key the ticks give 300, 300 and 0, and the 0 ends it. A negative number stops the
// timer but leaves m_keysCaughtUp false, so startKeyCatchUp can begin again.
void TFrameWxExpressTrackGrid::keysCaughtUpBy(int keyed, int tracksPerTick)
{
    if (keyed < 0) {
        // The server did not answer: the next list or search starts again.
        m_keyCatchUp.stop();
    } else if (keyed < tracksPerTick) {
        m_keyCatchUp.stop();
        keyCatchUpEnded(true, QString());
    }
}

// Chooses between the timer on the server worker and a worker for a local file. It may be called
// at every load and search: it does nothing once the keys are complete or while a run is active.
void TFrameWxExpressTrackGrid::startKeyCatchUp()
{
    if (m_keysCaughtUp)
        return;
    if (T005WxExpressServerWorker::Current()) {
        if (!m_keyCatchUp.isActive())
            m_keyCatchUp.start();
        return;
    }
    // Any other kind of database, or a closed one, is not keyed, and m_keysCaughtUp stays false.
    const auto* file = dynamic_cast<const TAnyDB_QtSql_Firebird*>(&DB());
    if (!file || !file->IsConnected())
        return;
    // Made at the first need and used again for a retry, so its signals are connected once.
    if (!m_keyWorker) {
        m_keyWorker = new T005WxExpressKeyCatchUp(this);
        connect(m_keyWorker, &T005WxExpressKeyCatchUp::Finished, this, &TFrameWxExpressTrackGrid::keyCatchUpEnded);
        connect(m_keyWorker, &T005WxExpressKeyCatchUp::Progress, this, [](int passed, int total) {
            TFrameStatusBar::SetWorkText(QStringLiteral("keys"), KeyingText(passed, total));
        });
    }
    // It is given the parameters to connect with, not the open connection, because a Qt SQL
    // connection belongs to the thread that uses it.
    if (!m_keyWorker->IsRunning())
        m_keyWorker->Start(file->ConnectionParams());
}

QString TFrameWxExpressTrackGrid::KeyingText(int passed, int total)
{
    // With no total yet there is no percentage to show, and the division below would be by zero.
    if (total <= 0)
        return QStringLiteral("正在建立查找索引...");
    // For 50 of 200 this shows 25%. The cap keeps 2000 of 2000 at 99%, as the end is told by the
    // text being removed. 100LL makes the product 64 bits wide; in int it would overflow above
    // some 21 million tracks.
    return QStringLiteral("正在建立查找索引 %1%（%2/%3）")
        .arg(std::min(99, static_cast<int>(100LL * passed / total)))
        .arg(passed)
        .arg(total);
}

// Both ways of keying end here when they finish, the server's ticks through keysCaughtUpBy and the
// local worker through its Finished signal.
void TFrameWxExpressTrackGrid::keyCatchUpEnded(bool ok, const QString& error)
{
    TFrameStatusBar::SetWorkText(QStringLiteral("keys"), {});
    // Failed: the next search says why and starts it again.
    m_keysCaughtUp = ok;
    m_keyError = ok ? QString() : error;
    // The tracks found so far came from the keys made so far.
    if (m_searching && ok)
        Search(cboKey->currentText());
    else if (m_searching)
        showSearchCount();
}

void TFrameWxExpressTrackGrid::OpenSearch()
{
    pnlSearch->show();
    cboKey->setFocus();
    cboKey->lineEdit()->selectAll();
}

void TFrameWxExpressTrackGrid::returnToPeriod()
{
    // Without a search the period is already on screen, so clearing an empty search box costs no
    // reload.
    if (!m_searching)
        return;
    m_searching = false;
    // No stored period means that all tracks were listed before the search.
    if (m_period)
        load(&m_period->first, &m_period->second);
    else
        load(nullptr, nullptr);
}

void TFrameWxExpressTrackGrid::CloseSearch()
{
    // A pause still running from the last key would otherwise start a search after the strip has
    // been closed.
    m_searchDelay.stop();
    pnlSearch->hide();
    returnToPeriod();
    lblSearchCount->clear();
    Grid1->setFocus();
}

QString TFrameWxExpressTrackGrid::SearchCountText(int rows, bool counting, bool capped, bool keying)
{
    // Counting is tested before the cap, since the cap is not settled until the count is done. A
    // capped result of 1000 rows reads 超过 1000 条，列出最新的 1000 条: one arg fills both places of %1.
    QString text;
    if (counting)
        text = QStringLiteral("已列出最新的 %1 条，正在计数...").arg(rows);
    else if (capped)
        text = QStringLiteral("超过 %1 条，列出最新的 %1 条").arg(rows);
    else
        text = rows > 0 ? QStringLiteral("找到 %1 条").arg(rows) : QStringLiteral("没有找到");
    // Added to any of the texts above, even to 没有找到, because an older track may still turn up once
    // it has its keys.
    if (keying)
        text += QStringLiteral("（较早的寄件还在建立查找索引，完成后自动更新）");
    return text;
}

void TFrameWxExpressTrackGrid::showSearchCount()
{
    // The note about keying needs both conditions: keys still missing and no failure waiting to be
    // told, since after a failure no run is under way that would update the list.
    lblSearchCount->setText(SearchCountText(RecordCount(), DataSource1->IsCounting(),
                                            DataSource1->Source().IsCountCapped(),
                                            !m_keysCaughtUp && m_keyError.isEmpty()));
}

void TFrameWxExpressTrackGrid::Search(const QString& text)
{
    // Blanks alone count as empty, so deleting the text brings the period back while the strip
    // stays open.
    if (text.trimmed().isEmpty()) {
        returnToPeriod();
        lblSearchCount->clear();
        return;
    }
    const TRowSourceQuery query = T005WxExpressTrackKeys::SearchQuery(text);
    // SearchQuery gives no select for a text too short to search by. The list shown so far stays,
    // and only the hint changes.
    if (query.SelectText.isEmpty()) {
        lblSearchCount->setText(QStringLiteral("请输入两个以上的字、单号或四位以上的数字"));
        return;
    }
    if (!m_keyError.isEmpty()) {
        // Tracks stored by an older version are found once their keys are
        // made: the search shows what it finds now, and tries again.
        TProcedure::MsgBox(this, QStringLiteral("建立查找索引失败：\r\n%1").arg(m_keyError), QStringLiteral("查找"),
                           TProcedure::MB_ICONERROR);
        // Told once and then forgotten, so the next search does not repeat the message unless the
        // new run fails as well.
        m_keyError.clear();
    }
    startKeyCatchUp();
    // Set before the query opens, so that the Counted handler finds it true and writes the count
    // beside the box.
    m_searching = true;
    ClearLastWhereAndTextColor();
    FLastWhere.SetAll();
    // Newest first: the first page shows at once, the count follows.
    OpenQuery(query);
    MoveToFirst();
    showSearchCount();
}

// Takes three cases for itself: Esc in the search box, and Enter and Esc in the list. True ends
// the key there; other events go on to the base class.
bool TFrameWxExpressTrackGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (cboKey && (watched == cboKey || watched == cboKey->lineEdit()) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        CloseSearch();
        return true;
    }
    if (watched != Grid1 || event->type() != QEvent::KeyPress)
        return TBaseFrameDataGrid::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift and the keypad flag are masked out, so the number pad's Enter and Shift+Enter view the
    // row like plain Enter, while Ctrl+Enter goes to the base class.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        // A scan's Enter never gets here: the scan catcher took it.
        btnView->click();
        return true;
    }
    if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && pnlSearch->isVisible()) {
        // Esc in the list of found sendings goes back to the period too.
        CloseSearch();
        return true;
    }
    return TBaseFrameDataGrid::eventFilter(watched, event);
}

// Lists one period, or all tracks when either pointer is null, and ends a search if one was shown.
void TFrameWxExpressTrackGrid::load(const QDateTime* ss, const QDateTime* ee)
{
    // returnToPeriod passes pointers into m_period itself. That works because make_pair copies
    // both values before the assignment, and assigning to a filled optional keeps its storage, so
    // ss and ee can still be read below. Resetting m_period first would break it.
    if (ss && ee)
        m_period = std::make_pair(*ss, *ee);
    else
        m_period.reset();
    m_searching = false;
    ClearLastWhereAndTextColor();
    FLastWhere.SetAll();
    TRowSourceQuery query;
    query.SelectText = QStringLiteral("select * from t_005_WxExpress_Track");
    if (ss && ee) {
        // The end is exclusive, so neighbouring periods never share a track: with SS at midnight
        // on the 5th and EE at midnight on the 6th, a track made at exactly 00:00 on the 6th
        // belongs to the next day.
        query.SelectText += QStringLiteral("\r\nwhere CreationDateTime>=:SS and CreationDateTime<:EE");
        query.AddWhereParam(QStringLiteral("CreationDateTime"), QStringLiteral("SS"), *ss);
        query.AddWhereParam(QStringLiteral("CreationDateTime"), QStringLiteral("EE"), *ee);
    }
    // Ordered by TrackID: the paged source adds the order by its key.
    query.KeyFieldName = F_KeyFieldName;
    query.Order = Qt::AscendingOrder;
    OpenQuery(query);
    // The order is ascending here, so the newest track is the last row; a search lists newest
    // first and moves to the first row instead.
    MoveToLast();
    // Started with the list, not just with a search, so the keys may be ready before anyone looks
    // for something.
    startKeyCatchUp();
}

void TFrameWxExpressTrackGrid::LoadRecords_All()
{
    load(nullptr, nullptr);
}

void TFrameWxExpressTrackGrid::LoadRecords_ByDateRange(const QDateTime& ss, const QDateTime& ee)
{
    load(&ss, &ee);
}

void TFrameWxExpressTrackGrid::addTrack(int companyID, const QString& scannedNumber)
{
    // Ctrl+Z is meant for the moment right after a delete. Opening the dialog ends that, even if
    // it is then cancelled.
    m_undoTrackID = 0;
    const int id = TDlgWxExpressTrack_UI::Show_ForAdd(this, companyID, scannedNumber);
    // The dialog's result is the new track's ID; zero or less means nothing was stored and the
    // list needs no refresh.
    if (id > 0)
        RefreshAllRecords_LocateNew(id);
}

void TFrameWxExpressTrackGrid::addScannedTrack(const QString& scanned)
{
    const QString number = T005WaybillNo::Normalise(scanned);
    // Company 1 is taken only when the number has its shape; every other number, one of unknown
    // shape included, opens the dialog for company 2.
    addTrack(T005WaybillNo::CompanyOfShape(number) == 1 ? 1 : 2, number);
}

void TFrameWxExpressTrackGrid::btnAddTrack_MoreClick()
{
    const QPoint lowerLeft = btnAddTrack_More->mapToGlobal(QPoint(0, btnAddTrack_More->height()));
    QPoint at = lowerLeft;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Near the right edge the menu is opened at the button's lower right corner instead. On a
    // screen 1920 wide starting at 0, a button 80 wide at x 1800 gives 1800 + 80 + 50 = 1930,
    // which is over 1920, so the corner changes.
    if (s && s->geometry().width() < lowerLeft.x() + btnAddTrack_More->width() + 50)
        at = btnAddTrack_More->mapToGlobal(QPoint(btnAddTrack_More->width(), btnAddTrack_More->height()));
    PopupMenuMoreExpress->popup(at);
}

void TFrameWxExpressTrackGrid::btnViewClick()
{
    if (Check_IsNoRecords())
        return;
    const int id = CurrentTrackID();
    // Viewing alone leaves the list as it is; it is refreshed only when the dialog reports that
    // the track was modified from there.
    if (id > 0 && TDlgWxExpressTrackView_UI::Show(this, id))
        RefreshAllRecords_HoldOld();
}

void TFrameWxExpressTrackGrid::btnModifyClick()
{
    m_undoTrackID = 0;
    if (TDlgWxExpressTrackModify_UI::Show(this, CurrentTrackID()))
        RefreshAllRecords_HoldOld();
}

void TFrameWxExpressTrackGrid::btnAddTrack_DupClick()
{
    if (Check_IsNoRecords())
        return;
    m_undoTrackID = 0;
    TDlgWaitingForDup_UI::Show(this, QStringLiteral("正在读取旧数据..."), 800);
    // The current track is only the source: the ID that comes back is that of the newly stored
    // one, and the list moves to it.
    const int id = TDlgWxExpressTrack_UI::Show_ForDuplication(this, CurrentTrackID());
    if (id > 0)
        RefreshAllRecords_LocateNew(id);
}

QString TFrameWxExpressTrackGrid::DeleteQuestion(int companyID, const QString& waybillNo,
                                                 const QString& receiverAddress)
{
    const QString crlf = QStringLiteral("\r\n");
    // The two values go into one arg call and the address is joined with +, so a percent sign in
    // any of them is never taken for a placeholder.
    return QStringLiteral("真的要删除当前微信填单记录吗？") + crlf + crlf +
           QStringLiteral("%1：%2").arg(T005ExpressCompanyList::Global().GetCompanyName_ByCompanyID(companyID),
                                        waybillNo) +
           crlf + QStringLiteral("收件地址：") + receiverAddress + crlf + crlf +
           QStringLiteral("删除的记录将移到回收站，可在“回收站”中恢复（删除后立即按 Ctrl+Z 也可恢复）。");
}

void TFrameWxExpressTrackGrid::btnDeleteClick()
{
    if (Check_IsNoRecords())
        return;
    const QString question =
        DeleteQuestion(CurrentInteger(QStringLiteral("CompanyID")), CurrentString(QStringLiteral("WayBillNo")),
                       CurrentString(QStringLiteral("ReceiverAddress")));
    // MB_DEFBUTTON2 makes No the default, so pressing Enter without reading does not delete.
    if (TProcedure::MsgBox(this, question, QStringLiteral("删除确认"),
                           TProcedure::MB_ICONWARNING + TProcedure::MB_YESNO + TProcedure::MB_DEFBUTTON2) ==
        TProcedure::IDYES) {
        const int id = CurrentTrackID();
        QString error;
        if (T005WxExpressTrackBin::MoveIn(DB().Connection(), id, TClock::Now(), &error)) {
            // Remembered only after the move succeeded; a failed delete leaves nothing new for
            // Ctrl+Z to bring back.
            m_undoTrackID = id;
            RefreshAllRecords_HoldOld();
        } else {
            TProcedure::MsgBox(this, QStringLiteral("删除失败：%1").arg(error), QStringLiteral("删除"),
                               TProcedure::MB_ICONERROR);
        }
    }
    // Done after either answer, because Delete and Enter act only while the list has the focus.
    Grid1->setFocus();
}

void TFrameWxExpressTrackGrid::UndoDelete()
{
    // Taken and cleared in one step, so a second Ctrl+Z finds 0 and does nothing. The track is
    // forgotten even if the restore fails; the recycle bin remains the way to get it back.
    const int id = std::exchange(m_undoTrackID, 0);
    if (id <= 0)
        return;
    QString error;
    if (T005WxExpressTrackBin::Restore(DB().Connection(), id, &error))
        RefreshAllRecords_LocateNew(id);
    else
        TProcedure::MsgBox(this, QStringLiteral("恢复失败：%1").arg(error), QStringLiteral("撤销删除"),
                           TProcedure::MB_ICONERROR);
}

void TFrameWxExpressTrackGrid::btnRecycleBinClick()
{
    // The dialog can change what the bin holds, so the remembered track may no longer be there to
    // restore.
    m_undoTrackID = 0;
    const int restored = TDlgWxExpressRecycleBin_UI::Show(this);
    if (restored > 0)
        RefreshAllRecords_LocateNew(restored);
}

void TFrameWxExpressTrackGrid::btnStatsClick()
{
    TDlgWxExpressStats_UI::Show(this);
}

void TFrameWxExpressTrackGrid::btnHandoverClick()
{
    // Several selected rows are listed as they are; otherwise the current
    // row's day and courier are proposed.
    QList<int> ids;
    const QModelIndexList selected =
        Grid1->selectionModel() ? Grid1->selectionModel()->selectedRows() : QModelIndexList{};
    // A single selected row is just the ordinary cursor, so ids stays empty and the dialog starts
    // from the proposed day and courier.
    if (selected.size() > 1) {
        for (const QModelIndex& index : selected)
            ids << DataSource1->Record(index.row()).value(QStringLiteral("TRACKID")).toInt();
    }
    // With no query open or no rows there is no current field to read; today and company 1 are
    // proposed instead.
    const bool hasRow = IsQueryOpen() && RecordCount() > 0;
    const QDate day =
        hasRow ? CurrentFieldValue(QStringLiteral("CreationDateTime")).toDateTime().date() : TClock::Today();
    TDlgWxExpressHandover_UI::Show(this, ids, day, hasRow ? CurrentInteger(QStringLiteral("CompanyID")) : 1);
}

void TFrameWxExpressTrackGrid::PurgeRecycleBin()
{
    // A connection already closed at quitting is left alone, and the purge waits for the next
    // closing. The current time is passed along for Purge to judge age by.
    if (DB().Connection().isOpen())
        T005WxExpressTrackBin::Purge(DB().Connection(), TClock::Now());
}
