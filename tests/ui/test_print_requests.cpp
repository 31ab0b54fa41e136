/*
 * Tests how the desk handles print jobs that wait for the operator's answer. Each test starts a
 * server whose settings monitor the "counter" printer and ask before printing, with an in-memory
 * MemorySpooler as the print server that the test submits jobs to and inspects. The main window
 * opens one PrintRequestDialog per waiting job. An answer from the dialog or from printDesk() goes
 * back to the spooler from the monitor's thread. The window also reports an unreachable printer in
 * its status bar. Results arrive through the event loop and another thread, so every check polls
 * with waitUntil.
 */
#include "qt_app.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include "desk/print_desk.h"
#include "printing/memory_spooler.h"
#include "ui/main_window.h"
#include "ui/printing/print_request_dialog.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

using namespace lanora;
using lanora::test::s;
using printing::JobState;

namespace {

// Matches the PrinterInfo=counter setting, so submitted jobs land on the monitored printer.
const QString Queue = QStringLiteral("counter");

// Polls for up to 20 s. Each round processes events for up to 20 ms, then sleeps 5 ms. It returns
// false on timeout, so callers can ASSERT on it rather than hang.
bool waitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer guard(20000);
    while (!done()) {
        if (guard.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Finds the label by object name. A missing label gives an empty string, so the comparison fails
// instead of crashing.
QString field(QWidget& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QString();
}

class PrintRequestsTest : public ::testing::Test {
protected:
    // Skips unless the private network is present, since the server binds ports. The spooler
    // factory calls server.connect() each time the runtime wants a connection.
    void SetUp() override {
        LANORA_REQUIRE_PRIVATE_NETWORK();
        test::qtApp();
        desk::RuntimeOptions options = test::runtimeOptions(home);
        options.settingAssignments << s("PrinterInfo=counter") << s("PrintMonitor=1")
                                   << s("PrintPrice=0.5") << s("PrintConfirm=1");
        options.printSpooler = [this] { return server.connect(); };
        runtime = std::make_unique<desk::ServerRuntime>(options, clock);
        ASSERT_TRUE(runtime->start()) << qPrintable(runtime->error());
        sessions::TVornClient* pc = runtime->hub().VornClients().Add(s("PC07"));
        pc->setIp(s("127.0.0.9"));
        window = std::make_unique<ui::MainWindow>(*runtime);
    }
    void TearDown() override {
        window.reset();
        runtime.reset();
    }
    ui::PrintRequestDialog* question() { return window->printRequests().open(); }

    // Declared before runtime, so the clock, home and spooler are built before it and destroyed
    // after it.
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    printing::MemorySpooler server;
    std::unique_ptr<desk::ServerRuntime> runtime;
    std::unique_ptr<ui::MainWindow> window;
};

// Three jobs name their sender by IP, by UNC name and by bare host. The first dialog shows the
// IP's job with PC07 resolved as its host.
TEST_F(PrintRequestsTest, EachJobIsAskedAboutInTurnAndTheAnswerReachesThePrinter) {
    const int first = server.submit(Queue, s("127.0.0.9"), 3, s("ticket.pdf"));
    const int second = server.submit(Queue, s("\\\\PC07"), 1, s("map.png"));
    const int answeredElsewhere = server.submit(Queue, s("PC07"), 2, s("cv.doc"));
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    EXPECT_EQ(question()->windowTitle(), s("Print Request"));
    EXPECT_EQ(field(*question(), "document"), s("ticket.pdf"));
    EXPECT_EQ(field(*question(), "host"), s("PC07"));
    EXPECT_EQ(field(*question(), "ip"), s("127.0.0.9"));
    // All three jobs are held until answered.
    ASSERT_TRUE(waitUntil([&] { return runtime->printDesk().waiting().size() == 3; }));
    // One question at a time; the control channel answers the third meanwhile.
    ASSERT_TRUE(runtime->printDesk().answer(answeredElsewhere, true));

    // Printing the first moves it to Pending. Cancelling the second moves it to Canceled. Because
    // the third was answered elsewhere, no dialog is left after that, and nothing is waiting.
    question()->findChild<QPushButton*>(s("print"))->click();
    // The answer reaches the print server from the monitor's thread.
    EXPECT_TRUE(waitUntil([&] { return server.peek(Queue, first)->state == JobState::Pending; }));
    ASSERT_TRUE(waitUntil([&] { return question() && question()->request().job.id == second; }));
    EXPECT_EQ(field(*question(), "document"), s("map.png"));
    question()->findChild<QPushButton*>(s("cancel"))->click();
    EXPECT_TRUE(waitUntil([&] { return server.peek(Queue, second)->state == JobState::Canceled; }));
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    EXPECT_TRUE(runtime->printDesk().waiting().isEmpty());
}

// While the spooler is unreachable the status bar names the problem. The problem clears once the
// spooler is reachable again.
TEST_F(PrintRequestsTest, AnUnwatchedPrinterIsSaidInTheStatusBarUntilItCanBeWatchedAgain) {
    EXPECT_TRUE(window->printProblem().isEmpty());
    server.setUnreachable(true);
    ASSERT_TRUE(waitUntil([&] { return !window->printProblem().isEmpty(); }));
    EXPECT_TRUE(window->printProblem().contains(s("cannot be reached")))
        << qPrintable(window->printProblem());
    server.setUnreachable(false);
    ASSERT_TRUE(waitUntil([&] { return window->printProblem().isEmpty(); }));
}

} // namespace
