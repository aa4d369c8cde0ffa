/*
 * Shows the maker's home page in a web pane and lets links on that page run actions in the
 * program. The first show starts a short timer, which loads the online page or, without a service
 * root, the built-in one. Each navigation the pane submits to navigation() is allowed, turned into
 * an action or sent outside. Action links are matched by object name against the form's children,
 * among them the TPageAction objects created in the constructor.
 */
#include "FormHome.h"

#include "core/BuiltInPages.h"
#include "core/MiniAppConfigList.h"
#include "services/MakerWebService.h"
#include "services/WebServiceRoot.h"
#include "ui/Procedure.h"

#include <QLocale>
#include <QVBoxLayout>

namespace {

// The words of the maker's other products the home page can point at.
const char* const kActionWords[] = {"Sum",     "SayMoney",  "PrimarySchoolMath", "GiftMoney",
                                    "Notepad", "SimpleSum", "WxExpress",         "Contact"};

// Tries the user's number format first and then the C format, so "1.5" can be read where the
// system writes "1,5". Text that neither accepts gives 0, which as a required version is never too
// high.
double numberOf(const QString& text)
{
    bool ok = false;
    double value = QLocale::system().toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    return ok ? value : 0;
}

} // namespace

TFormHome::TFormHome(QWidget* parent) : TBaseChildForm(parent)
{
    setObjectName(QStringLiteral("FormHome"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pnlToolbar = new QWidget(this);
    pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    pnlToolbar->setFixedHeight(4);
    column->addWidget(pnlToolbar);
    wbMain = new TWebPane(this);
    wbMain->setObjectName(QStringLiteral("wbMain"));
    wbMain->SetBuiltInPage(&TBuiltInPages::Help);
    wbMain->SetNavigationRule([this](const QUrl& url) { return navigation(url); });
    column->addWidget(wbMain, 1);

    // A plain QObject serves as owner of the actions. It is a child of the form, so the recursive
    // findChildren() reaches them and they are deleted with the form.
    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    for (const char* word : kActionWords)
        addAction(QString::fromLatin1(word));

    UnifyStyles_002_WebHome();
    TimerDelayNav.setSingleShot(true);
    TimerDelayNav.setInterval(50);
    connect(&TimerDelayNav, &QTimer::timeout, this, &TFormHome::Sub_Navigate_Home);
}

// The word "Sum" becomes "Action_Button_Sum", which a link reaches with ActionName=Button_Sum. No
// OnExecute is set here; an action without one is answered with an error box.
TPageAction* TFormHome::addAction(const QString& word)
{
    auto* action = new TPageAction(ActionList1);
    action->setObjectName(QStringLiteral("Action_Button_") + word);
    return action;
}

QString TFormHome::HomeUrl(const QString& clientRoot)
{
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    // Without a current configuration the address is still built, with empty names and version 0.
    return TMakerWebService::ClientHomeUrl(clientRoot, config ? config->GetAppID_AppName() : QString(),
                                           config ? config->Version : QString(),
                                           config ? config->GetVersionAsFloat() : 0);
}

void TFormHome::showEvent(QShowEvent* event)
{
    TBaseChildForm::showEvent(event);
    // Later shows return here, so coming back to the tab does not reload the page.
    if (!IsFirstActive)
        return;
    IsFirstActive = false;
    TimerDelayNav.stop();
    // The load starts from the event loop after the 50 ms interval, so this show event finishes
    // first.
    TimerDelayNav.start();
}

void TFormHome::Sub_Navigate_Home()
{
    TimerDelayNav.stop();
    const QString root = TWebServiceRoot::ClientRootUrl();
    if (root.isEmpty()) {
        wbMain->ShowBuiltIn();
        return;
    }
    // Stored before loading, because navigation() recognises the home page by comparing with this
    // field; an unknown web address would be sent outside.
    FHomeUrl = HomeUrl(root);
    wbMain->Navigate(QUrl(FHomeUrl));
}

TWebPane::TNavigation TFormHome::navigation(const QUrl& url)
{
    const QString address = url.toString().trimmed();
    // The stored address also passes through QUrl, so both sides have the same written form before
    // they are compared without regard to case.
    if ((!FHomeUrl.isEmpty() && address.compare(QUrl(FHomeUrl.trimmed()).toString(), Qt::CaseInsensitive) == 0) ||
        address.startsWith(QLatin1String("res:"), Qt::CaseInsensitive) ||
        address.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive))
        return TWebPane::TNavigation::Allow;
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    if (address.contains(QLatin1String("#ActionName="), Qt::CaseInsensitive) && hash >= 0) {
        // Everything after the first "#" is passed on: "#ActionName=Button_Sum&Ver=2" arrives as
        // "ActionName=Button_Sum&Ver=2". The link counts as handled even if the action fails,
        // since the user has then been told or no name was given.
        DoAction_ByActionParamsString(address.mid(hash + 1).trimmed());
        return TWebPane::TNavigation::Handled;
    }
    return TWebPane::TNavigation::OpenOutside;
}

bool TFormHome::DoAction_ByActionParamsString(const QString& params)
{
    QString actionName;
    double ver = 0;
    // Order and case of the names do not matter, unknown names are skipped, and of repeated names
    // the last one wins. A part without "=" has an empty value.
    for (const QString& pair : params.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? pair : pair.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1).trimmed();
        if (name.compare(QLatin1String("ActionName"), Qt::CaseInsensitive) == 0)
            actionName = value;
        else if (name.compare(QLatin1String("Ver"), Qt::CaseInsensitive) == 0)
            ver = numberOf(value);
    }
    if (actionName.isEmpty())
        return false;

    const QString wanted = QStringLiteral("Action_") + actionName;
    QObject* found = nullptr;
    // The search covers all descendants, not just the action list, so an object that bears the
    // name but is no TPageAction ends in the "no code" box.
    for (QObject* child : findChildren<QObject*>()) {
        if (child->objectName().compare(wanted, Qt::CaseInsensitive) == 0) {
            found = child;
            break;
        }
    }
    const QString title = QStringLiteral("错误");
    if (found) {
        auto* action = qobject_cast<TPageAction*>(found);
        if (action && action->OnExecute) {
            action->OnExecute();
            return true;
        }
        TProcedure::MsgBox(this, QStringLiteral("未编写Action执行代码：%1").arg(actionName), title,
                           TProcedure::MB_ICONERROR);
        return false;
    }
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    // Ver matters only when no object was found; an existing action runs whatever it says. With
    // version 1.5 running, Ver=2 asks for an upgrade while Ver=1 reports an unknown action.
    if (ver > (config ? config->GetVersionAsFloat() : 0)) {
        TProcedure::MsgBox(this, QStringLiteral("Quorvel软件版本太低，请升级Quorvel软件！"), title,
                           TProcedure::MB_ICONERROR);
        return false;
    }
    TProcedure::MsgBox(this, QStringLiteral("找不到Action：%1").arg(actionName), title, TProcedure::MB_ICONERROR);
    return false;
}
