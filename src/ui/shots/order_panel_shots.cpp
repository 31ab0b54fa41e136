// lanora-order-panel-shots --home DIR --out DIR
// Fills a café's catalogue, seats customers at a few PCs with orders of their own, and writes
// pictures of the "Orders" tab beside the monitoring view, an "Order Confirmation" of a
// member's order, the "Queue" tab and a print job's "Print Request" as PNG files.
// It starts the server's sockets: run it only inside scripts/netns-run.

#include "desk/cafeteria.h"
#include "desk/cafeteria_desk.h"
#include "desk/orders.h"
#include "desk/print_desk.h"
#include "desk/server_runtime.h"
#include "net/order_line.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"
#include "ui/main_window.h"
#include "ui/orders/order_desk.h"
#include "ui/printing/print_request_dialog.h"
#include "ui/shots/shot_support.h"

#include <QApplication>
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

const desk::CafeItem Menu[] = {
    {s("COLA"), 2.50, 48, s("5449000000996")},
    {s("COFFEE"), 1.80, 200, {}},
    {s("TEA"), 1.00, 300, {}},
    {s("TOAST"), 3.20, 25, {}},
    {s("CHIPS"), 1.50, 60, s("8690504000000")},
    {s("WATER"), 0.75, 120, {}},
};

struct Seat {
    const char* host;
    const char* user; // empty: a free PC
    net::TAccountType type;
    int minutes; // since the session began
};

const Seat Seats[] = {
    {"PC01", "Guest", net::atAnonymous, 95}, {"PC02", "", net::atNull, 0},
    {"PC03", "Guest", net::atAnonymous, 48}, {"PC04", "deniz", net::atMember, 130},
    {"PC05", "alice", net::atMember, 22},    {"PC06", "", net::atNull, 0},
    {"PC07", "Guest", net::atGame, 61},      {"PC08", "", net::atNull, 0},
};

QByteArray orderLine(const char* item, qint32 quantity) {
    net::TOrderLine line;
    line.Item = net::ShortString<151>::fromText(s(item));
    line.Qty = quantity;
    return line.encode();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folders = shots::shotFolders(app.arguments(), "lanora-order-panel-shots");
    if (!folders)
        return 2;
    const QString out = folders->out;
    desk::RuntimeOptions options;
    options.home = folders->home;
    // Nobody is there to answer "Are you sure to close Lanora Server?" at the end.
    options.settingAssignments << QStringLiteral("NoConfirm=true");
    desk::ServerRuntime runtime(options);
    if (!runtime.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtime.error()));
        return 1;
    }

    const desk::CafeCatalogue catalogue{runtime.database()};
    for (const desk::CafeItem& item : Menu)
        if (!catalogue.find(item.name))
            catalogue.AddCafeItem(item);
    sessions::TVornClients& clients = runtime.hub().VornClients();
    int address = 100;
    for (const Seat& seat : Seats) {
        sessions::TVornClient& pc = *clients.Add(s(seat.host));
        pc.setIp(s("192.168.1.%1").arg(++address));
        pc.setVersion(s("4.0.30"));
        const bool busy = *seat.user != 0;
        pc.setStatus(busy ? net::TClientState::csRunning : net::TClientState::csFree);
        if (busy) {
            pc.setUser(s(seat.user));
            pc.setAccountType(seat.type);
            pc.setStartTime(runtime.clock().now() - seat.minutes / (24.0 * 60));
        }
    }
    const desk::OrderBook book = desk::orderBook(runtime);
    if (book.OwnerOrders(s("PC03")).isEmpty()) {
        book.AddOrder(s("PC03"), s("COLA"), desk::ordertype::ClientOrder, 5.00, 2);
        book.AddOrder(s("PC03"), s("TOAST"), desk::ordertype::ClientOrder, 3.20, 1);
        book.AddOrder(s("PC03"), s("CHIPS"), desk::ordertype::ClientOrder, 1.50, 1);
        book.AddOrder(s("deniz"), s("COFFEE"), desk::ordertype::ClientOrder, 3.60, 2);
        // PC03 printed four pages at 0.25 a page.
        book.UpsertOrderByDesc(s("PC03"), desk::PrintDesk::PrintItem, 0.25, 4,
                               s("counter/17/1797170000"));
    }

    ui::MainWindow window(runtime);
    window.resize(1180, 720);
    window.show();
    QApplication::processEvents();
    ui::OrderDesk& orders = window.orderDesk();

    window.model().flush();
    window.selectRows({window.model().rowOf(clients.GetFromHost(s("PC03")))});
    window.sideTabs().setCurrentWidget(&orders.orderPanel());
    orders.orderPanel().itemBox().setEditText(s("WATER"));
    orders.orderPanel().cost().setValue(0.75); // as choosing it from the list puts it there
    save(window, out, "order-panel.png");
    orders.orderPanel().itemBox().setEditText(QString());

    // alice orders from PC05; her PC claims nothing for the lines, the server prices them.
    orders.confirmations().setSound([] {});
    runtime.cafe().orderArrived(clients.GetFromHost(s("PC05")), orderLine("COFFEE", 2) +
                                                                    orderLine("TOAST", 1) +
                                                                    orderLine("WATER", 3));
    for (ui::OrderConfirmation* dialog : orders.confirmations().waiting()) {
        save(*dialog, out, "order-confirmation.png");
        dialog->reject();
    }

    desk::WaitingQueue& queue = runtime.cafe().queue();
    if (queue.entries().isEmpty())
        for (const char* name : {"Mert", "Sofia", "Jonas"})
            queue.add(s(name), *name == 'S' ? s("PC06") : QString());
    window.sideTabs().setCurrentWidget(&orders.queuePanel());
    orders.queuePanel().userBox().setText(s("Lea"));
    save(window, out, "queue-tab.png");

    // PC06 was paid: Sofia, who waits for it, is offered it.
    ui::OrderPrompt prompt = ui::orderPromptBoxes(&window);
    prompt.exec = [&out](QDialog& dialog) {
        save(dialog, out, "queue-user.png");
        dialog.hide();
        return false;
    };
    orders.setPrompt(prompt);
    if (const std::optional<desk::QueueEntry> sofia = queue.offerFor(s("PC06")))
        orders.queuePanel().offer(*sofia, s("PC06"));

    // A print job from PC03 waits for the operator.
    printing::PrintJob job;
    job.id = 18;
    job.printer = s("counter");
    job.host = s("192.168.1.103");
    job.document = s("boarding-pass.pdf");
    job.pages = 2;
    ui::PrintRequestDialog question(desk::PrintRequest{job, s("PC03"), s("192.168.1.103")},
                                    &window);
    question.show();
    QApplication::processEvents();
    save(question, out, "print-request.png");
    question.hide();

    window.close(); // the window's one shutdown path
    return 0;
}
