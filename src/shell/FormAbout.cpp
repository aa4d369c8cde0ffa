/*
 * Builds the about tab in code and makes two of its texts clickable. TLinkLabel turns mouse events
 * into a look and a clicked() signal; TFormAbout connects one such label to the clipboard and the
 * other to the browser. The maker's name, number and address come from the global TCopyright, and
 * the click handlers read the label texts back, so what is shown is also what is copied or opened.
 */
#include "FormAbout.h"

#include "core/Copyright.h"
#include "services/WebSite.h"
#include "ui/LayoutUtils.h"
#include "ui/Procedure.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The maker's WeChat account as a small badge (the account's own picture is
// the maker's to supply).
QPixmap weChatBadge()
{
    QPixmap pixmap(88, 88);
    // A new pixmap has undefined content. Clearing it first keeps the corners outside the rounded
    // rectangle transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x07, 0xc1, 0x60));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(pixmap.rect(), 14, 14);
    // The shape was filled with the brush and no outline; text is drawn with the pen, so one has
    // to be set again before drawText.
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Quorvel\n微信"));
    return pixmap;
}

} // namespace

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // Only the text colour of this label's own palette copy is changed; the other colours stay as
    // they were.
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    setPalette(blue);
}

void TLinkLabel::setUnderline(bool on)
{
    // font() gives a constant reference, so a copy is altered and set back. Size and family are
    // kept.
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void TLinkLabel::enterEvent(QEnterEvent* event)
{
    setUnderline(true);
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event)
{
    setUnderline(false);
    QLabel::leaveEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A release counts as a click only inside the label, so the user can cancel by dragging off
    // before letting go. The base class handles the event first, and the signal comes last.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

TFormAbout::TFormAbout(QWidget* parent) : TBaseChildForm(parent)
{
    setObjectName(QStringLiteral("FormAbout"));
    const TCopyright& maker = TCopyright::Global();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pnlToolbar = new QWidget(this);
    pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    pnlToolbar->setFixedHeight(41);
    TLayoutUtils::SetToolBarAsMaster(pnlToolbar);
    column->addWidget(pnlToolbar);

    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    // A plain child widget does not paint a background of its own by default; with this on, it is
    // filled with the Base colour chosen next.
    pnlClient->setAutoFillBackground(true);
    pnlClient->setBackgroundRole(QPalette::Base);
    column->addWidget(pnlClient, 1);

    auto* grid = new QGridLayout(pnlClient);
    grid->setContentsMargins(40, 30, 40, 30);
    grid->setVerticalSpacing(14);
    // Adds a wrapped text across both grid columns. Rows 0 and 1 use it; rows 2 to 4 hold a
    // caption in column 0 and its value in column 1.
    const auto line = [&](int row, const QString& text) {
        auto* label = new QLabel(text, pnlClient);
        label->setWordWrap(true);
        grid->addWidget(label, row, 0, 1, 2);
    };
    line(0, QStringLiteral("1、本模块正在规划设计中，如有建议，请联系%1").arg(maker.Quorvel));
    line(1, QStringLiteral("2、%1的其它软件：计算器、人民币大写、小学数学练习、礼金记账、记事本").arg(maker.Quorvel));
    grid->addWidget(new QLabel(QStringLiteral("%1客服QQ号：").arg(maker.Quorvel), pnlClient), 2, 0);
    lblQQ = new TLinkLabel(maker.CompanyQQ, pnlClient);
    lblQQ->setObjectName(QStringLiteral("lblQQ"));
    grid->addWidget(lblQQ, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("%1官方网址：").arg(maker.Quorvel), pnlClient), 3, 0);
    lblWebSite = new TLinkLabel(maker.CompanyWebsite, pnlClient);
    lblWebSite->setObjectName(QStringLiteral("lblWebSite"));
    grid->addWidget(lblWebSite, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("%1官方微信：").arg(maker.Quorvel), pnlClient), 4, 0, Qt::AlignTop);
    auto* picture = new QLabel(pnlClient);
    picture->setObjectName(QStringLiteral("imgWeChat"));
    picture->setPixmap(weChatBadge());
    grid->addWidget(picture, 4, 1, Qt::AlignLeft | Qt::AlignTop);
    // Spare width goes to the value column and spare height to the empty row 5, which keeps the
    // contents together at the top left. A new row has to move that stretch row down.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);

    connect(lblQQ, &TLinkLabel::clicked, this, &TFormAbout::lblQQClick);
    connect(lblWebSite, &TLinkLabel::clicked, this, &TFormAbout::lblWebSiteClick);
}

void TFormAbout::lblQQClick()
{
    QGuiApplication::clipboard()->setText(lblQQ->text());
    TProcedure::MsgBox(this, QStringLiteral("QQ号已经复制到剪贴板！"), QString(), TProcedure::MB_ICONINFORMATION);
}

void TFormAbout::lblWebSiteClick()
{
    // QUrl adds no scheme to the label's text, so the configured website has to carry its own.
    TWebSite::OpenUrl(QUrl(lblWebSite->text()));
}
