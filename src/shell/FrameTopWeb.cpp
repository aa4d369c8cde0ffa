/*
 * Fills the band at the top of the main window with a web pane over a thin line. The pane starts
 * on the built-in banner, and a polling timer then makes one navigation to the service's page,
 * provided a service root is configured. That root is kept in m_clientRoot, and the navigation
 * rule later judges links against the same value. Loads, page actions and window activation come
 * back through signals and an event filter, which note an asked update, open the help or redraw
 * the built-in banner.
 */
#include "FrameTopWeb.h"

#include "core/BuiltInPages.h"
#include "core/ShellInterface.h"
#include "core/MiniAppConfigList.h"
#include "net/UrlScope.h"
#include "services/HardwareCode.h"
#include "services/MakerWebService.h"
#include "services/PopularMiniAppsLoader.h"
#include "services/WebServiceRoot.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QTimer>
#include <QVBoxLayout>

TFrameTopWeb::TFrameTopWeb(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTopWeb"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    wbTop = new TWebPane(this);
    wbTop->setObjectName(QStringLiteral("wbTop"));
    wbTop->setFrameShape(QFrame::NoFrame);
    wbTop->setAcceptDrops(false);
    wbTop->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wbTop->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wbTop->SetBuiltInPage(&TBuiltInPages::TopBanner);
    wbTop->SetNavigationRule([this](const QUrl& url) { return navigation(url); });
    column->addWidget(wbTop, 1);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setFixedHeight(2);
    column->addWidget(Bevel1);
    connect(wbTop, &TWebPane::DocumentComplete, this, &TFrameTopWeb::onDocumentComplete);
    connect(wbTop, &TWebPane::PageAction, this, &TFrameTopWeb::onPageAction);

    // The built-in banner from the start: the band is never empty.
    wbTop->ShowBuiltIn();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Polls twice a second until the window is visible; onTimer then stops it, so the navigation
    // starts once.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFrameTopWeb::onTimer);
    Timer1->start();
}

QString TFrameTopWeb::TopUrl(const QString& clientRoot)
{
    // Without a current configuration the address is still built, with empty name and version
    // texts and 0 as the numeric version.
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    return TMakerWebService::ClientTopUrl(
        clientRoot, config ? config->GetAppID_AppName() : QString(), config ? config->Version : QString(),
        config ? config->GetVersionAsFloat() : 0, THardCodeUtils::GetHardwareCode_Mini());
}

TFrameTopWeb::TTopLink TFrameTopWeb::Classify(const QUrl& url, const QString& clientRoot)
{
    if (url.toString().endsWith(QLatin1String("UpdateNow"), Qt::CaseInsensitive))
        return TTopLink::UpdateNow;
    // With an empty root no address counts as inside, so everything but an update link is Outside.
    if (!clientRoot.isEmpty() && TUrlScope::Contains(QUrl(clientRoot), url))
        return TTopLink::Inside;
    return TTopLink::Outside;
}

TWebPane::TNavigation TFrameTopWeb::navigation(const QUrl& url) const
{
    switch (Classify(url, m_clientRoot)) {
    case TTopLink::UpdateNow:
        // Deferred: the update may show dialogs, which must not run inside
        // the pane's own link handling.
        QTimer::singleShot(0, this, [] {
            // Looked up when the deferred call runs, since the shell may be gone by then. With
            // this frame as the timer's context, the call is dropped if the frame is destroyed
            // first.
            if (TShellInterface* shell = TShellInterface::Current())
                shell->UpdateNow();
        });
        return TWebPane::TNavigation::Handled;
    case TTopLink::Inside:
        return TWebPane::TNavigation::Allow;
    case TTopLink::Outside:
        break;
    }
    return TWebPane::TNavigation::OpenOutside;
}

void TFrameTopWeb::onTimer()
{
    const QWidget* form = window();
    if (!form || !form->isVisible())
        return;
    // Stopped before anything else, so later ticks cannot navigate again.
    Timer1->stop();
    // The main window keeps the banner's count of today's sendings fresh
    // while the built-in banner shows.
    window()->installEventFilter(this);
    Sub_Navigate_Top();
}

void TFrameTopWeb::Sub_Navigate_Top()
{
    // The menu's popular list comes from the same service: asked for now,
    // so that it is there when the menu first opens.
    TPopularMiniAppsLoader::Global()->Start();
    // Set before Navigate, because navigation() classifies addresses against this member; with a
    // stale or empty root the banner page itself would be judged Outside.
    m_clientRoot = TWebServiceRoot::ClientRootUrl();
    if (m_clientRoot.isEmpty()) {
        wbTop->ShowBuiltIn();
        return;
    }
    wbTop->Navigate(QUrl(TopUrl(m_clientRoot)));
}

TFrameTopWeb::~TFrameTopWeb() = default;

void TFrameTopWeb::ShowSendingCount()
{
    // Only the built-in banner shows the count.
    if (wbTop && wbTop->IsShowingBuiltIn())
        wbTop->ShowBuiltIn();
}

void TFrameTopWeb::onDocumentComplete(const QUrl& url, bool ok)
{
    // A failed load never sets the flag, and once set it stays set for the life of the frame.
    if (!ok || FUpdateIsAsked)
        return;
    const QString address = url.toString().toLower();
    if (address.contains(QLatin1String("updateaction=ask")) || address.contains(QLatin1String("updateaction=force")))
        FUpdateIsAsked = true;
}

bool TFrameTopWeb::eventFilter(QObject* watched, QEvent* event)
{
    // Coming back to the window redraws the count, which may be out of date by then, for instance
    // after midnight. The event is passed on, so the window still handles its activation.
    if (event->type() == QEvent::WindowActivate && wbTop->IsShowingBuiltIn())
        wbTop->ShowBuiltIn();
    return QWidget::eventFilter(watched, event);
}

void TFrameTopWeb::onPageAction(const QString& name)
{
    if (name.compare(QLatin1String("help"), Qt::CaseInsensitive) != 0)
        return;
    // The help page in a window of its own, over the main window.
    auto* dialog = new QDialog(window());
    // The dialog is shown without blocking and nobody keeps a pointer to it, so it frees itself on
    // closing, together with its pane.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("DlgBuiltInHelp"));
    dialog->setWindowTitle(QStringLiteral("使用帮助"));
    dialog->resize(720, 560);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto* pane = new TWebPane(dialog);
    pane->SetBuiltInPage(&TBuiltInPages::Help);
    pane->ShowBuiltIn();
    column->addWidget(pane);
    dialog->show();
}
