// The "Shortcuts" page: its buttons follow the selection and the operator's rights, its
// commands ask through the prompt and change the file, and the main window shows it between
// "Orders" and "System Log" in the view the "View" menu chooses.

#include "desk/server_runtime.h"
#include "operators/cashier.h"
#include "platform/ini_file.h"
#include "qt_app.h"
#include "support/files.h"
#include "support/fixtures/cashier_store_fixture.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/main_window.h"
#include "ui/shortcuts/shortcuts_page.h"

#include <QMenuBar>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace lanora;
using operators::Right;
using test::s;

namespace {

// The page over a shortcuts file of a throw-away home with two file rows and one web row.
// Questions are answered with `answer`, input boxes with `typed` (none: cancelled), the
// file dialog with `chosen`; everything asked, said and opened is written down.
class ShortcutsPageTest : public ::testing::Test, protected test::CashierStoreFixture {
protected:
    // Two dummy program files and an ini with two file rows and one numbered web row give the
    // three rows that later tests count on.
    void SetUp() override {
        test::qtApp();
        for (const char* name : {"Editor.bin", "Solitaire.bin"})
            test::writeAll(file(name), "x");
        test::writeAll(ini(), "[Shortcuts]\nEditor=" + file("Editor.bin").toUtf8() +
                                  "\nSolitaire=" + file("Solitaire.bin").toUtf8() +
                                  "\n[www]\n1=http://news.example\n");
        // The getter reads the cashier member at each call, so an operator swapped in later by
        // operatorDenied takes effect without rebuilding the page.
        page = std::make_unique<ui::ShortcutsPage>(ini(), [this] { return cashier.get(); });
        ui::ShortcutsPrompt prompt;
        // Each prompt returns whatever the fixture field holds at the moment it is called, so a
        // test changes the reply by assigning answer, typed or chosen before calling a command.
        prompt.ask = [this](const QString& q) {
            said << s("ask: ") + q;
            return answer;
        };
        prompt.error = [this](const QString& e) { said << s("error: ") + e; };
        // Input boxes are logged with their title, label and proposed text, which lets tests check
        // the name the page offers.
        prompt.input = [this](const QString& title, const QString& label, const QString& text) {
            said << QStringLiteral("input: %1 / %2 / %3").arg(title, label, text);
            return typed;
        };
        prompt.openFile = [this](const QString& title) {
            said << s("file: ") + title;
            return chosen;
        };
        // Opening always reports success, so Run and double clicks are judged only by what they
        // ask to open.
        prompt.open = [this](const QString& target) {
            said << s("open: ") + target;
            return true;
        };
        page->setPrompt(prompt);
        // Loading comes after setPrompt so the page is fully wired before its rows exist.
        page->LoadShortcuts();
    }

    QString file(const char* name) const { return home.file(s(name)); }
    QString ini() const { return home.file(s("shortcuts.ini")); }
    QStringList captions() const {
        QStringList out;
        for (const desk::ShortcutRow& row : page->rows())
            out << row.caption;
        return out;
    }
    // rowOf finds the row by caption; selecting through the page is how the action states get
    // updated.
    void select(const char* caption) { page->selectRow(page->rowOf(s(caption))); }
    // An operator whose level denies these rights, installed as the page's operator.
    void operatorDenied(std::initializer_list<Right> rights) {
        // Each right sets the bit at its number, so a right at bit 2 plus one at bit 5 give mask
        // 36, and the level is named after that mask.
        qint64 mask = 0;
        for (Right right : rights)
            mask |= qint64(1) << int(right);
        const QString level = QStringLiteral("L%1").arg(mask);
        // Deleting first lets a later case reuse the same mask name without clashing with the
        // level an earlier case left.
        store->DeleteLevel(level);
        store->AddLevel(level, 0, mask);
        // The operator is saved and then loaded back from the store, so the page sees the level as
        // stored; applyRights refreshes the actions for it.
        operators::TCashier typed(*store);
        typed.setUsername(level);
        typed.setPassword(s("pw"));
        typed.setLevel(level);
        typed.Save();
        cashier = store->GetCashier(level);
        cashier->SetAuth();
        page->applyRights();
    }

    std::unique_ptr<operators::TCashier> cashier;
    std::unique_ptr<ui::ShortcutsPage> page;
    QStringList said;
    bool answer = true;
    std::optional<QString> typed;
    QString chosen;
};

TEST_F(ShortcutsPageTest, ButtonsFollowTheSelectionAndTheRights) {
    struct Case {
        const char* name;
        std::initializer_list<Right> denied;
        const char* selected; // nullptr: no row
        bool add, remove, run;
    };
    const Case cases[] = {
        {"nothing selected", {}, nullptr, true, false, false},
        {"a file row", {}, "Editor", true, true, true},
        {"a web row", {}, "http://news.example", true, true, true},
        {"deleting denied", {Right::DeleteShortcut}, "Editor", true, false, true},
        {"adding denied", {Right::NewShortcut}, "Editor", false, true, true},
        {"adding denied, nothing selected", {Right::NewShortcut}, nullptr, false, false, false},
    };
    // Reloading after each change of operator starts every case with no row selected, so a case
    // without a caption really has no selection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        operatorDenied(c.denied);
        page->LoadShortcuts();
        if (c.selected)
            select(c.selected);
        EXPECT_EQ(page->newAction().isEnabled(), c.add);
        EXPECT_EQ(page->wwwAction().isEnabled(), c.add);
        EXPECT_EQ(page->deleteAction().isEnabled(), c.remove);
        EXPECT_EQ(page->runAction().isEnabled(), c.run);
    }

    // The commands themselves ask the rights too: nothing is offered, nothing changes.
    chosen = file("Editor.bin");
    typed = s("More");
    page->NewShortcut();
    page->AddWeb();
    operatorDenied({Right::DeleteShortcut});
    select("Editor");
    page->DeleteShortcut();
    EXPECT_TRUE(said.isEmpty()) << said.join(s("\n")).toStdString();
    page->LoadShortcuts();
    EXPECT_EQ(page->rows().size(), 3);
}

// The proposed name is the file name cut at its first dot, so "chess.board.v2.bin" gives "chess";
// with typed unset the input counts as cancelled and no row is added.
TEST_F(ShortcutsPageTest, NewShortcutProposesTheNameAndRefusesADuplicate) {
    test::writeAll(file("chess.board.v2.bin"), "x");
    chosen = file("chess.board.v2.bin");
    page->NewShortcut(); // the input box cancelled
    EXPECT_EQ(said, (QStringList{s("file: New Shortcut"),
                                 s("input: Add Shortcut / Enter description / chess")}));
    EXPECT_EQ(page->rows().size(), 3);

    said.clear();
    typed = s("Chess");
    page->NewShortcut();
    ASSERT_GE(page->rowOf(s("Chess")), 0);
    // The new row keeps the chosen file's path as its tooltip.
    EXPECT_EQ(page->model().item(page->rowOf(s("Chess")))->toolTip(), chosen);

    // Each attempt logs the file pick and the input before any error, so the duplicate's error is
    // the third entry and the "a=b" error the sixth.
    said.clear();
    typed = s("Editor");
    page->NewShortcut();
    EXPECT_EQ(said.value(2), s("error: This shortcut name already exists"));
    typed = s("a=b");
    page->NewShortcut();
    EXPECT_TRUE(said.value(5).startsWith(s("error: "))) << said.join(s("\n")).toStdString();
    EXPECT_EQ(captions(),
              (QStringList{s("Chess"), s("Solitaire"), s("Editor"), s("http://news.example")}));
}

TEST_F(ShortcutsPageTest, WebRowsDeleteAndRun) {
    typed = s("games.example");
    page->AddWeb();
    EXPECT_EQ(said, QStringList{s("input: Add Shortcut / Enter description / http://")});
    EXPECT_EQ(captions().last(), s("http://games.example"));

    // Asked first; "No" keeps the row.
    said.clear();
    select("http://news.example");
    answer = false;
    page->DeleteShortcut();
    EXPECT_EQ(said, QStringList{s("ask: Are you sure to delete selected items?")});
    EXPECT_EQ(page->rows().size(), 4);
    answer = true;
    page->DeleteShortcut();
    EXPECT_EQ(captions(), (QStringList{s("Solitaire"), s("Editor"), s("http://games.example")}));
    EXPECT_FALSE(page->deleteAction().isEnabled());
    // Only the new row's key "2" is left in the www section, so the deleted row's key was removed
    // from the file as well.
    EXPECT_EQ(platform::IniFile(ini()).keys(s("www")), QStringList{s("2")});

    // "Run" and a double click in either view open the selected row's target.
    said.clear();
    page->Run(); // nothing selected
    select("Solitaire");
    page->Run();
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(&page->iconView()),
                                    static_cast<QAbstractItemView*>(&page->detailsView())}) {
        select("http://games.example");
        Q_EMIT view->doubleClicked(page->model().index(page->rowOf(s("http://games.example")), 0));
    }
    EXPECT_EQ(said,
              (QStringList{s("open: ") + file("Solitaire.bin"), s("open: http://games.example"),
                           s("open: http://games.example")}));
}

class ShortcutsWindowTest : public test::StartedRuntime {
protected:
    // When the runtime does not start, SetUp stops early and builds no window.
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
        if (!started())
            return;
        test::writeAll(home.file(s("Editor.bin")), "x");
        test::writeAll(home.file(s("shortcuts.ini")),
                       "[Shortcuts]\nEditor=" + home.file(s("Editor.bin")).toUtf8() + "\n");
        window = std::make_unique<ui::MainWindow>(*runtime);
    }
    void TearDown() override {
        // The window is built over the runtime, so it is released first.
        window.reset();
        runtime.reset();
    }
    // Returns the item found by text under View, then Shortcuts, or null if any level is missing.
    QAction* viewItem(const char* caption) {
        for (QAction* top : window->menuBar()->actions())
            if (top->text() == s("View"))
                for (QAction* sub : top->menu()->actions())
                    if (sub->text() == s("Shortcuts"))
                        for (QAction* item : sub->menu()->actions())
                            if (item->text() == s(caption))
                                return item;
        return nullptr;
    }
    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(ShortcutsWindowTest, APageBetweenOrdersAndSystemLogInTheChosenView) {
    QTabWidget& pages = window->pages();
    ui::ShortcutsPage& page = window->shortcutsPage();
    const int at = pages.indexOf(&page);
    EXPECT_EQ(pages.tabText(at), s("Shortcuts"));
    EXPECT_EQ(at, pages.indexOf(&window->ordersPage()) + 1);
    EXPECT_LT(at, pages.indexOf(&window->systemLogPage()));

    // Shown, the page reads the file; hidden, it lets the rows go.
    window->show();
    pages.setCurrentWidget(&page);
    EXPECT_EQ(page.rows().size(), 1);
    pages.setCurrentWidget(&window->monitoringPage());
    EXPECT_EQ(page.model().rowCount(), 0);
    pages.setCurrentWidget(&page);

    // The view choices are kept in the view settings.
    ASSERT_TRUE(viewItem("Iconic") && viewItem("Detailed") && viewItem("Grid"));
    EXPECT_EQ(&page.lstShortcuts(), &page.iconView());
    viewItem("Detailed")->trigger();
    viewItem("Grid")->trigger();
    EXPECT_EQ(&page.lstShortcuts(), &page.detailsView());
    EXPECT_TRUE(page.detailsView().showGrid());
    // The view choice is written to the runtime's view settings and read back here; choosing
    // Iconic stores 0 again.
    EXPECT_EQ(runtime->settingsStore().view().ShortcutDetailed, 3);
    EXPECT_TRUE(runtime->settingsStore().view().ShortcutGrid);
    viewItem("Iconic")->trigger();
    EXPECT_EQ(runtime->settingsStore().view().ShortcutDetailed, 0);
    EXPECT_EQ(&page.lstShortcuts(), &page.iconView());

    // Window flag "Shortcuts" hides the page.
    runtime->cashiers().AddLevel(s("NoShortcuts"), qint64(1) << int(operators::Window::Shortcuts),
                                 0);
    operators::TCashier typed(runtime->cashiers());
    typed.setUsername(s("anna"));
    typed.setPassword(s("pw"));
    typed.setLevel(s("NoShortcuts"));
    typed.Save();
    runtime->settingsStore().view().DRDWay = true;
    window->SetCashier(s("anna"), false);
    EXPECT_FALSE(pages.isTabVisible(pages.indexOf(&page)));
    EXPECT_TRUE(pages.isTabVisible(pages.indexOf(&window->ordersPage())));
}

} // namespace
