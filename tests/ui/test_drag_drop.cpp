// Opens the server's sockets: skips outside scripts/netns-run.
#include "desk/client_events.h"
#include "desk/server_runtime.h"
#include "platform/ini_file.h"
#include "qt_app.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/desk_commands.h"
#include "ui/main_window.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::ui;
using sessions::TVornClient;
using enum net::TClientState;
using enum sessions::TClientIcon;

namespace {

using lanora::test::s;

// The window and commands are built per test by open(), after the view settings have been saved,
// so each test chooses the layout it starts in.
class DragDropTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        // The Qt application must exist before the base fixture starts the runtime.
        test::qtApp();
        StartedRuntime::SetUp();
    }
    // Commands refer to the window and the runtime, and the window to the runtime, so they are
    // released in that order.
    void TearDown() override {
        commands.reset();
        window.reset();
        runtime.reset();
    }

    // The window as the operator finds it with the given view settings.
    void open(bool autoArrange, int viewStyle = 0) {
        // Saving before the window is constructed is what lets the new window start with these
        // settings.
        auto& view = runtime->settingsStore().view();
        view.AutoArrange = autoArrange;
        view.ViewStyle = viewStyle;
        runtime->settingsStore().SaveViewSettings();
        window = std::make_unique<MainWindow>(*runtime);
        commands = std::make_unique<DeskCommands>(*runtime, *window);
        // Questions are recorded and answered with answer; errors and informational messages both
        // go into errors; any dialog ends cancelled without being shown.
        DeskPrompt prompt;
        prompt.ask = [this](const QString& q) {
            asked << q;
            return answer;
        };
        prompt.error = [this](const QString& e) { errors << e; };
        prompt.inform = [this](const QString& e) { errors << e; };
        prompt.exec = [](QDialog&) { return false; };
        commands->setPrompt(prompt);
        // The window is shown so that the views have real geometry for icon positions and visual
        // rectangles.
        window->show();
        settle();
    }
    // Flushes pending model changes into rows, then processes events so that layouts and queued
    // signals take effect before the checks.
    void settle() {
        window->model().flush();
        QCoreApplication::processEvents();
    }
    // What the options dialog does when the operator changed the setting.
    void switchAutoArrange(bool on) {
        // The setting is changed first and cServerAutoArrange is then called to apply it, as the
        // options dialog does.
        runtime->settingsStore().view().AutoArrange = on;
        window->cServerAutoArrange();
        settle();
    }

    TVornClient& pc(const char* host, net::TClientState state, sessions::TClientIcon icon) {
        TVornClient& c = *runtime->hub().VornClients().Add(s(host));
        c.setIp(s("127.0.0.9"));
        c.setVersion(s("4.0.30"));
        c.setStatus(state);
        c.setIcon(icon);
        return c;
    }
    // A PC with a running anonymous guest session that starts at the current clock time.
    TVornClient& running(const char* host) {
        TVornClient& c = pc(host, csRunning, icRunning);
        c.setUser(s("Guest"));
        c.setAccountType(net::atAnonymous);
        c.setStartTime(clock.now());
        return c;
    }
    // Writes Left and Top under the host's section of the monitors ini, creating its folder first;
    // the ASSERT returns only from this helper, not from the test.
    void storePosition(const char* host, int left, int top) {
        const QString path = home.file(platform::files::MonitorsIni);
        QDir().mkpath(QFileInfo(path).absolutePath());
        platform::IniFile ini(path);
        ini.writeInteger(s(host), s("Left"), left);
        ini.writeInteger(s(host), s("Top"), top);
        ASSERT_TRUE(ini.save());
    }
    // Returns (-1, -1) when the host has no section, so tests can tell that nothing was stored.
    QPoint storedPosition(const char* host) {
        const platform::IniFile ini(home.file(platform::files::MonitorsIni));
        if (!ini.hasSection(s(host)))
            return {-1, -1};
        return {int(ini.readInteger(s(host), s("Left"))), int(ini.readInteger(s(host), s("Top")))};
    }
    int row(const TVornClient& c) { return window->model().rowOf(&c); }
    QPoint iconAt(const TVornClient& c) { return window->iconView().iconPosition(row(c)); }
    // The descriptions of all logged "Change PC" events, used to count how many moves happened.
    QStringList changePcLog() {
        QStringList out;
        for (const QSqlRecord& r :
             runtime->database().rows(s("SELECT DDesc from Logging WHERE DType = 'Change PC'")))
            out << r.value(0).toString();
        return out;
    }

    // A drag of the PCs' rows carried over a view to a point of its viewport and, when it
    // is let in there, dropped. Returns whether the view let it in.
    bool drag(QAbstractItemView& view, const QList<TVornClient*>& pcs, QPoint at) {
        // The mime data is built exactly as the model would build it for a real drag from these
        // rows, and it outlives all three events.
        QModelIndexList indexes;
        for (const TVornClient* c : pcs)
            indexes << window->model().index(row(*c), 0);
        std::unique_ptr<QMimeData> data(window->model().mimeData(indexes));
        QWidget* target = view.viewport();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // Enter, move and drop are sent in that order; the first refused step returns false and
        // nothing further is sent. The drop's own acceptance is not checked.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return true;
    }
    // A drop that arrives although the last move over the point was refused: the PCs changed
    // in between.
    void dropOnly(QAbstractItemView& view, TVornClient& from, QPoint at) {
        // Sends a lone drop at a point the view refused during the move, which tests that the drop
        // handler checks the PCs again itself.
        std::unique_ptr<QMimeData> data(
            window->model().mimeData({window->model().index(row(from), 0)}));
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &drop);
    }
    // A press and release at the grab point; the tests do this before dragging, and the icon then
    // moves by the drop point minus this point.
    void press(QAbstractItemView& view, QPoint at) {
        const QPointF global = view.viewport()->mapToGlobal(QPointF(at));
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &up);
    }
    // The centre of the PC's item in the given view, in viewport coordinates.
    QPoint centreOf(QAbstractItemView& view, const TVornClient& c) {
        return view.visualRect(window->model().index(row(c), 0)).center();
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<DeskCommands> commands;
    QStringList asked, errors;
    bool answer = true;
};

// Stored positions are applied in free placement even to a PC that turns up after the window is
// open, and they survive a fresh layout.
TEST_F(DragDropTest, FreePlacementPutsIconsWhereTheyWereStoredAlsoAfterANewLayout) {
    storePosition("PC02", 300, 200);
    storePosition("PC04", 40, 500);
    pc("PC01", csFree, icFree);
    TVornClient& stored = pc("PC02", csFree, icFree);
    pc("PC03", csFree, icFree);
    open(false);
    EXPECT_EQ(iconAt(stored), QPoint(300, 200));

    // A PC that turns up later gets its place too, and a resize lays the view out afresh.
    TVornClient& later = pc("PC04", csFree, icFree);
    settle();
    window->resize(900, 650);
    settle();
    EXPECT_EQ(iconAt(later), QPoint(40, 500));
    EXPECT_EQ(iconAt(stored), QPoint(300, 200));

    // Arranged, the icons flow in list order whatever is stored.
    switchAutoArrange(true);
    // Once arranged, both icons take their place in the flow instead of their stored spots.
    EXPECT_NE(iconAt(stored), QPoint(300, 200));
    EXPECT_NE(iconAt(later), QPoint(40, 500));
}

// An arranged start neither moves icons to the stored positions nor writes any position, so PC01
// gets no section.
TEST_F(DragDropTest, AnArrangedStartNeitherPlacesNorOverwritesStoredIcons) {
    storePosition("PC02", 300, 200);
    TVornClient& stored = pc("PC02", csFree, icFree);
    pc("PC01", csFree, icFree);
    open(true);
    EXPECT_NE(iconAt(stored), QPoint(300, 200));
    EXPECT_EQ(storedPosition("PC02"), QPoint(300, 200));
    EXPECT_EQ(storedPosition("PC01"), QPoint(-1, -1));
}

TEST_F(DragDropTest, AnIconDroppedOnEmptySpaceMovesThereAndTheFileKeepsIt) {
    TVornClient& moved = pc("PC01", csFree, icFree);
    TVornClient& other = pc("PC02", csFree, icFree);
    open(false);
    const QPoint before = iconAt(moved);
    const QPoint otherBefore = iconAt(other);
    const QPoint grabbed = centreOf(window->iconView(), moved);
    press(window->iconView(), grabbed);
    // The icon is expected to move by exactly this offset from where it stood.
    const QPoint offset(40, 260); // below the first row of icons, where there is none
    ASSERT_TRUE(drag(window->iconView(), {&moved}, grabbed + offset));

    EXPECT_EQ(iconAt(moved), before + offset);
    EXPECT_EQ(iconAt(other), otherBefore);
    EXPECT_EQ(storedPosition("PC01"), before + offset);
    // Only the dragged icon's position goes to the file.
    EXPECT_EQ(storedPosition("PC02"), QPoint(-1, -1)) << "only the moved icon is written";
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(errors.isEmpty());

    // The list grows: the view is laid out again and the icon stays where it was put.
    pc("PC03", csFree, icFree);
    // Adding a PC lays the view out again, yet the placed icon keeps its position.
    settle();
    EXPECT_EQ(iconAt(moved), before + offset);
}

// Switching to arranged writes every icon's current place, including PC02's flow position, and
// switching back restores the placed one.
TEST_F(DragDropTest, LeavingFreePlacementStoresEveryIconAndComingBackRestoresThem) {
    TVornClient& moved = pc("PC01", csFree, icFree);
    TVornClient& untouched = pc("PC02", csFree, icFree);
    open(false);
    const QPoint grabbed = centreOf(window->iconView(), moved);
    press(window->iconView(), grabbed);
    ASSERT_TRUE(drag(window->iconView(), {&moved}, grabbed + QPoint(20, 300)));
    const QPoint placed = iconAt(moved);
    const QPoint flowed = iconAt(untouched);

    switchAutoArrange(true);
    EXPECT_EQ(storedPosition("PC01"), placed);
    EXPECT_EQ(storedPosition("PC02"), flowed);
    EXPECT_NE(iconAt(moved), placed);
    EXPECT_FALSE(window->iconView().freePlacement());

    switchAutoArrange(false);
    EXPECT_EQ(iconAt(moved), placed);
}

// Arranged (true) or placed freely (false).
class DragDropModeTest : public DragDropTest, public ::testing::WithParamInterface<bool> {};

// The parameter is true for an arranged view; shutdown writes PC01's position only when placement
// is free.
TEST_P(DragDropModeTest, ShutdownWritesThePositionsOnlyInFreePlacement) {
    pc("PC01", csFree, icFree);
    open(GetParam());
    window->ShutdownServer();
    EXPECT_EQ(storedPosition("PC01") != QPoint(-1, -1), !GetParam());
}

// In an arranged view, adding a PC resets the sort column to 0 and puts PC-A first; with free
// placement the sort by column 5 stays and PC-B stays first.
TEST_P(DragDropModeTest, ANewPcSortsAnArrangedViewByHostOnly) {
    const bool autoArrange = GetParam();
    auto& store = runtime->settingsStore();
    store.server().ColumnToSort = 5; // by used time
    store.server().ColSort = 1;
    // The hub is given the changed server settings so that its list starts sorted by column 5.
    runtime->hub().setSettings(store.server());
    pc("PC-B", csFree, icFree);
    TVornClient& added = pc("PC-A", csFree, icFree);
    open(autoArrange);
    runtime->clientEvents().OnClientAdd(&added);
    EXPECT_EQ(store.server().ColumnToSort, autoArrange ? 0 : 5);
    EXPECT_EQ(runtime->hub().VornClients().GetItem(0)->Host(), autoArrange ? s("PC-A") : s("PC-B"));
}

INSTANTIATE_TEST_SUITE_P(ArrangedOrFree, DragDropModeTest, ::testing::Bool());

// Each case drops a session PC onto a target on the details view; only a running source onto an
// idle, owing-nothing PC with icFree is let in, and all other cases report an error that names the
// PC at fault.
TEST_F(DragDropTest, DroppingARunningPcOnAnIdleOneMovesTheSessionAnythingElseSaysWhy) {
    struct Case {
        const char* name;
        net::TClientState fromState;
        net::TClientState toState;
        sessions::TClientIcon toIcon;
        double toPrice;
        bool answer;
        bool letIn;
        const char* error; // with %1 the source host, %2 the target host
    };
    const Case cases[] = {
        {"running onto idle", csRunning, csFree, icFree, 0, true, true, nullptr},
        {"operator says no", csRunning, csFree, icFree, 0, false, true, nullptr},
        {"onto a running PC", csRunning, csRunning, icRunning, 0, true, false, "%2 is not idle"},
        {"onto an unreachable PC", csRunning, csUnreachable, icUnreachable, 0, true, false,
         "%2 is not idle"},
        {"onto a free PC still showing a session", csRunning, csFree, icHeld, 0, true, false,
         "%2 is not idle"},
        {"onto a PC that owes", csRunning, csFree, icFree, 3, true, false,
         "%2 still has money owed or time left on it"},
        {"an idle PC", csFree, csFree, icFree, 0, true, false, "%1 has no running session to move"},
        {"a paused session", csPaused, csFree, icFree, 0, true, false,
         "%1 has no running session to move"},
    };
    // Every case below drags on the details view.
    open(true, 3);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // Hosts are numbered per case so the PCs from earlier cases never collide with new ones.
        const QByteArray fromHost = "FROM" + QByteArray::number(n);
        const QByteArray toHost = "TO" + QByteArray::number(n);
        TVornClient& from = running(fromHost.constData());
        // running() starts a session; the case's state is set over it afterwards, for example to
        // paused.
        from.setStatus(c.fromState);
        TVornClient& to = pc(toHost.constData(), c.toState, c.toIcon);
        to.setPrice(c.toPrice);
        settle();
        asked.clear();
        errors.clear();
        answer = c.answer;
        // The log only grows, so the check below compares its size before and after each case.
        const QStringList logBefore = changePcLog();

        QTableView& view = window->detailsView();
        const QPoint onTarget = centreOf(view, to);
        EXPECT_EQ(drag(view, {&from}, onTarget), c.letIn);
        if (!c.letIn)
            dropOnly(view, from, onTarget); // the PCs changed while the drag was over them
        // A session moves only when the view let the drop in and the operator confirmed.
        const bool moved = c.letIn && c.answer;

        const QString question =
            s("Are you sure to change PC?\n\n%1 -> %2").arg(from.Host(), to.Host());
        // The question is asked only when the drop was let in; refused drops report an error
        // without asking.
        EXPECT_EQ(asked, c.letIn ? QStringList{question} : QStringList{});
        EXPECT_EQ(
            errors,
            c.error
                ? QStringList{s(c.error).replace(s("%1"), from.Host()).replace(s("%2"), to.Host())}
                : QStringList{});
        EXPECT_EQ(changePcLog().size() - logBefore.size(), moved ? 1 : 0);
        if (moved) {
            EXPECT_EQ(changePcLog().last(), from.Host() + s(" : ") + to.Host());
        }
        // The guest user follows the session to the target and is cleared on the source.
        EXPECT_EQ(to.User(), moved ? s("Guest") : QString());
        EXPECT_EQ(from.User(), moved ? QString() : s("Guest"));
    }
}

// An arranged icon view refuses drops on the dragged PC itself and on empty space near the
// bottom-right corner, without asking or reporting anything.
TEST_F(DragDropTest, ArrangedViewsTakeDropsOnlyOntoAnotherPc) {
    TVornClient& from = running("PC01");
    pc("PC02", csFree, icFree);
    open(true, 0);
    QListView& icons = window->iconView();
    const QPoint self = centreOf(icons, from);
    EXPECT_FALSE(drag(icons, {&from}, self));
    EXPECT_FALSE(drag(icons, {&from},
                      QPoint(icons.viewport()->width() - 5, icons.viewport()->height() - 5)));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

// In free placement, dropping onto another PC changes PC rather than moving the icon, so the
// source icon stays put and no position is stored.
TEST_F(DragDropTest, FreePlacementDropOnAnotherPcChangesPcAndLeavesTheIconWhereItWas) {
    TVornClient& from = running("PC01");
    TVornClient& to = pc("PC02", csFree, icFree);
    TVornClient& second = running("PC03");
    open(false);
    MonitorIconView& icons = window->iconView();
    const QPoint before = iconAt(from);

    // Two sessions cannot both go onto one PC.
    window->selectRows({row(from), row(second)});
    EXPECT_FALSE(drag(icons, {&from, &second}, centreOf(icons, to)));

    const QPoint grabbed = centreOf(icons, from);
    press(icons, grabbed);
    ASSERT_TRUE(drag(icons, {&from}, centreOf(icons, to)));
    EXPECT_EQ(asked, QStringList{s("Are you sure to change PC?\n\nPC01 -> PC02")});
    EXPECT_EQ(changePcLog(), QStringList{s("PC01 : PC02")});
    EXPECT_EQ(to.User(), s("Guest"));
    EXPECT_EQ(iconAt(from), before);
    EXPECT_EQ(storedPosition("PC01"), QPoint(-1, -1));
}

} // namespace
