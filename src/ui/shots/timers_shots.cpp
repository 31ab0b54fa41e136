// lanora-timers-shots --home DIR --out DIR
// Defines a few timers and a small catalogue, starts a prepaid timer and an open-ended one
// with orders booked on it, lets them run a while, then writes pictures of the "Timers" page,
// the payment of the open-ended timer and the "Timer Expired" window as PNG files.
// It starts the server's sockets: run it only inside scripts/netns-run.

#include "desk/cafeteria.h"
#include "desk/server_runtime.h"
#include "desk/timer_desk.h"
#include "platform/datetime.h"
#include "settings/timer_definitions.h"
#include "ui/main_window.h"
#include "ui/shots/shot_support.h"
#include "ui/timers/timers_page.h"

#include <QApplication>
#include <QDialog>
#include <QDir>

#include <cstdio>

using namespace lanora;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

void save(QWidget& widget, const QString& folder, const char* name) {
    shots::save(widget, folder, s(name));
}

// The wall clock moved back by a settable number of minutes, so that the timers started
// "earlier" have run a while when the pictures are taken.
class ShiftedClock final : public platform::Clock {
public:
    platform::TDateTime now() const override {
        return system_.now() - double(minutesBack) * platform::OneMinute;
    }
    qint64 tickMs() const override { return system_.tickMs() - minutesBack * 60'000; }
    qint64 minutesBack = 0;

private:
    platform::SystemClock system_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folders = shots::shotFolders(app.arguments(), "lanora-timers-shots");
    if (!folders)
        return 2;
    const QString out = folders->out;
    desk::RuntimeOptions options;
    options.home = folders->home;
    // Nobody is there to answer "Are you sure to close Lanora Server?" at the end.
    options.settingAssignments << QStringLiteral("NoConfirm=true") << QStringLiteral("RoundBy=0.5");
    ShiftedClock clock;
    desk::ServerRuntime runtime(options, clock);
    if (!runtime.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtime.error()));
        return 1;
    }
    const QString dataIni = runtime.home().file(platform::files::DataIni);
    settings::writeTimerDefinitions(dataIni, {{s("Pool Table 1"), 6.00, 2.00},
                                              {s("Pool Table 2"), 6.00, 2.00},
                                              {s("PlayStation 5"), 8.00, 3.00},
                                              {s("Table Football"), 4.00, 0}});
    const desk::CafeCatalogue catalogue{runtime.database()};
    catalogue.ClearCafeItems();
    for (const desk::CafeItem& item :
         {desk::CafeItem{s("COLA"), 2.50, 40, s("5449000000996")},
          desk::CafeItem{s("WATER"), 1.00, 60, {}}, desk::CafeItem{s("CHIPS"), 1.75, 25, {}},
          desk::CafeItem{s("TOAST"), 3.50, 12, {}}, desk::CafeItem{s("COFFEE"), 2.00, 80, {}}})
        catalogue.AddCafeItem(item);

    // A prepaid hour on the console, started 22 minutes ago; the pool table open for 41.
    desk::TimerDesk desk = desk::timerDesk(runtime);
    clock.minutesBack = 41;
    const auto pool = desk::timerDefinition(desk, s("Pool Table 1"));
    const timers::TOrvelTimer& open =
        desk::startOpenTimer(desk, *pool, desk::startHourPrice(desk, *pool));
    desk::bookTimerOrder(desk, open, s("COLA"), 2, 2.50);
    desk::bookTimerOrder(desk, open, s("CHIPS"), 1, 1.75);
    desk::bookTimerOrder(desk, open, s("COFFEE"), 1, 2.00);
    const QString openId = open.Section();
    clock.minutesBack = 22;
    const auto console = desk::timerDefinition(desk, s("PlayStation 5"));
    desk::startPrepaidTimer(desk, *console, desk::startHourPrice(desk, *console), 60, std::nullopt);
    clock.minutesBack = 0;
    runtime.timers().Tick();

    ui::MainWindow window(runtime);
    window.resize(1180, 640);
    ui::TimersPage& page = window.timersPage();
    window.pages().setCurrentWidget(&page);
    window.show();
    QApplication::processEvents();
    page.timerBox().setCurrentIndex(page.timerBox().findText(s("Pool Table 2")));
    page.list().selectRow(page.rowOf(openId));
    runtime.timers().Tick();
    page.orders().lines().selectRow(2);
    save(window, out, "timers-page.png");

    // The payment of the open-ended timer, pictured and cancelled.
    ui::TimersPrompt prompt = page.prompt();
    prompt.ask = [](const QString&) { return true; };
    prompt.exec = [&](QDialog& d) {
        save(d, out, "timers-payment.png");
        d.hide();
        return false;
    };
    prompt.sound = [] {};
    page.setPrompt(prompt);
    page.Finish();

    // The console cancelled: its "Timer Expired" window.
    page.list().selectRow(page.rowOf(runtime.timers().Items(1).Section()));
    page.Finish();
    QApplication::processEvents();
    for (ui::TimerExpiredWindow* expired : page.expiredWindows())
        save(*expired, out, "timer-expired.png");
    page.list().selectRow(page.rowOf(openId));
    save(window, out, "timers-page-stopped.png");

    window.close(); // the window's one shutdown path
    return 0;
}
