/*
 * Drives the members page as an operator would, with every question, dialog and file chooser
 * replaced by callbacks that record what was said and return preset answers. Each test seeds
 * members, tickets, tariffs or log files straight into the runtime's database or home directory.
 * It then acts through the page's slots and widgets and checks both the grid and the stored rows.
 * The fixture builds the page only once the runtime has started and destroys the page before the
 * runtime it was built on.
 */
#include "db/database.h"
#include "desk/journal.h"
#include "desk/members.h"
#include "desk/tickets.h"
#include "desk/visited_pages.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "qt_app.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"
#include "support/files.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/dialog_add_time.h"
#include "ui/main_window.h"
#include "ui/members/member_dialogs.h"
#include "ui/members/members_page.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

using namespace lanora;
using test::s;

namespace {

// The page alone, as the operator at the desk sees it: questions answered with `answer`,
// dialogs filled by `fill` (none: cancelled), files chosen as `chosenFile`; everything said is
// written down.
class MembersPageTest : public test::StartedRuntime {
protected:
    // The page is built only when the runtime started; otherwise page stays null.
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
        if (started())
            makePage();
    }
    // The page was constructed on *runtime, so it is destroyed first. The grid test also resets
    // and rebuilds both mid-test in this same order.
    void TearDown() override {
        page.reset();
        runtime.reset();
    }

    // Every callback appends to said or dialogs, so tests compare the exact messages an operator
    // would see. exec reports a cancelled dialog when fill is unset and otherwise returns what
    // fill returns. saveFile also records the proposed name so the export can be checked.
    void makePage() {
        page = std::make_unique<ui::MembersPage>(*runtime, [this] { return cashier.get(); });
        ui::MemberPrompt prompt;
        prompt.ask = [this](const QString& q) {
            said << q;
            return answer;
        };
        prompt.error = [this](const QString& e) { said << s("error: ") + e; };
        prompt.warn = [this](const QString& e) { said << s("warning: ") + e; };
        prompt.inform = [this](const QString& e) { said << e; };
        prompt.exec = [this](QDialog& dialog) {
            dialogs << dialog.windowTitle();
            return fill ? fill(dialog) : false;
        };
        prompt.openFile = [this](const QString&, const QString&) { return chosenFile; };
        prompt.saveFile = [this](const QString&, const QString&, const QString& proposed) {
            proposedFile = proposed;
            return chosenFile;
        };
        page->setPrompt(prompt);
    }

    // Members are written straight to the database, so a page already shown needs refresh to list
    // them, as the duplicate-name test does.
    void addMember(const char* name, int remain = 0) {
        desk::NewMember m;
        m.UserName = s(name);
        m.Password = s("pw");
        m.RemainTime = remain;
        m.PriceType = 0; // the server's hour price
        desk::addMember(runtime->database(), runtime->clock(), false, m);
    }
    // Reads the stored row back, empty when no such member exists, so deletions and refused
    // renames can be checked against the database.
    std::optional<desk::Member> member(const char* name) {
        return desk::findMember(runtime->database(), s(name));
    }
    QStringList gridNames() const {
        QStringList out;
        for (int r = 0; r < page->names().rowCount(); ++r)
            out << page->names().item(r)->text();
        return out;
    }
    void choose(const char* name) {
        // A name not in the grid gives indexOf -1 and so an invalid index; callers pass only names
        // already listed.
        page->grid().setCurrentIndex(page->names().index(gridNames().indexOf(s(name)), 0));
    }
    // What typing into a box and leaving it does.
    static void type(QLineEdit& box, const QString& text) {
        // setText alone does not emit textEdited, which Qt raises only for user edits, so the
        // signal is emitted by hand to reach the page's handlers.
        box.setText(text);
        Q_EMIT box.textEdited(text);
    }
    static void leave(QLineEdit& box) { Q_EMIT box.editingFinished(); }
    // Counts journal rows naming the member; this shows that collecting adds one row and deleting
    // keeps them.
    qint64 journalRowsOf(const char* name) {
        return runtime->database()
            .scalar(s("select count(*) from Transactions where DUserName = :U"),
                    {{s("U"), s(name)}})
            ->toLongLong();
    }

    std::unique_ptr<operators::TCashier> cashier; // none: the administrator's rights
    std::unique_ptr<ui::MembersPage> page;
    QStringList said, dialogs;
    bool answer = true;
    std::function<bool(QDialog&)> fill;
    QString chosenFile, proposedFile;
};

// While the tickets box is checked the ticket appears among the four rows. Unchecking it filters
// tickets out, and the unchecked state is read back after runtime and page are rebuilt.
TEST_F(MembersPageTest, GridSearchAndTicketsBoxThatSurvivesARestart) {
    for (const char* name : {"alice", "Bob", "bobby"})
        addMember(name);
    desk::TTicketRecord ticket;
    ticket.Username = s("TKABCDE");
    ticket.Password = s("XYZ12");
    ticket.RemainTime = 60;
    desk::AddTicket(runtime->database(), runtime->clock(), ticket, true);

    page->show();
    EXPECT_EQ(gridNames(), (QStringList{s("alice"), s("Bob"), s("bobby"), s("TKABCDE")}));
    EXPECT_EQ(page->records().text(), s("Records: 4"));
    EXPECT_EQ(page->currentMember(), s("alice"));

    // Search makes current the first row starting with the typed text regardless of case, so BO
    // finds Bob before bobby.
    type(page->searchBox(), s("BO"));
    EXPECT_EQ(page->currentMember(), s("Bob")) << "the first row beginning with it, any case";
    type(page->searchBox(), s("bobb"));
    EXPECT_EQ(page->currentMember(), s("bobby"));
    type(page->searchBox(), s("   "));
    EXPECT_EQ(page->currentMember(), s("bobby")) << "blanks locate nothing";

    page->ticketBox().click();
    EXPECT_FALSE(page->ticketBox().isChecked());
    EXPECT_EQ(gridNames(), (QStringList{s("alice"), s("Bob"), s("bobby")}));
    EXPECT_EQ(page->records().text(), s("Records: 3"));
    EXPECT_EQ(page->currentMember(), s("bobby")) << "the filter keeps the current row";
    page->hide();
    EXPECT_EQ(page->currentMember(), QString()) << "the function keys find no member";
    // Showing the page again restores the row that was current before it was hidden.
    page->show();
    EXPECT_EQ(page->currentMember(), s("bobby"));

    // Rebuilding runtime and page from the same home shows the box state was stored, not merely
    // kept in the widget.
    page.reset();
    runtime.reset();
    runtime = std::make_unique<desk::ServerRuntime>(test::runtimeOptions(home), clock);
    ASSERT_TRUE(runtime->start()) << qPrintable(runtime->error());
    makePage();
    page->show();
    EXPECT_FALSE(page->ticketBox().isChecked());
    EXPECT_EQ(gridNames(), (QStringList{s("alice"), s("Bob"), s("bobby")}));
}

TEST_F(MembersPageTest, ANameTakenInAnyLetterCaseDiscardsTheNewRow) {
    addMember("ABC");
    page->show();

    // Leaving the name box tells at once.
    page->NewUser();
    // NewUser appends a blank row, so the grid holds two names until that row is discarded.
    EXPECT_EQ(gridNames().size(), 2);
    type(page->info().userName(), s("abc"));
    leave(page->info().userName());
    // The check ignores case, so abc collides with ABC. The new row is dropped, the stored member
    // becomes current again and Apply is disabled.
    EXPECT_EQ(said, QStringList{s("warning: Username already exists")});
    EXPECT_EQ(gridNames(), QStringList{s("ABC")});
    EXPECT_EQ(page->currentMember(), s("ABC"));
    EXPECT_FALSE(page->applyButton().isEnabled());

    // Apply tells the same.
    said.clear();
    page->NewUser();
    type(page->info().userName(), s("aBc"));
    type(page->info().password(), s("secret"));
    EXPECT_FALSE(page->Apply());
    EXPECT_EQ(said, QStringList{s("warning: Username already exists")});
    EXPECT_EQ(gridNames(), QStringList{s("ABC")});
    EXPECT_EQ(desk::listMembers(runtime->database(), true).size(), 1);

    // A rename onto another member's name in another case is refused as well.
    addMember("xyz");
    page->refresh();
    choose("xyz");
    said.clear();
    type(page->info().userName(), s("Abc"));
    EXPECT_FALSE(page->Apply());
    EXPECT_EQ(said, QStringList{s("warning: Username already exists")});
    EXPECT_TRUE(member("xyz").has_value());
    EXPECT_EQ(page->info().userName().text(), s("xyz")) << "the edit is given up";
}

TEST_F(MembersPageTest, EmptyNameOrPasswordKeepsTheRowAndANamelessRowIsDropped) {
    addMember("anna");
    page->show();

    page->NewUser();
    EXPECT_TRUE(page->info().userName().isEnabled());
    EXPECT_EQ(page->info().created().text(), s("Create Date: N/A"));
    // Names or passwords of blanks only count as empty, so each of these four pairs is refused
    // with the same error.
    const struct {
        const char* name;
        const char* password;
    } refused[] = {{"", ""}, {"carl", ""}, {"   ", "pw"}, {"carl", "  "}};
    for (const auto& c : refused) {
        said.clear();
        type(page->info().userName(), s(c.name));
        type(page->info().password(), s(c.password));
        EXPECT_FALSE(page->Apply()) << c.name << "/" << c.password;
        EXPECT_EQ(said, QStringList{s("error: Username or password field must not be empty.")});
        EXPECT_EQ(gridNames().size(), 2) << "the new row is kept for correction";
        EXPECT_TRUE(page->applyButton().isEnabled());
    }
    type(page->info().userName(), s("carl"));
    type(page->info().password(), s("pw"));
    // The minutes and first name typed into the new row are saved with it, and the password is
    // stored as a hash that must match pw.
    page->info().remainTime().setValue(45);
    type(page->info().firstName(), s("Carl"));
    EXPECT_TRUE(page->Apply());
    EXPECT_EQ(gridNames(), (QStringList{s("anna"), s("carl")}));
    EXPECT_EQ(page->currentMember(), s("carl"));
    ASSERT_TRUE(member("carl"));
    EXPECT_EQ(member("carl")->RemainTime, 45);
    EXPECT_EQ(member("carl")->FirstName, s("Carl"));
    EXPECT_TRUE(desk::memberPasswordMatches(member("carl")->PasswordHash, s("pw"), true));

    // Moving away from a new row without a name drops it, without a word.
    said.clear();
    // A row with a password but no name is still nameless, so moving to the prior row drops it.
    page->NewUser();
    type(page->info().password(), s("pw"));
    page->Prior();
    EXPECT_EQ(gridNames(), (QStringList{s("anna"), s("carl")}));
    EXPECT_TRUE(said.isEmpty());
    EXPECT_EQ(page->currentMember(), s("carl"));

    // An edit with the password box left empty keeps the password.
    type(page->info().lastName(), s("Smith"));
    // The hash still matches pw afterwards, so an empty password box on a stored member means the
    // password is unchanged.
    EXPECT_TRUE(page->Apply());
    EXPECT_EQ(member("carl")->LastName, s("Smith"));
    EXPECT_TRUE(desk::memberPasswordMatches(member("carl")->PasswordHash, s("pw"), true));

    // An edit pending when the operator moves on is stored.
    type(page->info().email(), s("carl@example.org"));
    page->Prior();
    EXPECT_EQ(page->currentMember(), s("anna"));
    EXPECT_EQ(member("carl")->Email, s("carl@example.org"));
}

// The page's controls an operator may use, each by name.
std::map<std::string, bool> usable(ui::MembersPage& page) {
    // Maps each control to whether an operator can act on it. Buttons and combo boxes count when
    // enabled, number boxes when not read-only, and the history list when shown. The rights test
    // compares these maps whole, so a control left out here goes unchecked.
    ui::MemberInfo& info = page.info();
    return {
        {"new", page.newButton().isEnabled()},
        {"delete", page.deleteButton().isEnabled()},
        {"addTime", page.addTimeButton().isEnabled()},
        {"collect", page.collectButton().isEnabled()},
        {"active", info.active().isEnabled()},
        {"userName", info.userName().isEnabled()},
        {"password", info.password().isEnabled()},
        {"discount", !info.discount().isReadOnly()},
        {"price", !info.memberPrice().isReadOnly()},
        {"remain", !info.remainTime().isReadOnly()},
        {"used", !info.usedTime().isReadOnly()},
        {"pricing", info.pricingOptions().isEnabled()},
        {"payment", info.paymentType().isEnabled()},
        {"history", page.historyShown()},
    };
}

// Each level sets exactly one right or window bit, and a set bit withholds just its own control.
// The used-time box is closed to every cashier but the administrator, so it is off in every case.
// Levels are named op1, op2 and so on, each with its own cashier.
TEST_F(MembersPageTest, EachRightDisablesItsControlsAndNothingElse) {
    addMember("anna");
    page->show();
    const auto all = usable(*page);
    for (const auto& [control, on] : all)
        EXPECT_TRUE(on) << control << ": the administrator may use everything";

    using operators::Right;
    using operators::Window;
    const struct {
        std::optional<Right> right;
        std::optional<Window> window;
        std::vector<std::string> off;
    } cases[] = {
        {{}, {}, {"used"}}, // any operator but the administrator
        {Right::MemberAddTime, {}, {"used", "addTime"}},
        {Right::ChangeMemberActive, {}, {"used", "active"}},
        {Right::ChangeMemberRemainTime, {}, {"used", "remain"}},
        {Right::ChangeMemberDiscount, {}, {"used", "discount"}},
        {Right::ChangeMemberPrice, {}, {"used", "price"}},
        {Right::ChangeMemberPricingOptions, {}, {"used", "pricing"}},
        {Right::ChangeMemberPaymentType, {}, {"used", "payment"}},
        {Right::AddNewMember, {}, {"used", "new"}},
        {Right::DeleteMember, {}, {"used", "delete"}},
        {Right::Collect, {}, {"used", "collect"}},
        {Right::ChangeMemberUsername, {}, {"used", "userName"}},
        {Right::ChangeMemberPassword, {}, {"used", "password"}},
        {{}, Window::MemberHistory, {"used", "history"}},
    };
    int level = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("op%1").arg(++level);
        runtime->cashiers().AddLevel(name, c.window ? qint64(1) << int(*c.window) : 0,
                                     c.right ? qint64(1) << int(*c.right) : 0);
        operators::TCashier op(runtime->cashiers());
        op.setUsername(name);
        op.setPassword(s("pw"));
        op.setLevel(name);
        op.Save();
        // The page reads rights through the cashier getter given at construction, so replacing
        // cashier and calling applyRights switches the page to the new level.
        cashier = runtime->cashiers().GetCashier(name);
        cashier->SetAuth();
        page->applyRights();
        // Starting from the administrator's map and switching off only the listed controls means
        // any other control that changed fails the comparison.
        auto expected = all;
        for (const std::string& control : c.off)
            expected[control] = false;
        EXPECT_EQ(usable(*page), expected) << "level " << level;
    }

    // A new row takes a name and a password whatever the rights on stored rows.
    page->NewUser();
    EXPECT_TRUE(page->info().userName().isEnabled());
    EXPECT_TRUE(page->info().password().isEnabled());
}

// At 5.00 an hour, 60 minutes are quoted at 5.00; paying 3.00 puts the 2.00 shortfall on the debt.
// anna's 10 minutes become 70, and the running PC's 15 become 75.
TEST_F(MembersPageTest, AddTimeSellsMinutesAndPutsTheShortfallOnTheDebt) {
    runtime->settingsStore().SetHourPrice(5.00);
    addMember("anna", 10);
    sessions::TVornClient& pc = *runtime->hub().VornClients().Add(s("PC01"));
    // The PC runs a member session for anna, which makes the page show her online and lets added
    // minutes reach that session.
    pc.setStatus(net::TClientState::csRunning);
    pc.setUser(s("anna"));
    pc.setAccountType(net::atMember);
    pc.setTotalTime(15);
    page->show();
    EXPECT_EQ(page->info().status().text(), s("Status: Online"));

    QString priced;
    fill = [&](QDialog& dialog) {
        auto& addTime = dynamic_cast<ui::AddTimeDialog&>(dialog);
        addTime.minutesEdit().setText(s("60"));
        priced = addTime.amountEdit().text();
        addTime.amountEdit().setText(s("3.00"));
        addTime.accept();
        return true;
    };
    page->AddTime();
    EXPECT_EQ(dialogs, QStringList{s("Add Time - anna")});
    EXPECT_EQ(priced, s("5.00"));
    EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(s("; ")));
    EXPECT_EQ(member("anna")->RemainTime, 70);
    EXPECT_DOUBLE_EQ(member("anna")->Debt, 2.00);
    EXPECT_EQ(pc.TotalTime(), 75) << "the running session gets the minutes too";
    EXPECT_EQ(page->info().remainTime().value(), 70) << "the page shows the new balance";
    EXPECT_EQ(page->history().rowCount(), 1);

    // Taking away more than the balance is refused and changes nothing; less is taken.
    for (const auto& [minutes, remain, refused] :
         {std::tuple{"-71", 70, true}, std::tuple{"-20", 50, false}}) {
        // With 70 minutes left, -71 would go below zero, so it is refused with one error and
        // nothing stored; -20 leaves 50.
        said.clear();
        fill = [&, m = minutes](QDialog& dialog) {
            auto& addTime = dynamic_cast<ui::AddTimeDialog&>(dialog);
            addTime.minutesEdit().setText(s(m));
            addTime.amountEdit().setText(s("0"));
            addTime.accept();
            return true;
        };
        page->AddTime();
        EXPECT_EQ(member("anna")->RemainTime, remain) << minutes;
        EXPECT_EQ(said.size(), refused ? 1 : 0) << minutes;
        if (refused && !said.isEmpty()) {
            EXPECT_TRUE(said.first().startsWith(s("error: "))) << qPrintable(said.first());
        }
    }
}

// Two prepaid packages exist, and index 1 picks the 120-minute one with 30 bonus minutes for 4.50.
// The member is switched to custom pricing before the dialog opens.
TEST_F(MembersPageTest, AMemberPricedByPackagesBuysAPackageWithItsBonus) {
    ASSERT_TRUE(runtime->tariffs().AddPrepaid(60, 0, 2.50));
    ASSERT_TRUE(runtime->tariffs().AddPrepaid(120, 30, 4.50));
    addMember("anna", 5);
    desk::MemberEdit custom;
    custom.PriceType = net::poCustom;
    desk::applyMemberEdit(runtime->database(), s("anna"), custom);
    page->show();

    fill = [](QDialog& dialog) {
        auto& addTime = dynamic_cast<ui::AddTimeDialog&>(dialog);
        addTime.packageMinutes().setCurrentIndex(1);
        addTime.accept();
        return true;
    };
    page->AddTime();
    EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(s("; ")));
    // The 5 minutes she had plus 120 bought plus 30 bonus give 155.
    EXPECT_EQ(member("anna")->RemainTime, 5 + 120 + 30);
    EXPECT_DOUBLE_EQ(member("anna")->Debt, 0) << "the package's cost is taken in full";
    const auto row = runtime->database().rows(
        s("select DCost, DCollected, DUsedTime from Transactions where DUserName = :U"),
        {{s("U"), s("anna")}});
    ASSERT_EQ(row.size(), 1);
    // The single journal row holds 45000 as both cost and collected for the 4.50 package, and 150
    // as the minutes credited.
    EXPECT_EQ(row[0].value(0).toLongLong(), 45000);
    EXPECT_EQ(row[0].value(1).toLongLong(), 45000);
    EXPECT_EQ(row[0].value(2).toInt(), 150);
}

TEST_F(MembersPageTest, CollectingMoreThanTheDebtLeavesTheMemberInCredit) {
    addMember("anna");
    desk::AddMemberDebt(runtime->database(), s("anna"), 20);
    page->show();
    QString offered, account;
    // The dialog offers the 20.00 debt, and entering 30 collects 10 more than owed, leaving -10
    // and one journal row. Returning true without accept is enough, since exec's result is what
    // counts.
    fill = [&](QDialog& dialog) {
        auto& collect = dynamic_cast<ui::CollectDialog&>(dialog);
        offered = collect.amountEdit().text();
        collect.amountEdit().setText(s("30"));
        return true;
    };
    page->Collect();
    EXPECT_EQ(dialogs, QStringList{s("Collect")});
    EXPECT_EQ(offered, s("20.00"));
    EXPECT_DOUBLE_EQ(member("anna")->Debt, -10.00);
    EXPECT_EQ(journalRowsOf("anna"), 1);

    fill = nullptr; // cancelled: nothing collected
    page->Collect();
    EXPECT_DOUBLE_EQ(member("anna")->Debt, -10.00);
    EXPECT_EQ(journalRowsOf("anna"), 1);
}

// One visit as the URL log writes it.
QByteArray visit(double time, const char* url) {
    // Builds one fixed-size, zero-filled record: the time as a little-endian double at TimeAt and
    // the URL bytes at UrlAt, with zero bytes after them.
    QByteArray record(desk::VisitedPage::RecordSize, '\0');
    qToLittleEndian(time, record.data() + desk::VisitedPage::TimeAt);
    std::memcpy(record.data() + desk::VisitedPage::UrlAt, url, std::strlen(url));
    return record;
}

TEST_F(MembersPageTest, VisitedPagesListTheWholeRecordsNewestFirst) {
    addMember("anna");
    // Adding 0.1, 0.2 and 0.3 to the same day gives increasing times, so newest-first order puts
    // three on top and one last.
    const double day = platform::encodeDate(2026, 5, 9);
    QByteArray log = visit(day + 0.1, "http://one") + visit(day + 0.2, "http://two") +
                     visit(day + 0.3, "http://three");
    // A fourth record cut to 100 bytes is incomplete, and the three-row count shows it does not
    // become a row.
    log += visit(day + 0.4, "http://cut").left(100);
    test::writeAll(desk::memberUrlLogFile(runtime->home(), s("anna")), log);
    page->show();

    ASSERT_TRUE(page->visitedShown());
    const QAbstractItemModel& pages = page->visited();
    ASSERT_EQ(pages.rowCount(), 3);
    EXPECT_EQ(pages.data(pages.index(0, 2)).toString(), s("http://three"));
    EXPECT_EQ(pages.data(pages.index(2, 2)).toString(), s("http://one"));

    // Turning the URL log off in the settings hides the list and leaves it empty after refresh.
    runtime->settingsStore().view().URLLogActive = false;
    page->refresh();
    EXPECT_FALSE(page->visitedShown());
    EXPECT_EQ(page->visited().rowCount(), 0);
}

TEST_F(MembersPageTest, DeleteAsksAndKeepsTheMembersJournalRows) {
    for (const char* name : {"anna", "bob", "carl"})
        addMember(name);
    // AddMemberTime writes one journal row for bob; the history shows it, and it must survive the
    // delete.
    desk::AddMemberTime(*runtime, s("bob"), 30, 2.5, 2.5);
    page->show();
    choose("bob");
    EXPECT_EQ(page->history().rowCount(), 1);

    // The question is asked before anything is removed, and answering no leaves the member stored.
    answer = false;
    page->Delete();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().startsWith(s("Are you sure to delete selected record?\n")));
    EXPECT_TRUE(member("bob").has_value());

    answer = true;
    page->Delete();
    EXPECT_FALSE(member("bob").has_value());
    EXPECT_EQ(gridNames(), (QStringList{s("anna"), s("carl")}));
    EXPECT_EQ(page->currentMember(), s("carl")) << "the next row becomes current";
    EXPECT_EQ(journalRowsOf("bob"), 1) << "the history stays";
}

// The stored name uses a dotless ı, and the lower-case yıl still finds Yılmaz, so the search
// ignores case for it.
TEST_F(MembersPageTest, AdvancedSearchFindsByAnyBoxOrSaysNotFound) {
    addMember("anna");
    addMember("bob");
    desk::MemberEdit edit;
    edit.LastName = s("Yılmaz");
    desk::applyMemberEdit(runtime->database(), s("bob"), edit);
    page->show();

    QString lastName;
    fill = [&](QDialog& dialog) {
        dynamic_cast<ui::AdvancedSearchDialog&>(dialog).lastName().setText(lastName);
        return true;
    };
    lastName = s("yıl");
    page->AdvancedSearch();
    EXPECT_EQ(page->currentMember(), s("bob"));
    EXPECT_TRUE(said.isEmpty());

    // When nothing matches, the operator is told and the current row stays where it was.
    lastName = s("Smith");
    page->AdvancedSearch();
    EXPECT_EQ(said, QStringList{s("Record not found!")});
    EXPECT_EQ(page->currentMember(), s("bob"));

    said.clear();
    lastName = s("  ");
    page->AdvancedSearch();
    EXPECT_TRUE(said.isEmpty()) << "no box filled: nothing happens";
}

// A 600x300 picture is scaled to the box's width with height 60 and stored. It is then exported
// byte for byte under a name proposed from the member. A file whose extension is not an accepted
// kind is ignored even though its contents are PNG. Finally the picture is removed, which also
// disables export.
TEST_F(MembersPageTest, PicturesAreScaledStoredExportedAndRemoved) {
    addMember("anna");
    page->show();
    ui::PictureBox& box = page->info().picture();
    EXPECT_FALSE(box.hasPicture());
    EXPECT_FALSE(box.exportAction().isEnabled());

    QImage wide(600, 300, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    // The upper-case extension is still accepted, as in the scaling test.
    chosenFile = home.file(s("wide.PNG"));
    ASSERT_TRUE(wide.save(chosenFile, "PNG"));
    page->SelectPicture();
    const QByteArray stored = desk::memberPicture(runtime->database(), s("anna"));
    const QImage back = QImage::fromData(stored, "JPEG");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(ui::PictureBoxSize.width(), 60)) << "the box's width";
    EXPECT_TRUE(box.hasPicture());
    EXPECT_TRUE(box.removeAction().isEnabled());

    chosenFile = home.file(s("exported.jpg"));
    page->ExportPicture();
    EXPECT_EQ(proposedFile, home.file(s("anna.jpg")));
    EXPECT_EQ(test::readAll(chosenFile), stored);

    // Another kind of file is ignored.
    chosenFile = home.file(s("wide.gif"));
    ASSERT_TRUE(wide.save(home.file(s("wide.gif")), "PNG"));
    page->SelectPicture();
    EXPECT_EQ(desk::memberPicture(runtime->database(), s("anna")), stored);

    page->RemovePicture();
    EXPECT_TRUE(desk::memberPicture(runtime->database(), s("anna")).isEmpty());
    EXPECT_FALSE(box.hasPicture());
    EXPECT_FALSE(box.exportAction().isEnabled());
    EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(s("; ")));
}

} // namespace
