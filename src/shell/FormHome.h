#pragma once

#include "shell/BaseChildForm.h"
#include "ui/WebPane.h"

#include <QAction>
#include <QTimer>

#include <functional>

// An action a home page can run through an "#ActionName=" link; it runs only
// when it has code to run.
class TPageAction : public QAction
{
    Q_OBJECT

public:
    using QAction::QAction;
    std::function<void()> OnExecute;
};

// The home tab: the maker's home page for this mini-app, loaded once on the
// first activation. Only the home address itself and the program's
// resources load inside the tab; a link carrying "#ActionName=" runs one of
// the window's actions; every other address opens in the default browser.
class TFormHome : public TBaseChildForm
{
    Q_OBJECT

public:
    explicit TFormHome(QWidget* parent = nullptr);

    QWidget* pnlToolbar = nullptr;
    TWebPane* wbMain = nullptr;
    QObject* ActionList1 = nullptr;
    QTimer TimerDelayNav;
    // The address last sent to wbMain.
    QString FHomeUrl;

    void Sub_Navigate_Home();
    // Runs the action an action string ("ActionName=Button_Sample&Ver=1.08")
    // names; true only when an action ran. Failures other than a missing
    // action name are told in an error box.
    bool DoAction_ByActionParamsString(const QString& params);

    // The home page's address for a client service base.
    static QString HomeUrl(const QString& clientRoot);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPageAction* addAction(const QString& word);
    TWebPane::TNavigation navigation(const QUrl& url);
};
