#include "ReceiverRecallPopup.h"

#include "miniapps/wxexpress/logic/005WxExpressUtils.h"

#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "settings/TextUtils.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

constexpr int kVisibleRows = 10;

// A phone number typed quickly reads like a scan too; a waybill number is
// one the number box would take.
bool isWaybillScan(const QString& scanned)
{
    const QString number = T005WaybillNo::Normalise(scanned);
    return number.size() >= 8 && T005WaybillNo::Problem(number).isEmpty() && !T005WaybillNo::IsMobilePhone(number);
}

} // namespace

TReceiverRecallPopup::TReceiverRecallPopup(QPlainTextEdit* edit, Lookup lookup)
    : QObject(edit), m_edit(edit), m_lookup(std::move(lookup))
{
    // A child of the dialog drawn over what lies below the edit: it never
    // takes the focus from the edit, and goes with the dialog.
    m_list = new QListWidget(edit->window());
    m_list->setObjectName(QStringLiteral("lstReceiverRecall"));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #808080; }"));
    m_list->hide();
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { take(m_list->row(item)); });

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(DebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &TReceiverRecallPopup::SuggestNow);
    // Suggestions belong to the text they were looked up for: any change (a
    // key, a paste, "识别地址", a queued receiver) takes them away until the
    // next pause in the typing.
    connect(m_edit, &QPlainTextEdit::textChanged, this, &TReceiverRecallPopup::hide);
    m_edit->installEventFilter(this);
}

void TReceiverRecallPopup::SuggestNow()
{
    m_debounce.stop();
    const QString typed = m_edit->toPlainText();
    const QStringList receivers = m_lookup ? m_lookup(typed) : QStringList();
    // Nothing to offer, or only what is already there.
    if (receivers.isEmpty() || (receivers.size() == 1 && wx::toCrLf(typed).trimmed() == receivers.first().trimmed())) {
        hide();
        return;
    }
    m_list->clear();
    for (const QString& receiver : receivers) {
        auto* item = new QListWidgetItem(TMyUtil::GetLine_ReceiverAddress(receiver), m_list);
        item->setData(Qt::UserRole, receiver);
        item->setToolTip(receiver);
    }
    m_list->setCurrentRow(-1);
    const QPoint below = m_edit->mapTo(m_list->parentWidget(), QPoint(0, m_edit->height()));
    const int rows = std::min(kVisibleRows, m_list->count());
    const int rowHeight = std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().height() + 2);
    m_list->setGeometry(below.x(), below.y(), m_edit->width(), rows * rowHeight + 2 * m_list->frameWidth() + 2);
    m_list->show();
    m_list->raise();
}

bool TReceiverRecallPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
        // A Chinese input method commits whole words.
        m_debounce.start();
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        m_debounce.stop();
        hide();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool TReceiverRecallPopup::handleKey(QKeyEvent* key)
{
    const std::optional<QString> scanned =
        m_scan.FeedPress(key->key(), key->text(), static_cast<int>(key->modifiers()), key->timestamp());
    // What a scan typed is no receiver to look up.
    if (scanned)
        m_debounce.stop();
    if (scanned && isWaybillScan(*scanned)) {
        hide();
        Q_EMIT ScanLanded(*scanned);
        return true;
    }

    if (m_list->isVisible()) {
        const int row = m_list->currentRow();
        switch (key->key()) {
        case Qt::Key_Down:
            m_list->setCurrentRow(std::min(row + 1, m_list->count() - 1));
            return true;
        case Qt::Key_Up:
            m_list->setCurrentRow(row - 1);
            return true;
        case Qt::Key_Escape:
            hide();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (row >= 0 && !scanned) {
                take(row);
                return true;
            }
            // Nothing chosen, or the end of a scan: Enter is the edit's.
            hide();
            return false;
        default:
            break;
        }
    }
    const bool edits = (!key->text().isEmpty() && key->text().at(0).isPrint()) || key->key() == Qt::Key_Backspace ||
                       key->key() == Qt::Key_Delete || (key->matches(QKeySequence::Paste));
    if (edits && !scanned)
        m_debounce.start();
    return false;
}

void TReceiverRecallPopup::take(int row)
{
    QListWidgetItem* item = m_list->item(row);
    if (!item)
        return;
    const QString receiver = item->data(Qt::UserRole).toString();
    hide();
    m_debounce.stop();
    QString text = receiver;
    m_edit->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_edit->moveCursor(QTextCursor::End);
    Q_EMIT Taken(receiver);
}

void TReceiverRecallPopup::hide()
{
    m_list->hide();
    m_list->clear();
}
