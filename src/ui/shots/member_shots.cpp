// lanora-member-shots --home DIR --out DIR
// Fills a café with a dozen members (balances, debts, one with a photo) and a few tickets,
// then writes pictures of the "Members" page, its history, the "+ / -" and "Collect" dialogs
// and the member debt report as PNG files.
// It starts the server's sockets: run it only inside scripts/netns-run.

#include "desk/journal.h"
#include "desk/members.h"
#include "desk/server_runtime.h"
#include "desk/tickets.h"
#include "ui/dialog_add_time.h"
#include "ui/main_window.h"
#include "ui/members/member_debts_window.h"
#include "ui/members/member_dialogs.h"
#include "ui/members/members_page.h"
#include "ui/shots/shot_support.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>

using namespace lanora;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

void save(QWidget& widget, const QString& folder, const char* name) {
    shots::save(widget, folder, s(name));
}

// A portrait to stand for a member's photo.
QString drawPortrait(const QString& folder) {
    QImage image(300, 400, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient sky(150, 120, 320);
    sky.setColorAt(0, QColor(0x9f, 0xd3, 0xf5));
    sky.setColorAt(1, QColor(0x2b, 0x6c, 0xb0));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4a, 0x2f, 0x1d));
    p.drawEllipse(QPointF(150, 150), 78, 88); // hair
    p.setBrush(QColor(0xf1, 0xc2, 0x9b));
    p.drawEllipse(QPointF(150, 165), 62, 74); // face
    p.setBrush(QColor(0xc0, 0x39, 0x2b));
    p.drawRoundedRect(QRectF(60, 270, 180, 160), 70, 70); // shoulders
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(127, 155), 7, 7);
    p.drawEllipse(QPointF(173, 155), 7, 7);
    p.setPen(QPen(QColor(0x8e, 0x44, 0x44), 4));
    p.drawArc(QRectF(125, 175, 50, 30), 200 * 16, 140 * 16);
    p.end();
    const QString file = QDir(folder).filePath(s("portrait.png"));
    image.save(file);
    return file;
}

struct Customer {
    const char* name;
    const char* first;
    const char* last;
    int minutes;
    double debt;
};

const Customer Customers[] = {
    {"ahmet", "Ahmet", "Yılmaz", 240, 0},    {"alice", "Alice", "Martin", 35, 4.50},
    {"bora", "Bora", "Kaya", 0, 12.75},      {"carla", "Carla", "Rossi", 180, 6.00},
    {"deniz", "Deniz", "Demir", 90, 0},      {"emre", "Emre", "Şahin", 15, 2.25},
    {"fatma", "Fatma", "Çelik", 600, 0},     {"george", "George", "Brown", 0, 0},
    {"hana", "Hana", "Novak", 45, 8.00},     {"ivan", "Ivan", "Petrov", 120, 0},
    {"julia", "Julia", "Schmidt", 30, 1.50}, {"kemal", "Kemal", "Arslan", 0, 20.00},
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folders = shots::shotFolders(app.arguments(), "lanora-member-shots");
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
    runtime.settingsStore().SetHourPrice(3.00);

    db::Database& db = runtime.database();
    for (const Customer& c : Customers) {
        if (desk::findMember(db, s(c.name)))
            continue; // a second run in the same home
        desk::NewMember m;
        m.UserName = s(c.name);
        m.Password = s(c.name) + s("-2026");
        m.RemainTime = c.minutes;
        desk::addMember(db, runtime.clock(), false, m);
        desk::MemberEdit names;
        names.FirstName = s(c.first);
        names.LastName = s(c.last);
        names.Email = s(c.name) + s("@example.org");
        desk::applyMemberEdit(db, s(c.name), names);
        if (c.debt > 0) {
            // Time sold on credit: the shortfall is the debt.
            desk::AddMemberTime(runtime, s(c.name), 60, c.debt + 3.00, 3.00);
        }
    }
    // An evening at a PC, paid in full, and part of the debt collected.
    desk::TClientRecord usage;
    usage.Username = s("carla");
    usage.Hostname = s("PC07");
    usage.IP = s("192.168.1.107");
    usage.Desc = s("Usage Cost");
    usage.StartAt = runtime.clock().now() - 2.0 / 24;
    usage.EndAt = runtime.clock().now() - 0.5 / 24;
    usage.Cost = usage.Collected = 4.50;
    usage.Used = 90;
    runtime.journal().SetTransaction(usage, desk::op::Member);
    desk::CollectDebt(db, runtime.journal(), s("carla"), 3.00);
    int code = 0;
    for (const char* ticket : {"TKAB3CD", "TKQ7RS2", "TKZ9XY4"}) {
        if (desk::findMember(db, s(ticket)))
            continue;
        desk::TTicketRecord record;
        record.Username = s(ticket);
        record.Password = s("P%1XYZ").arg(++code);
        record.RemainTime = 60 * code;
        record.Cost = 2.50 * code;
        desk::AddTicket(db, runtime.clock(), record, true);
    }

    ui::MainWindow window(runtime);
    window.resize(1180, 720);
    ui::MembersPage& page = window.membersPage();
    window.pages().setCurrentWidget(&page);
    window.show();
    QApplication::processEvents();

    // The dialogs are filled as the operator fills them, pictured, and cancelled.
    const char* nextShot = nullptr;
    std::function<void(QDialog&)> fill;
    ui::MemberPrompt prompt = page.prompt();
    prompt.exec = [&](QDialog& d) {
        if (fill)
            fill(d);
        save(d, out, nextShot);
        d.hide();
        return false;
    };
    const QString portrait = drawPortrait(QDir::tempPath());
    prompt.openFile = [&](const QString&, const QString&) { return portrait; };
    page.setPrompt(prompt);

    page.grid().setCurrentIndex(page.names().index(3, 0)); // carla
    page.SelectPicture();
    if (page.ticketBox().isChecked())
        page.ticketBox().click();
    save(window, out, "members-page.png");
    page.ticketBox().click();
    page.grid().setCurrentIndex(page.names().index(3, 0));
    save(window, out, "members-page-tickets.png");
    page.ticketBox().click();
    page.tabs().setCurrentIndex(1);
    save(window, out, "members-history.png");
    page.tabs().setCurrentIndex(0);

    nextShot = "member-add-time.png";
    fill = [](QDialog& d) {
        auto& addTime = dynamic_cast<ui::AddTimeDialog&>(d);
        addTime.minutesEdit().setText(s("90"));
    };
    page.AddTime();
    nextShot = "member-collect.png";
    fill = nullptr;
    page.Collect();

    ui::MemberDebtsWindow debts(runtime, &window);
    debts.resize(1000, 420);
    save(debts, out, "member-debts.png");

    window.close(); // the window's one shutdown path
    return 0;
}
