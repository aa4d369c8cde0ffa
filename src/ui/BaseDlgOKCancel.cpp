/*
 * Builds the content area and button strip, and decides how each button ends the dialog. A click
 * on OK passes through an overridable check that can refuse it, while Cancel ends the dialog
 * directly and Esc is turned into a Cancel click. Just before the first show, a login dialog is
 * detached from its owner. At 96 pixels per inch the default size leaves 232 - 48 = 184 pixels of
 * height for the content.
 */
#include "BaseDlgOKCancel.h"

#include "ui/ResourceImage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TBaseDlgOKCancel::TBaseDlgOKCancel(QWidget* owner) : TBaseDialog(owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("pnlClient"));
    layout->addWidget(m_client, 1);

    pnlOKCancel = new QFrame(this);
    pnlOKCancel->setObjectName(QStringLiteral("pnlOKCancel"));
    pnlOKCancel->setFrameShape(QFrame::NoFrame);
    pnlOKCancel->setFixedHeight(Scaled(48));
    layout->addWidget(pnlOKCancel);

    // Cancel is the right-most button, 30 pixels from the edge; OK stands 20
    // pixels to its left; both 10 pixels from the strip's top and bottom.
    auto* strip = new QHBoxLayout(pnlOKCancel);
    strip->setContentsMargins(0, Scaled(10), Scaled(30), Scaled(10));
    strip->setSpacing(Scaled(20));
    strip->addStretch(1);

    btnOK = new QPushButton(QStringLiteral("确定"), pnlOKCancel);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setIcon(TxResourceImage::Load(QStringLiteral("Button_OK_PNG")));
    btnOK->setFixedSize(Scaled(82), Scaled(28));
    btnOK->setDefault(true);
    strip->addWidget(btnOK);

    btnCancel = new QPushButton(QStringLiteral("取消"), pnlOKCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setIcon(TxResourceImage::Load(QStringLiteral("Button_Cancel_PNG")));
    btnCancel->setFixedSize(Scaled(81), Scaled(28));
    strip->addWidget(btnCancel);

    // OK goes to the wrapper and not straight to btnOKClick, since only the wrapper evaluates the
    // modal result afterwards.
    connect(btnOK, &QPushButton::clicked, this, &TBaseDlgOKCancel::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    SetDesignedClientSize(420, 232);
}

// effectiveWinId() gives the native window that contains the owner, so the owner can be a plain
// child widget without a handle of its own.
WId TBaseDlgOKCancel::CallerHandle() const
{
    const QWidget* owner = parentWidget();
    return owner ? owner->effectiveWinId() : 0;
}

void TBaseDlgOKCancel::okClicked()
{
    // Preset on each click, so an override has to act only to refuse, and an mrNone left by an
    // earlier refused attempt does not block the next one. Any other value the override sets
    // becomes the dialog's result.
    SetModalResult(mrOK);
    btnOKClick();
    if (ModalResult() != mrNone)
        done(ModalResult());
}

void TBaseDlgOKCancel::btnOKClick()
{
    btnOK->setFocus();
}

void TBaseDlgOKCancel::keyPressEvent(QKeyEvent* event)
{
    // Clicking the button, instead of calling done(), also runs whatever else is connected to it,
    // and a disabled Cancel button makes Esc do nothing. Returning here keeps QDialog from
    // handling the key as well.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancel->click();
        return;
    }
    TBaseDialog::keyPressEvent(event);
}

bool TBaseDlgOKCancel::WantsOwnWindow(const char* className)
{
    return QString::fromLatin1(className).contains(QLatin1String("login"), Qt::CaseInsensitive);
}

// The flags are passed again because setParent() without them would turn the dialog into a plain
// widget. From then on there is no owner: CallerHandle() gives 0, and the owner's destruction no
// longer deletes the dialog.
void TBaseDlgOKCancel::BeforeFirstShow()
{
    // The class name is the subclass's only once construction has finished.
    if (WantsOwnWindow(metaObject()->className()) && parentWidget())
        setParent(nullptr, windowFlags());
}

void TBaseDlgOKCancel::UnifyFormStyles_TopBar()
{
    auto* toolbar = findChild<QFrame*>(QStringLiteral("pnlTopToolbar"));
    if (!toolbar)
        return;
    toolbar->setFrameShape(QFrame::NoFrame);
    toolbar->setFixedHeight(Scaled(39));
    const auto buttons = toolbar->findChildren<QToolButton*>();
    for (QToolButton* button : buttons) {
        button->setFixedHeight(Scaled(29));
        button->setCursor(Qt::PointingHandCursor);
        if (!toolbar->layout())
            button->move(button->x(), Scaled(4));
    }
    // A layout would undo manual moves, so here its top margin supplies the offset: 4 + 29 leaves
    // 6 of the 39 pixels below the buttons.
    if (QLayout* layout = toolbar->layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setTop(Scaled(4));
        margins.setBottom(0);
        layout->setContentsMargins(margins);
    }
}
