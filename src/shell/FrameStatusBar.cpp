/*
 * Builds the strip of sunken panels along the window's bottom: a website link, a middle text,
 * optional extra panels and a clock. Other code reaches the current bar through static setters,
 * each of which stores one piece of state and has the middle text put together again from all of
 * them. The position of a panel in m_panels equals its position in the row layout, and the width
 * handling depends on that. A timer refreshes the clock, while a resize decides whether the
 * website panel still has room.
 */
#include "FrameStatusBar.h"

#include "core/Copyright.h"
#include "shell/ShellOpen.h"
#include "shell/VorlLinkLabel.h"
#include "settings/Clock.h"
#include "ui/ElidedLabel.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// The bar the static setters write to. QPointer turns null by itself when the widget is deleted,
// so a stale pointer is never handed out.
QPointer<TFrameStatusBar>& globalBar()
{
    static QPointer<TFrameStatusBar> bar;
    return bar;
}

// Each panel gets its row layout here, because callers add their labels through panel->layout()
// without testing it.
QFrame* newPanel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(3, 0, 3, 0);
    row->setSpacing(0);
    return panel;
}

QLabel* leftLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setContentsMargins(0, 0, 0, 0);
    return label;
}

} // namespace

TFrameStatusBar::TFrameStatusBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmStatusBar"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    StatusBar1 = new QWidget(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    outer->addWidget(StatusBar1);
    m_row = new QHBoxLayout(StatusBar1);
    m_row->setContentsMargins(0, 1, 0, 1);
    m_row->setSpacing(2);

    // The website panel: a caption and the link.
    FWebsitePanel = addPanel(0, 250);
    FWebsitePanel->setObjectName(QStringLiteral("pnlWebsite"));
    FWebsitePanel->layout()->addWidget(leftLabel(QStringLiteral("更多软件，请访问Quorvel网站："), FWebsitePanel));
    lblWebsite = new TVorlLinkLabel(FWebsitePanel);
    lblWebsite->setObjectName(QStringLiteral("lblWebsite"));
    lblWebsite->setText(TCopyright::Global().CompanyWebsite);
    lblWebsite->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FWebsitePanel->layout()->addWidget(lblWebsite);
    // The address is read from the label at click time, so a text changed later is the one opened.
    connect(lblWebsite, &TVorlLinkLabel::Clicked, this, [this] { TxShell::OpenUrl(lblWebsite->text()); });

    // The middle panel.
    QWidget* middle = addPanel(1, 500);
    // In a narrow window the middle of its text gives way (the database
    // path's folders), never the panels beside it.
    FMiddlePanel = new TElidedLabel(middle);
    FMiddlePanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FMiddlePanel->setContentsMargins(0, 0, 0, 0);
    FMiddlePanel->setObjectName(QStringLiteral("lblMiddle"));
    FMiddlePanel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    middle->layout()->addWidget(FMiddlePanel);

    // The date-time panel.
    FDateTimePanel = addPanel(2, 200);
    FDateTimePanel->setObjectName(QStringLiteral("pnlDateTime"));
    lblDateTime = leftLabel(QString(), FDateTimePanel);
    lblDateTime->setObjectName(QStringLiteral("lblDateTime"));
    lblDateTime->setCursor(Qt::PointingHandCursor);
    FDateTimePanel->layout()->addWidget(lblDateTime);

    // The two outer panels fit their contents.
    FWebsitePanel->setFixedWidth(FWebsitePanel->sizeHint().width() + 6);
    // The clock needs its text before the next line measures the panel; an empty label would fix
    // it too narrow.
    Display_CurrentDateTime();
    FDateTimePanel->setFixedWidth(FDateTimePanel->sizeHint().width() + 6);
    relayout();

    TimerClock = new QTimer(this);
    TimerClock->setObjectName(QStringLiteral("TimerClock"));
    TimerClock->setInterval(300);
    connect(TimerClock, &QTimer::timeout, this, &TFrameStatusBar::Display_CurrentDateTime);
    TimerClock->start();
    // The newest bar takes over as the global one.
    globalBar() = this;
}

TFrameStatusBar::~TFrameStatusBar()
{
    // A bar built later may already have replaced this one, and its registration must survive.
    if (globalBar() == this)
        globalBar() = nullptr;
}

TFrameStatusBar* TFrameStatusBar::Global()
{
    return globalBar();
}

// Inserts at the same index in m_panels and in the row, which keeps both in step. The width is
// fixed only until relayout() frees the main panel.
QWidget* TFrameStatusBar::addPanel(int index, int width)
{
    QFrame* panel = newPanel(StatusBar1);
    panel->setFixedWidth(width);
    m_panels.insert(index, panel);
    m_row->insertWidget(index, panel);
    return panel;
}

void TFrameStatusBar::relayout()
{
    // Every panel keeps its width but the main one, which takes the rest.
    for (int i = 0; i < m_panels.size(); ++i) {
        QWidget* panel = m_panels.at(i);
        if (i == FMainPanelIndex) {
            panel->setMinimumWidth(0);
            panel->setMaximumWidth(QWIDGETSIZE_MAX);
            m_row->setStretch(i, 1);
        } else {
            // An unlimited maximum marks a panel that was the main one until now. It is frozen at
            // its present width, or at its size hint if it has none yet.
            if (panel->maximumWidth() == QWIDGETSIZE_MAX)
                panel->setFixedWidth(panel->width() > 0 ? panel->width() : panel->sizeHint().width());
            m_row->setStretch(i, 0);
        }
    }
}

void TFrameStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
    // In a narrow window the maker's link gives way to the list's count
    // and the clock, rather than the texts running into each other.
    int others = 0;
    for (QWidget* panel : m_panels) {
        if (panel != FWebsitePanel && panel != m_panels.value(FMainPanelIndex))
            others += panel->width() + m_row->spacing();
    }
    // The count's words at least; a long file path may be cut.
    const int mainNeeds = std::min(FMiddlePanel->fontMetrics().horizontalAdvance(FMiddlePanel->FullText()) + 8, 260);
    // Example: a link panel of 250, a clock of 150 plus 2 spacing and a long path capped at 260
    // need 662 pixels; at 661 the link is hidden. The bar's own width is compared, so hiding the
    // panel does not alter the result.
    FWebsitePanel->setVisible(width() >= FWebsitePanel->width() + others + mainNeeds);
}

QLabel* TFrameStatusBar::AddStatusPanel(int width)
{
    // New panels go directly before the clock, which moves one place right, so repeated calls line
    // up from left to right. A main panel at or behind that place moves too, hence its index is
    // raised before relayout() uses it.
    const int before = static_cast<int>(m_panels.indexOf(FDateTimePanel));
    QWidget* panel = addPanel(before, width);
    auto* label = leftLabel(QString(), panel);
    panel->layout()->addWidget(label);
    if (FMainPanelIndex >= before)
        ++FMainPanelIndex;
    relayout();
    return label;
}

// Empty text or "none" in any case gives no panels. Question marks are dropped, and items that are
// blank, not a number or not positive are skipped: "80,?120,,x,0" gives 80 and 120.
QList<int> TFrameStatusBar::ParseStatusBarWidths(const QString& widths)
{
    const QString text = widths.trimmed();
    QList<int> result;
    if (text.isEmpty() || text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return result;
    for (QString item : text.split(QLatin1Char(','))) {
        item.remove(QLatin1Char('?'));
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        const int width = item.toInt();
        if (width > 0)
            result << width;
    }
    return result;
}

void TFrameStatusBar::AddStatusPanels(const QString& widths)
{
    for (int width : ParseStatusBarWidths(widths))
        AddStatusPanel(width);
}

void TFrameStatusBar::Display_Middle(const QString& text)
{
    FMiddlePanel->SetFullText(text);
}

QString TFrameStatusBar::MiddleText() const
{
    return FMiddlePanel->FullText();
}

// Joins the parts that are set, in fixed order, with four spaces between them. A count of 0 is
// shown; only a negative one is left out. Text put there directly with Display_Middle() lasts
// until the next call of this.
void TFrameStatusBar::refreshMiddle()
{
    QStringList parts;
    if (!m_busyText.isEmpty())
        parts << m_busyText;
    for (const QString& work : m_workTexts)
        parts << work;
    if (m_listedCount >= 0)
        parts << QStringLiteral("列表中共 %1 条寄件记录").arg(m_listedCount);
    if (!m_fdbPath.isEmpty())
        parts << QStringLiteral("数据文件：%1").arg(QDir::toNativeSeparators(m_fdbPath));
    if (!m_connectionState.isEmpty())
        parts << m_connectionState;
    Display_Middle(parts.join(QStringLiteral("    ")));
}

// Like the setters below, this does nothing while no bar exists, and the value is not kept for a
// later bar. They change widgets, so they belong on the GUI thread.
void TFrameStatusBar::SetListedCount(int count)
{
    if (TFrameStatusBar* bar = Global()) {
        bar->m_listedCount = count;
        bar->refreshMiddle();
    }
}

void TFrameStatusBar::SetDatabaseFile(const QString& fdbPath)
{
    if (TFrameStatusBar* bar = Global()) {
        bar->m_fdbPath = fdbPath;
        bar->refreshMiddle();
    }
}

void TFrameStatusBar::SetConnectionState(const QString& text)
{
    if (TFrameStatusBar* bar = Global()) {
        bar->m_connectionState = text;
        bar->refreshMiddle();
    }
}

void TFrameStatusBar::SetBusyText(const QString& text)
{
    if (TFrameStatusBar* bar = Global()) {
        bar->m_busyText = text;
        bar->refreshMiddle();
    }
}

// Several works can report side by side, each under its own key. A new text replaces the earlier
// one of that work, and an empty text ends its entry.
void TFrameStatusBar::SetWorkText(const QString& work, const QString& text)
{
    if (TFrameStatusBar* bar = Global()) {
        if (text.isEmpty())
            bar->m_workTexts.remove(work);
        else
            bar->m_workTexts.insert(work, text);
        bar->refreshMiddle();
    }
}

// dayOfWeek() runs from 1 for Monday to 7 for Sunday, so Wednesday, 3, picks entry 2. The date
// must be valid: an invalid one yields 0 and would index before the array.
QString TFrameStatusBar::ClockText(const QDateTime& now)
{
    static const char* const weekdays[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
    return QStringLiteral("%1 %2").arg(now.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                                       QString::fromUtf8(weekdays[now.date().dayOfWeek() - 1]));
}

void TFrameStatusBar::Display_CurrentDateTime()
{
    lblDateTime->setText(ClockText(TClock::Now()));
}

QString TFrameStatusBar::DateTimeText() const
{
    return lblDateTime->text();
}
