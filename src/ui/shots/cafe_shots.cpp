// lanora-cafe-shots --home DIR --out DIR
// Fills a café's catalogue and a few customers' orders, then writes pictures of the
// "Cafeteria" editor, the "Orders" page with an owner selected and its payment dialog as PNG
// files.
// It starts the server's sockets: run it only inside scripts/netns-run.

#include "desk/cafeteria.h"
#include "desk/orders.h"
#include "desk/server_runtime.h"
#include "ui/cafe/cafe_editor.h"
#include "ui/cafe/orders_page.h"
#include "ui/main_window.h"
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

const desk::CafeItem Items[] = {
    {s("COLA"), 2.50, 48, s("8690001000011")},
    {s("TEA"), 1.20, 120, {}},
    {s("COFFEE"), 2.00, 80, s("8690001000028")},
    {s("WATER"), 0.80, 60, s("8690001000035")},
    {s("TOAST"), 3.50, 25, {}},
    {s("CHIPS"), 1.50, 36, s("8690001000042")},
    {s("CHOCOLATE BAR"), 1.10, 0, s("8690001000059")},
    {s("ENERGY DRINK"), 3.00, 18, s("8690001000066")},
};

struct Line {
    const char* owner;
    const char* item;
    int qty;
    int type;
};

const Line Lines[] = {
    {"PC03", "COLA", 2, desk::ordertype::ClientOrder},
    {"PC03", "CHIPS", 1, desk::ordertype::ClientOrder},
    {"Guest #1", "TOAST", 1, desk::ordertype::DeskOrder},
    {"Guest #1", "COFFEE", 2, desk::ordertype::DeskOrder},
    {"Guest #1", "WATER", 1, desk::ordertype::DeskOrder},
    {"alice", "ENERGY DRINK", 1, desk::ordertype::DeskOrder},
    {"alice", "TEA", 3, desk::ordertype::DeskOrder},
    {"Guest #2", "TEA", 2, desk::ordertype::DeskOrder},
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folders = shots::shotFolders(app.arguments(), "lanora-cafe-shots");
    if (!folders)
        return 2;
    const QString out = folders->out;
    desk::RuntimeOptions options;
    options.home = folders->home;
    // Nobody is there to answer "Are you sure to close Lanora Server?" at the end.
    options.settingAssignments << QStringLiteral("NoConfirm=true") << QStringLiteral("VatValue=18");
    desk::ServerRuntime runtime(options);
    if (!runtime.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtime.error()));
        return 1;
    }

    const desk::CafeCatalogue catalogue{runtime.database()};
    const desk::OrderBook book = desk::orderBook(runtime);
    if (catalogue.LoadCafeItems().isEmpty()) { // not on a second run in the same home
        for (const desk::CafeItem& item : Items)
            catalogue.AddCafeItem(item);
        for (const Line& l : Lines)
            book.AddOrder(s(l.owner), s(l.item), l.type, l.qty * catalogue.ItemPrice(s(l.item)),
                          l.qty);
    }

    ui::MainWindow window(runtime);
    window.resize(1180, 720);
    ui::OrdersPage& page = window.ordersPage();
    window.pages().setCurrentWidget(&page);
    window.show();
    QApplication::processEvents();

    ui::CafeEditor editor(runtime, &window);
    editor.list().setCurrentItem(editor.list().topLevelItem(1)); // CHOCOLATE BAR
    save(editor, out, "cafe-editor.png");
    editor.hide();

    page.selectOwner(s("Guest #1"));
    page.itemBox().setEditText(s("COLA"));
    save(window, out, "orders-page.png");

    ui::DeskPrompt prompt;
    prompt.exec = [&](QDialog& d) {
        save(d, out, "orders-payment.png");
        d.hide();
        return false;
    };
    page.setPrompt(prompt);
    page.Payment();

    window.close(); // the window's one shutdown path
    return 0;
}
