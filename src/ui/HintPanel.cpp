/*
 * Puts a coloured message panel over a control or window and takes it away again, by timer or on
 * request. A show call finds the widget that will hold the panel, reuses or creates one there,
 * places it, then fills in colour, text, icon and timer before bringing it to the front. The
 * holder's child list is the only record of open panels, so nothing else has to be kept in step
 * when a panel goes. A panel that has timed out is flagged first and freed later by the event
 * loop.
 */
#include "HintPanel.h"

#include "ui/ResourceImage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

const QColor skyBlue(166, 202, 240);

QFont hintFont()
{
    QFont font(QStringLiteral("SimSun"));
    font.setPointSize(9);
    font.setBold(true);
    return font;
}

// A tree view with visible column headers counts as a list in report style:
// its panel is centred over the columns, not over the empty space beside them.
int areaWidthOf(QWidget* base)
{
    const int width = base->width();
    // Columns of 260 pixels in a view 400 wide give 260; columns of 900 give 400, so the area
    // never exceeds the view.
    if (auto* view = qobject_cast<QTreeView*>(base); view && !view->isHeaderHidden())
        return std::min(width, view->header()->length());
    return width;
}

THintPanel* createPanel(QWidget* container)
{
    auto* panel = new THintPanel(container);
    // Showing at a point relies on this size; the centred variant overwrites it straight away.
    panel->resize(TxHintPanel::DefaultWidth, TxHintPanel::DefaultHeight);
    return panel;
}

// Colour, text, icon and timer; then the panel comes to the front.
void present(THintPanel* panel, const QString& text, int icon, int milliseconds)
{
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, skyBlue);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    panel->SetText(text);
    panel->SetIconIndex(icon);
    panel->SetTimerInterval(milliseconds);
    panel->show();
    panel->raise();
    // Paints at once instead of waiting for the event loop, so the panel appears even if the
    // caller goes straight into long work.
    panel->repaint();
}

} // namespace

THintPanel::THintPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HintPanel"));
    setFrameShape(QFrame::NoFrame);
    // Explicitly hidden, so that showing the parent doesn't show a panel that has no content yet.
    hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(0);

    // The spaces around the image are 0 until an icon is set.
    m_leftSpace = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_rightSpace = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setAttribute(Qt::WA_TranslucentBackground);
    m_image->setFixedWidth(1);
    // The layout owns the spacers from here on; the member pointers are only for resizing them
    // later.
    layout->addItem(m_leftSpace);
    layout->addWidget(m_image);
    layout->addItem(m_rightSpace);

    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(hintFont());
    layout->addWidget(m_label, 1);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &THintPanel::closeByTimer);
}

int THintPanel::NeededWidth() const
{
    // Explicit line breaks count, word wrapping doesn't: the widest line decides. With a 32-pixel
    // icon set in by 20 and a widest line of 200, the result is 10 + 20 + 32 + 10 + 200 + 6 = 278.
    int textWidth = 0;
    for (const QString& line : m_label->text().split(QLatin1Char('\n')))
        textWidth = std::max(textWidth, m_label->fontMetrics().horizontalAdvance(line));
    const QMargins margins = layout()->contentsMargins();
    const int image = m_image->pixmap().isNull() ? 0 : m_image->width();
    // A few pixels more: the label's own frame and rounding.
    return margins.left() + margins.right() + m_leftSpace->sizeHint().width() + image +
           m_rightSpace->sizeHint().width() + textWidth + 6;
}

QString THintPanel::Text() const
{
    return m_label->text();
}

void THintPanel::SetText(const QString& text)
{
    m_label->setText(text);
    m_label->repaint();
}

int THintPanel::TimerInterval() const
{
    return m_timer->interval();
}

void THintPanel::SetTimerInterval(int milliseconds)
{
    // A negative value is stored as 0 and stops the timer. Starting a running timer begins its
    // full interval again, which is how a reused panel gets its whole time.
    m_timer->setInterval(std::max(0, milliseconds));
    if (milliseconds > 0)
        m_timer->start();
    else
        m_timer->stop();
}

bool THintPanel::TimerActive() const
{
    return m_timer->isActive();
}

QString THintPanel::IconResourceName(int iconIndex)
{
    switch (iconIndex) {
    case IconError:
        return QStringLiteral("HintPanel_Stop_BMP");
    case IconWarning:
        return QStringLiteral("HintPanel_Warning_BMP");
    case IconInformation:
        return QStringLiteral("HintPanel_Information_BMP");
    case IconWaiting:
        return QStringLiteral("HintPanel_Waiting_BMP");
    default:
        return {};
    }
}

void THintPanel::SetIconIndex(int iconIndex)
{
    m_iconIndex = iconIndex;
    const QString resourceName = IconResourceName(iconIndex);
    if (resourceName.isEmpty()) {
        m_image->clear();
        return;
    }
    const QPixmap pixmap = TxResourceImage::Load(resourceName);
    // The image must be set before the margins are applied, because applyImageMargins does nothing
    // while there is no pixmap.
    m_image->setPixmap(pixmap);
    m_image->setFixedWidth(pixmap.width());
    applyImageMargins();
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void THintPanel::SetImageAtLeftEdge(bool atLeftEdge)
{
    // May be called before there is an icon: the flag is kept and takes effect when SetIconIndex
    // applies the margins.
    m_imageAtLeftEdge = atLeftEdge;
    applyImageMargins();
}

void THintPanel::applyImageMargins()
{
    if (m_image->pixmap().isNull())
        return;
    m_leftSpace->changeSize(m_imageAtLeftEdge ? 0 : 20, 0);
    m_rightSpace->changeSize(10, 0);
    // Resizing a spacer doesn't notify its layout, so the cached sizes have to be dropped by hand.
    layout()->invalidate();
}

void THintPanel::closeByTimer()
{
    m_timer->stop();
    // The object stays a child of its container until the event loop frees it. The flag makes
    // FindHintPanel pass over it meanwhile, so a new show call doesn't reuse a panel about to
    // vanish.
    m_closing = true;
    hide();
    deleteLater();
}

QWidget* TxHintPanel::Container(QWidget* base)
{
    if (!base)
        return nullptr;
    return base->isWindow() ? base : base->parentWidget();
}

THintPanel* TxHintPanel::FindHintPanel(QWidget* base)
{
    QWidget* container = Container(base);
    if (!container)
        return nullptr;
    // Direct children only, so a panel inside a nested container isn't taken for this one.
    // Controls with the same parent share one panel.
    const auto panels = container->findChildren<THintPanel*>(Qt::FindDirectChildrenOnly);
    for (THintPanel* panel : panels) {
        if (!panel->IsClosing())
            return panel;
    }
    return nullptr;
}

QRect TxHintPanel::CenterArea(QWidget* base)
{
    if (!base->isWindow()) {
        const QSize area(areaWidthOf(base), base->height());
        return QRect(QPoint(base->x() - 5, base->y()), area);
    }
    int height = base->height();
    // Asks whether the strip would show together with the window, so the result is also right
    // before the window itself is shown.
    if (auto* strip = base->findChild<QWidget*>(QStringLiteral("pnlOKCancel")); strip && strip->isVisibleTo(base))
        height -= strip->height();
    return QRect(QPoint(-5, -10), QSize(base->width(), height));
}

QRect TxHintPanel::CenteredGeometry(const QRect& area, QSize panelSize)
{
    // For a 300 x 70 panel over an area of 200 x 100 at (95, 50), the width becomes 160 and the
    // height stays 70, at left 20 + 95 = 115 and top 15 + 50 = 65. An area under 40 wide gives
    // width 0, not a negative one.
    const int width = std::max(0, std::min(panelSize.width(), area.width() - 40));
    const int height = std::max(0, std::min(panelSize.height(), area.height() - 20));
    const int left = (area.width() - width) / 2 + area.left();
    const int top = (area.height() - height) / 2 + area.top();
    return QRect(left, top, width, height);
}

QRect TxHintPanel::CenteredGeometry(const QRect& area, QSize panelSize, const QRect& bounds)
{
    QRect geometry = CenteredGeometry(area, panelSize);
    const int width = std::min(panelSize.width(), bounds.width());
    if (geometry.width() >= width)
        return geometry;
    // setLeft keeps the right edge and so changes the width, which is why setWidth follows. For an
    // area 80 wide at 5, a 200-pixel panel and bounds of 0 to 400, left is 5 + 40 - 100 = -55 and
    // is then moved to 0. Capping the width at that of the bounds keeps the clamp's lower limit
    // from passing its upper one.
    geometry.setLeft(area.left() + area.width() / 2 - width / 2);
    geometry.setWidth(width);
    geometry.moveLeft(std::clamp(geometry.left(), bounds.left(), bounds.right() + 1 - width));
    return geometry;
}

THintPanel* TxHintPanel::ShowHintPanel_Center(QWidget* base, int width, int height, const QString& text, int icon,
                                              int milliseconds)
{
    QWidget* container = Container(base);
    if (!container)
        return nullptr;
    // A panel already there keeps its place and size, unless the new text needs more width.
    THintPanel* panel = FindHintPanel(base);
    if (!panel) {
        panel = createPanel(container);
        panel->setGeometry(CenteredGeometry(CenterArea(base), QSize(width, height)));
    }
    present(panel, text, icon, milliseconds);
    // Over a narrow control (an 80-pixel amount box) the text keeps the
    // width it needs, up to the width asked for, inside the container.
    const int needed = std::min(width, panel->NeededWidth());
    if (panel->width() < needed)
        panel->setGeometry(CenteredGeometry(CenterArea(base), QSize(needed, panel->height()), container->rect()));
    return panel;
}

THintPanel* TxHintPanel::ShowHintPanel_At(QWidget* base, int left, int top, const QString& text, int icon)
{
    return showAt(base, left, top, text, icon, DefaultDuration);
}

THintPanel* TxHintPanel::ShowHintPanel_FullForm(QWidget* form, const QString& text, int icon)
{
    return showFullForm(form, text, icon, DefaultDuration);
}

THintPanel* TxHintPanel::ShowWaitingPanel_Center(QWidget* base, int width, int height, const QString& text)
{
    // Duration 0 leaves the timer stopped. A later timed hint in the same container takes over
    // this panel and makes it expire.
    return ShowHintPanel_Center(base, width, height, text, THintPanel::IconWaiting, 0);
}

THintPanel* TxHintPanel::ShowWaitingPanel_At(QWidget* base, int left, int top, const QString& text)
{
    return showAt(base, left, top, text, THintPanel::IconWaiting, 0);
}

THintPanel* TxHintPanel::ShowWaitingPanel_FullForm(QWidget* form, const QString& text)
{
    return showFullForm(form, text, THintPanel::IconWaiting, 0);
}

THintPanel* TxHintPanel::showAt(QWidget* base, int left, int top, const QString& text, int icon, int milliseconds)
{
    QWidget* container = Container(base);
    if (!container)
        return nullptr;
    THintPanel* panel = FindHintPanel(base);
    if (!panel)
        panel = createPanel(container);
    // A reused panel moves here but keeps the size it had.
    panel->move(left, top);
    present(panel, text, icon, milliseconds);
    return panel;
}

THintPanel* TxHintPanel::showFullForm(QWidget* form, const QString& text, int icon, int milliseconds)
{
    if (!form)
        return nullptr;
    // Doesn't look for an open panel, so each call adds another. The geometry is taken once and
    // doesn't follow later resizing of the form.
    auto* panel = new THintPanel(form);
    panel->setGeometry(form->rect());
    panel->SetImageAtLeftEdge(true);
    present(panel, text, icon, milliseconds);
    return panel;
}

bool TxHintPanel::CloseHintPanel(QWidget* base)
{
    THintPanel* panel = FindHintPanel(base);
    if (!panel)
        return false;
    QWidget* container = Container(base);
    // Deleted at once, together with its timer, so no timeout can follow. Pointers returned by
    // earlier show calls are invalid from here on.
    delete panel;
    container->update();
    const auto children = container->findChildren<QWidget*>();
    for (QWidget* child : children)
        child->update();
    return true;
}
