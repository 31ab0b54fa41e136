// A whole day at the front desk: the real server, simulated PCs whose customers act on their
// own, and every desk action typed through lanora-ctl. At the end the journal must hold exactly
// the money that changed hands. Opens sockets: runs only inside scripts/netns-run.
#include "child_process.h"
#include "client_list.h"
#include "e2e_support.h"
#include "server_room.h"

#include "net/enums.h"
#include "platform/datetime.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

namespace lanora::e2e {
namespace {

using enum net::TClientState;

constexpr int WaitMs = ProcessWaitMs;
constexpr double HourPrice = 6; // ten cents a minute

qint64 cents(double amount) {
    return std::llround(amount * 100);
}

class CafeDay : public ServerRoom {
protected:
    std::unique_ptr<Child> startServer() const {
        return ServerRoom::startServer({QStringLiteral("HourPrice=%1").arg(HourPrice),
                                        QStringLiteral("MinimalCost=0"),
                                        QStringLiteral("RoundBy=0")});
    }

    std::unique_ptr<Child> startSimulator(int pcs) {
        auto sim = std::make_unique<Child>(simulatorProgram(), simulatorArguments(pcs, 500)
                                                                   << QStringLiteral("--commands"));
        sim->process().waitForStarted(WaitMs);
        return sim;
    }
};

const QString Pc1 = QStringLiteral("PC1");
const QString Pc2 = QStringLiteral("PC2");
const QString Pc3 = QStringLiteral("PC3");
const QString Pc4 = QStringLiteral("PC4");
const QString Pc5 = QStringLiteral("PC5");

QStringList words(const char* line) {
    return QString::fromUtf8(line).split(QLatin1Char(' '));
}

struct Row {
    int op;
    qint64 cost;
    qint64 collected;
    QString host;
    bool operator==(const Row&) const = default;
    friend void PrintTo(const Row& r, std::ostream* out) {
        *out << "{op " << r.op << ", cost " << r.cost << ", collected " << r.collected << ", "
             << qPrintable(r.host) << "}";
    }
};

TEST_F(CafeDay, EveryCentOfTheDayIsInTheJournal) {
    std::unique_ptr<Child> sim = startSimulator(5);
    std::unique_ptr<Child> server = startServer();
    Clients now = waitFor(
        statuses({{Pc1, csFree}, {Pc2, csFree}, {Pc3, csFree}, {Pc4, csFree}, {Pc5, csFree}}));
    ASSERT_EQ(now.size(), 5) << qPrintable(dump(now));

    // Morning: a member account with an hour bought at the desk.
    must(words("member add alice --minutes 120"), "pw\n"); // secrets never on a command line
    must(words("member addtime alice 60 --cost 6 --collect 6"));

    // A guest plays and pays on PC1; PC2 buys an hour in advance.
    must({QStringLiteral("login"), Pc1});
    const QJsonObject sale = must({QStringLiteral("prepaid"), Pc2, QStringLiteral("60")});
    EXPECT_EQ(cents(sale[u"cost"].toDouble()), 600);

    // The member logs in at PC3's lock screen; the same account on PC5 is refused.
    ASSERT_EQ(atPc(*sim, QStringLiteral("login 3 alice pw")), QStringLiteral("ok"));
    now = waitFor(statuses({{Pc3, csRunning}}));
    ASSERT_EQ(stateOf(now[Pc3]), csRunning) << qPrintable(dump(now));
    EXPECT_EQ(now[Pc3][u"user"].toString(), QStringLiteral("alice"));
    EXPECT_EQ(now[Pc3][u"accountType"].toInt(), int(net::atMember));
    ASSERT_EQ(atPc(*sim, QStringLiteral("login 5 alice pw")), QStringLiteral("ok"));
    ASSERT_EQ(atPc(*sim, QStringLiteral("login 5 alice wrong")), QStringLiteral("ok"));

    // PC2 buys half an hour more; PC1 pauses for a break and goes on.
    must({QStringLiteral("addtime"), Pc2, QStringLiteral("30"), QStringLiteral("--collect"),
          QStringLiteral("3")});
    must({QStringLiteral("pause"), Pc1});
    EXPECT_TRUE(statuses({{Pc1, csPaused}})(waitFor(statuses({{Pc1, csPaused}}))));
    must({QStringLiteral("resume"), Pc1});
    EXPECT_TRUE(statuses({{Pc1, csRunning}})(waitFor(statuses({{Pc1, csRunning}}))));

    // The guest came an hour and a half ago, and moves to PC4.
    const QDateTime began = QDateTime::currentDateTime().addSecs(-90 * 60);
    must({QStringLiteral("starttime"), Pc1, began.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    must({QStringLiteral("changepc"), Pc1, Pc4});
    now = waitFor(statuses({{Pc1, csFree}, {Pc4, csRunning}}));
    ASSERT_TRUE(statuses({{Pc1, csFree}, {Pc4, csRunning}})(now)) << qPrintable(dump(now));
    EXPECT_EQ(stateOf(now[Pc5]), csFree) << "a member already in session is refused";

    // Midday the server is restarted; every session carries on.
    ASSERT_TRUE(server->stop());
    EXPECT_EQ(server->process().exitCode(), 0);
    server = startServer();
    now = waitFor(statuses({{Pc2, csRunning}, {Pc3, csRunning}, {Pc4, csRunning}, {Pc1, csFree}}));
    ASSERT_TRUE(
        statuses({{Pc2, csRunning}, {Pc3, csRunning}, {Pc4, csRunning}, {Pc1, csFree}})(now))
        << qPrintable(dump(now));
    EXPECT_EQ(now[Pc2][u"usedMinutes"].toInteger() + now[Pc2][u"remainMinutes"].toInteger(), 90);

    // Evening: everybody pays. The guest owes ten cents a minute and hands over 9.50.
    const qint64 guestMinutes = now[Pc4][u"usedMinutes"].toInteger();
    EXPECT_GE(guestMinutes, 89);
    const QJsonObject guest =
        must({QStringLiteral("pay"), Pc4, QStringLiteral("--collect"), QStringLiteral("9.50")});
    const qint64 guestCost = cents(guest[u"cost"].toDouble());
    EXPECT_GE(guestCost, guestMinutes * 10);
    EXPECT_LE(guestCost, (guestMinutes + 1) * 10) << "a minute may begin between the two reads";

    // The prepaid customer leaves with time to spare: nothing more to pay. The member ends her
    // session at the PC; what it cost goes on her account.
    must({QStringLiteral("logout"), Pc2});
    const qint64 memberCost = cents(clients()[Pc3][u"price"].toDouble());
    ASSERT_EQ(atPc(*sim, QStringLiteral("logout 3")), QStringLiteral("ok"));
    now = waitFor([](const Clients& c) {
        return stateOf(c[Pc2]) == csFree && stateOf(c[Pc3]) == csFree &&
               stateOf(c[Pc4]) == csFree && c[Pc3][u"user"].toString().isEmpty();
    });
    EXPECT_TRUE(statuses({{Pc2, csFree}, {Pc3, csFree}, {Pc4, csFree}})(now))
        << qPrintable(dump(now));
    EXPECT_EQ(now[Pc3][u"user"].toString(), QString()) << qPrintable(dump(now));

    // The journal: one row per movement of money, each to the cent.
    const QJsonObject journal = must({QStringLiteral("transactions")});
    QList<Row> rows;
    for (const QJsonValue& t : journal[u"transactions"].toArray())
        rows.append({t[u"op"].toInt(), cents(t[u"cost"].toDouble()),
                     cents(t[u"collected"].toDouble()), t[u"host"].toString()});
    const QList<Row> expected = {
        {1, 600, 600, QString()}, // alice's hour bought at the desk
        {2, 600, 600, Pc2},       // the prepaid hour
        {0, 300, 300, Pc2},       // half an hour more
        {3, guestCost, 950, Pc4}, // the guest, from PC1 via PC4
        {1, memberCost, 0, Pc3},  // her session, on her account, at the PC she used
    };
    EXPECT_EQ(rows, expected) << QJsonDocument(journal).toJson().constData();
    EXPECT_EQ(cents(journal[u"totalCost"].toDouble()), 600 + 600 + 300 + guestCost + memberCost);
    EXPECT_EQ(cents(journal[u"totalCollected"].toDouble()), 600 + 600 + 300 + 950);

    const QJsonObject alice = must(words("member show alice"));
    EXPECT_EQ(cents(alice[u"debt"].toDouble()), memberCost) << "only her session is owed";

    // The reports count business days, the journal calendar days: ranges wide enough that both
    // hold every row of the day, whatever the hour, read the same money.
    const QDate today = QDate::currentDate();
    const auto day = [&today](int offset) { return today.addDays(offset).toString(Qt::ISODate); };
    const QJsonObject calendar = must({QStringLiteral("transactions"), QStringLiteral("--from"),
                                       day(-1), QStringLiteral("--to"), day(1)});
    const QStringList business{QStringLiteral("--from"), day(-2), QStringLiteral("--to"), day(1)};
    const QJsonObject report =
        must(QStringList{QStringLiteral("report"), QStringLiteral("transactions")} + business);
    EXPECT_EQ(cents(report[u"totals"][u"total"].toDouble()),
              cents(calendar[u"totalCollected"].toDouble()));
    EXPECT_EQ(cents(report[u"totals"][u"total"].toDouble()), 600 + 600 + 300 + 950);
    EXPECT_EQ(report[u"rows"].toArray().size(), expected.size());
    const QJsonObject summary =
        must(QStringList{QStringLiteral("report"), QStringLiteral("summary")} + business);
    EXPECT_EQ(cents(summary[u"totals"][u"total"].toDouble()),
              cents(calendar[u"totalCollected"].toDouble()));

    // The day close printed into a file on this side.
    const QString pdf = home_.file(QStringLiteral("day.pdf"));
    must(QStringList{QStringLiteral("report"), QStringLiteral("summary")} + business +
         QStringList{QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--out"),
                     pdf});
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF")) << "not a PDF: " << qPrintable(pdf);

    // Without --out a document is the output itself.
    QProcess csv;
    csv.start(ctlProgram(), QStringList{QStringLiteral("--home"), home_.root(),
                                        QStringLiteral("report"), QStringLiteral("transactions")} +
                                business +
                                QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_TRUE(csv.waitForFinished(WaitMs));
    EXPECT_EQ(csv.exitCode(), 0);
    const QByteArray lines = csv.readAllStandardOutput();
    EXPECT_TRUE(lines.startsWith("\xEF\xBB\xBF"
                                 "Date;Username;"))
        << lines.left(80).constData();
    EXPECT_EQ(lines.count("\r\n"), expected.size() + 1);
}

} // namespace
} // namespace lanora::e2e
