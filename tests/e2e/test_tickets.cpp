// Tickets at the front desk on the real server: one sold and printed into a PDF, used at a
// PC's lock screen and booked once; a batch of twenty printed into a PDF of lanora-ctl's own.
// Opens sockets: runs only inside scripts/netns-run.
#include "child_process.h"
#include "client_list.h"
#include "e2e_support.h"
#include "server_room.h"

#include "net/enums.h"
#include "support/shipped_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace lanora::e2e {
namespace {

using enum net::TClientState;

const QString Pc2 = QStringLiteral("PC2");

QStringList words(const char* line) {
    return QString::fromUtf8(line).split(QLatin1Char(' '));
}

// The text of a PDF as a reader sees it. pdftotext comes with poppler-utils (scripts/setup):
// without it the test fails and says so.
QString pdfText(const QString& path) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdftotext is missing: install poppler-utils (scripts/setup does)";
        return {};
    }
    QProcess p;
    p.start(tool, {path, QStringLiteral("-")});
    if (!p.waitForFinished(ProcessWaitMs) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext " << qPrintable(path) << ": "
                      << p.readAllStandardError().constData();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Tickets : public ServerRoom {
protected:
    void SetUp() override {
        ServerRoom::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(QDir().mkpath(home_.file(QStringLiteral("Data"))));
        ASSERT_TRUE(QFile::copy(test::shippedFile("share/Data/ticket.rtf"),
                                home_.file(QStringLiteral("Data/ticket.rtf"))));
        ASSERT_TRUE(QDir().mkpath(home_.file(QStringLiteral("out"))));
    }
};

TEST_F(Tickets, ASoldTicketIsPrintedUsedAtAPcAndBookedOnce) {
    const QString printed = home_.file(QStringLiteral("out/ticket.pdf"));
    auto sim = std::make_unique<Child>(simulatorProgram(), simulatorArguments(2, 500)
                                                               << QStringLiteral("--commands"));
    sim->process().waitForStarted(ProcessWaitMs);
    std::unique_ptr<Child> server =
        startServer({QStringLiteral("PrinterInfo=%1").arg(printed), QStringLiteral("HourPrice=6"),
                     QStringLiteral("RoundBy=0")});
    Clients now = waitFor(statuses({{Pc2, csFree}}));
    ASSERT_EQ(stateOf(now[Pc2]), csFree) << qPrintable(dump(now));

    const QJsonObject sold = must(words("ticket sell --minutes 60 --print"));
    const QString user = sold[u"user"].toString();
    const QString password = sold[u"password"].toString();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_FALSE(password.isEmpty());
    EXPECT_TRUE(user.startsWith(QStringLiteral("TK"))) << qPrintable(user);
    EXPECT_DOUBLE_EQ(sold[u"price"].toDouble(), 6);

    // The customer's paper shows the account.
    const QString page = pdfText(printed);
    EXPECT_TRUE(page.contains(user)) << qPrintable(page);
    EXPECT_TRUE(page.contains(password)) << qPrintable(page);

    // The customer types it at PC2, which starts with the ticket's hour.
    ASSERT_EQ(atPc(*sim, QStringLiteral("login 2 %1 %2").arg(user, password)),
              QStringLiteral("ok"));
    now = waitFor([&](const Clients& c) {
        return stateOf(c[Pc2]) == csRunning && c[Pc2][u"user"].toString() == user;
    });
    ASSERT_EQ(stateOf(now[Pc2]), csRunning) << qPrintable(dump(now));
    EXPECT_EQ(now[Pc2][u"user"].toString(), user);
    EXPECT_EQ(now[Pc2][u"remainMinutes"].toInt() + now[Pc2][u"usedMinutes"].toInt(), 60)
        << qPrintable(dump(now));

    // Sold once: at the desk, not again when it was first used.
    int booked = 0;
    for (const QJsonValue& t : must({QStringLiteral("transactions")})[u"transactions"].toArray())
        if (t[u"op"].toInt() == 9 && t[u"user"].toString() == user)
            ++booked;
    EXPECT_EQ(booked, 1);
}

TEST_F(Tickets, ABatchOfTwentyIsPrintedIntoAPdf) {
    std::unique_ptr<Child> server = startServer();
    const QString printed = home_.file(QStringLiteral("out/batch.pdf"));
    const QJsonObject batch =
        must({QStringLiteral("tickets"), QStringLiteral("bulk"), QStringLiteral("--count"),
              QStringLiteral("20"), QStringLiteral("--minutes"), QStringLiteral("30"),
              QStringLiteral("--price"), QStringLiteral("2"), QStringLiteral("--company"),
              QStringLiteral("Net Corner"), QStringLiteral("--print"), printed});
    const QJsonArray tickets = batch[u"tickets"].toArray();
    ASSERT_EQ(tickets.size(), 20);
    EXPECT_FALSE(batch.contains(QStringLiteral("pdf"))) << "lanora-ctl keeps the bytes to itself";

    const QString pages = pdfText(printed);
    for (const QJsonValue& t : tickets) {
        EXPECT_TRUE(pages.contains(t[u"user"].toString())) << qPrintable(t[u"user"].toString());
        EXPECT_TRUE(pages.contains(t[u"password"].toString()));
    }
    EXPECT_TRUE(pages.contains(QStringLiteral("Net Corner")));
    EXPECT_EQ(pages.count(QStringLiteral("30 mins.")), 20);

    // The batch is in the member list as tickets, and no money is booked before first use.
    EXPECT_EQ(must(words("member list --tickets"))[u"count"].toInt(), 20);
    EXPECT_EQ(must(words("member list"))[u"count"].toInt(), 0);
    EXPECT_TRUE(must({QStringLiteral("transactions")})[u"transactions"].toArray().isEmpty());
}

} // namespace
} // namespace lanora::e2e
