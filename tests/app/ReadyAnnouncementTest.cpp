#include "shell/BaseChildForm.h"
#include "shell/StartMeasure.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Which paint of the main window tells the process tests that the window is
// ready: one in its contents, after every module window shown there has had
// its first activation, of a list when there is one.
TEST(ReadyAnnouncement, APaintCompletesTheStartOnlyAfterTheModulesFirstActivation)
{
    QMainWindow window;
    auto* contents = new QWidget;
    auto* module = new TBaseChildForm(contents);
    auto* list = new QTableView(module);
    QStandardItemModel rows(3, 2);
    list->setModel(&rows);
    auto* label = new QLabel(QStringLiteral("今天"), module);
    auto* moduleLayout = new QVBoxLayout(module);
    moduleLayout->addWidget(list);
    moduleLayout->addWidget(label);
    (new QVBoxLayout(contents))->addWidget(module);
    window.setCentralWidget(contents);
    auto* outside = new QLabel(QStringLiteral("状态"));
    window.statusBar()->addWidget(outside);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case
    {
        const char* what;
        bool firstActivationRan;
        bool listShown;
        QWidget* painted;
        bool completes;
    };
    const Case cases[] = {
        {"the list before the module's first activation", false, true, list->viewport(), false},
        {"the list after it", true, true, list->viewport(), true},
        {"another widget while a list is shown", true, true, label, false},
        {"the list itself, not its viewport", true, true, list, false},
        {"outside the contents", true, true, outside, false},
        {"another widget when no list is shown", true, false, label, true},
        {"no list, before the first activation", false, false, label, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        module->IsFirstActive = !c.firstActivationRan;
        list->setVisible(c.listShown);
        EXPECT_EQ(TReadyAnnouncement::CompletesStart(window, *c.painted), c.completes);
    }

    // Before any module window is shown (the main window's own first
    // activation shows the first), and while the window is hidden, nothing
    // completes it.
    module->IsFirstActive = false;
    list->show();
    module->hide();
    EXPECT_FALSE(TReadyAnnouncement::CompletesStart(window, *contents));
    module->show();
    EXPECT_TRUE(TReadyAnnouncement::CompletesStart(window, *list->viewport()));
    window.hide();
    EXPECT_FALSE(TReadyAnnouncement::CompletesStart(window, *list->viewport()));
}
