// The session operations: what each sends to the PC and how it leaves the session fields.
#include "test_session_owner.h"

#include <gtest/gtest.h>

#include "net/cafe_record.h"
#include "sessions/pricing.h"

#include <QtEndian>

using namespace lanora;
using namespace lanora::test;
using sessions::TVornClient;
using enum net::TClientState;
using enum sessions::TClientIcon;

namespace {

// Clock values are fractions of a day, so one minute is 1/1440; now() - 10 * Minute is ten minutes
// ago.
constexpr double Minute = 1.0 / (24 * 60);

// Reads the first four bytes of the record's Data as a little-endian signed 32-bit number, where
// AddTime and SetLimited put their minutes.
qint32 dataInt(const net::TClientData& rec) {
    return qFromLittleEndian<qint32>(rec.Info.Data.data());
}

// One SessionOwner serves each plain test; tests that loop over cases build a fresh owner per
// case, so sent datagrams, marks and saved records never carry over.
class SessionOperationsTest : public ::testing::Test {
protected:
    SessionOwner owner;
    double now() const { return owner.clockValue.now(); }

    // A session running on a PC for the given minutes.
    TVornClient& running(const QString& host, int minutes,
                         const QString& ip = QStringLiteral("10.0.0.2")) {
        TVornClient& c = addPc(owner, host, csRunning, ip);
        c.setUser(QStringLiteral("Guest"));
        c.setAccountType(net::atAnonymous);
        // Backdating the start by the given minutes makes UsedMinutes equal them, which later
        // remaining-time and price checks count on.
        c.setStartTime(now() - minutes * Minute);
        return c;
    }
};

TEST_F(SessionOperationsTest, LoginSendsTheSessionByAccountType) {
    // hide is handed to the owner's hideStart and must come back in ResInt1; each type also fixes
    // what Login packs into Data.
    struct Case {
        net::TAccountType type;
        bool hide;
    } cases[] = {{net::atAnonymous, false},
                 {net::atMember, true},
                 {net::atCustom, false},
                 {net::atCustomPrepaid, true}};
    for (const Case& k : cases) {
        // A fresh owner per case, so sent holds exactly the one login datagram.
        SessionOwner o;
        o.hide = k.hide;
        TVornClient& c =
            addPc(o, QStringLiteral("PC-1"), csLoginPending, QStringLiteral("10.0.0.7"));
        c.setUser(QStringLiteral("ali"));
        c.setPassword(QStringLiteral("pw"));
        c.setAccountType(k.type);
        c.setPaymentType(net::ptPlayPay);
        c.setTotalTime(45);
        c.setExpireDate(46500);
        c.setSessionName(QStringLiteral("Night"));
        c.setHourPrice(2.25);
        // The Payment mark is set first so that the check after Login shows Login removes it.
        o.marks.set(sessions::ChangeMarks::Payment, QStringLiteral("PC-1"));

        c.Login(false);

        ASSERT_EQ(o.sent.size(), 1) << int(k.type);
        const net::TAddInfo& info = o.last().Info;
        EXPECT_EQ(o.last().Command, net::cmLogin);
        EXPECT_EQ(o.sent.last().ip, QStringLiteral("10.0.0.7"));
        EXPECT_EQ(info.User.text(), QStringLiteral("ali"));
        EXPECT_EQ(info.Password.text(), QStringLiteral("pw"));
        EXPECT_EQ(info.RemainTime, 45);
        // A login starts a new session: no used minutes, and both the record and the client take
        // the current clock as start.
        EXPECT_EQ(info.UsedTime, 0);
        EXPECT_EQ(info.StartTime, o.clockValue.now());
        EXPECT_EQ(c.StartTime(), o.clockValue.now());
        EXPECT_EQ(info.AccountType, k.type);
        EXPECT_EQ(info.ResInt1, k.hide ? 1 : 0);
        EXPECT_EQ(info.ExpireDate, 46500.0);
        // Decodes the first RecordSize bytes of Data as a cafe item; only the two custom types are
        // checked this way.
        const net::TCafeItem item =
            net::TCafeItem::decode(QByteArrayView(info.Data.data(), net::TCafeItem::RecordSize));
        // Member: Data holds the payment type in byte 0, then zero. Anonymous: Data is all zeros.
        // Custom and custom prepaid: a cafe item named after the session, priced at the hour
        // price, quantity 0.
        if (k.type == net::atMember) {
            EXPECT_EQ(info.Data[0], char(net::ptPlayPay));
            EXPECT_EQ(info.Data[1], 0);
        } else if (k.type == net::atAnonymous) {
            EXPECT_EQ(info.Data, net::TCafeRecord{});
        } else {
            EXPECT_EQ(item.Name.text(), QStringLiteral("Night"));
            EXPECT_EQ(item.Price, 2.25);
            EXPECT_EQ(item.Qty, 0);
        }
        EXPECT_FALSE(o.marks.has(sessions::ChangeMarks::Payment, QStringLiteral("PC-1")));
        EXPECT_TRUE(o.hasSaved(QStringLiteral("PC-1")));
        EXPECT_FALSE(c.FirstRun());
        EXPECT_TRUE(c.OnlineTimer().enabled);
    }
}

TEST_F(SessionOperationsTest, LoginSendsNothingWhileASessionRuns) {
    // Running, its variant and paused all count as a live session, so Login sends nothing, wakes
    // nothing and saves nothing.
    for (net::TClientState status : {csRunning, csRunningVariant, csPaused}) {
        SessionOwner o;
        TVornClient& c = addPc(o, QStringLiteral("PC-1"), status);
        c.Login(false);
        EXPECT_TRUE(o.sent.isEmpty()) << int(status);
        EXPECT_TRUE(o.woken.isEmpty()) << int(status);
        EXPECT_FALSE(o.hasSaved(QStringLiteral("PC-1"))) << int(status);
    }
}

TEST_F(SessionOperationsTest, LoginOnAnUnreachablePcWakesItAndLogsInAfterTwoFreeReports) {
    // addPc gives every PC the MAC 00-11-22-33-44-55, which is what the wake list must hold.
    TVornClient& c = addPc(owner, QStringLiteral("PC-1"), csUnreachable);
    c.setAccountType(net::atAnonymous);
    c.setStartTime(now() - 3 * Minute);
    // An unreachable PC is woken instead of logged in: the login is ordered (icon and PostLogin)
    // and the old start is cleared, so time counts from the real login.
    c.Login(false);
    EXPECT_TRUE(owner.sent.isEmpty());
    EXPECT_EQ(owner.woken, QStringList{QStringLiteral("00-11-22-33-44-55")});
    EXPECT_EQ(c.Icon(), icLoginOrdered);
    EXPECT_TRUE(c.PostLogin());
    EXPECT_EQ(c.StartTime(), 0.0);

    auto context = owner.context();
    sessions::reconcile(c, report(csFree), context);
    EXPECT_TRUE(owner.sent.isEmpty()) << "the first free report only ends the silence";
    // The second free report makes the ordered login go out, clears PostLogin and sets the start
    // to the current clock.
    sessions::reconcile(c, report(csFree), context);
    ASSERT_EQ(owner.commands(), QList<net::TCafeCommand>{net::cmLogin});
    EXPECT_FALSE(c.PostLogin());
    EXPECT_EQ(c.StartTime(), now());
}

TEST_F(SessionOperationsTest, AutomaticReloginWaitsTwoSecondsAndBooksTheHeldTime) {
    TVornClient& c = running(QStringLiteral("PC-1"), 10);
    c.setTotalTime(60);
    owner.clockValue.advanceSeconds(30);
    // Going free from running marks the session held; the held time from here is later booked as
    // paused seconds.
    c.setStatus(csFree); // back at the lock screen: held from here
    ASSERT_EQ(c.Icon(), icHeld);
    owner.clockValue.advanceSeconds(5 * 60);

    c.ReLogin(false);
    // Restarting the netstat timer stands for the PC's reports, so only the relogin timer decides
    // what serviceTimers does.
    c.restartNetstatTimer(); // the PC keeps reporting
    EXPECT_EQ(c.Status(), csLoginPending);
    // 1999 ms is one short of the relogin delay, so nothing is sent yet; 2000 ms later the login
    // goes out.
    c.serviceTimers(owner.clockValue.tickMs() + 1999);
    EXPECT_TRUE(owner.sent.isEmpty());
    owner.clockValue.advanceMs(2000);
    c.serviceTimers(owner.clockValue.tickMs());

    ASSERT_EQ(owner.commands(), QList<net::TCafeCommand>{net::cmLogin});
    EXPECT_EQ(owner.last().Info.User.text(), QStringLiteral("Guest"));
    // Paused seconds are the 5 held minutes plus the 2 s wait. Used time is 10 min + 30 s running,
    // which rounds down to 10 minutes, so remaining is 60 - 10 = 50.
    EXPECT_EQ(c.PausedSec(), 5 * 60 + 2);
    EXPECT_EQ(owner.last().Info.RemainTime, 50);
    EXPECT_TRUE(c.Relogined());
    EXPECT_FALSE(c.ReloginTimer().enabled);
}

TEST_F(SessionOperationsTest, PaymentLogoutEmptiesTheSessionButKeepsItsKind) {
    TVornClient& c = running(QStringLiteral("PC-1"), 25);
    c.setAccountType(net::atGame);
    c.setPrice(4);
    c.setTotalTime(60);
    c.setPausedSec(30);
    c.setHourPrice(3);
    // Saving the session first lets the last check show that a payment logout deletes the saved
    // record.
    owner.store.CopyReg(c);
    c.setStatus(csFree);
    // Going free leaves a datagram in sent; clearing it means the logout's own datagrams are all
    // that is left.
    owner.sent.clear(); // the price the PC was shown

    // A payment logout sends cmPayment with no user and zero times, and empties price, pause and
    // total, while account type and hour price stay.
    c.Logout(true);

    ASSERT_EQ(owner.commands(), QList<net::TCafeCommand>{net::cmPayment});
    const net::TAddInfo& info = owner.last().Info;
    EXPECT_TRUE(info.User.isEmpty());
    EXPECT_EQ(info.UsedTime, 0);
    EXPECT_EQ(info.RemainTime, 0);
    EXPECT_EQ(info.StartTime, 0.0);
    EXPECT_EQ(c.AccountType(), net::atGame);
    EXPECT_EQ(c.HourPrice(), 3.0);
    EXPECT_EQ(c.Price(), 0.0);
    EXPECT_EQ(c.PausedSec(), 0);
    EXPECT_EQ(c.TotalTime(), 0);
    EXPECT_EQ(c.Icon(), icFree);
    EXPECT_FALSE(owner.hasSaved(QStringLiteral("PC-1")));
}

TEST_F(SessionOperationsTest, PlainLogoutOnlyAsksThePcAndCancelsAPendingWake) {
    TVornClient& c = running(QStringLiteral("PC-1"), 5);
    // A plain logout sends cmLogout without a user and leaves the client's own fields untouched;
    // User is still Guest.
    c.Logout(false);
    ASSERT_EQ(owner.commands(), QList<net::TCafeCommand>{net::cmLogout});
    EXPECT_TRUE(owner.last().Info.User.isEmpty());
    EXPECT_EQ(c.User(), QStringLiteral("Guest"));

    TVornClient& asleep = addPc(owner, QStringLiteral("PC-2"), csUnreachable);
    // On an unreachable PC Login only orders a wake login; the following Logout cancels it and the
    // icon goes back to plain unreachable.
    asleep.Login(false);
    ASSERT_TRUE(asleep.PostLogin());
    asleep.Logout(false);
    EXPECT_FALSE(asleep.PostLogin());
    EXPECT_EQ(asleep.Icon(), icUnreachable);
}

TEST_F(SessionOperationsTest, PauseAndResumeBookThePausedSeconds) {
    TVornClient& c = running(QStringLiteral("PC-1"), 10);
    // Resume with no PauseTime adds no seconds, but it still sends a pause datagram and fires
    // onResume, which is why three datagrams and two resume events are counted below.
    c.Pause(net::pmResume); // no pause recorded: nothing to add
    EXPECT_EQ(c.PausedSec(), 0);

    c.Pause(net::pmPause);
    EXPECT_EQ(c.PauseTime(), now());
    owner.clockValue.advanceSeconds(7 * 60 + 20);
    // Resume adds the seconds since PauseTime (7 * 60 + 20 = 440) and clears PauseTime.
    c.Pause(net::pmResume);
    EXPECT_EQ(c.PausedSec(), 7 * 60 + 20);
    EXPECT_EQ(c.PauseTime(), 0.0);

    ASSERT_EQ(owner.sent.size(), 3);
    EXPECT_EQ(owner.sent[1].record.Command, net::cmPause);
    // The pause mode travels in the first byte of Data.
    EXPECT_EQ(owner.sent[1].record.Info.Data[0], char(net::pmPause));
    EXPECT_EQ(owner.sent[2].record.Info.Data[0], char(net::pmResume));
    EXPECT_EQ(owner.count(QStringLiteral("pause")), 1);
    EXPECT_EQ(owner.count(QStringLiteral("resume")), 2);
    EXPECT_TRUE(owner.hasSaved(QStringLiteral("PC-1")));
}

TEST_F(SessionOperationsTest, AddTimeTellsThePcAndExtendsTheSession) {
    TVornClient& c = running(QStringLiteral("PC-1"), 10);
    c.setTotalTime(30);
    // Negative minutes are accepted: 30 - 5 + 90 = 115. Each call sends cmAddTime with the minutes
    // as a 32-bit number, fires onAddTime and onUpdatePanel, and sets TimeAdded.
    c.AddTime(-5);
    c.AddTime(90);
    EXPECT_EQ(c.TotalTime(), 115);
    ASSERT_EQ(owner.sent.size(), 2);
    EXPECT_EQ(owner.sent[0].record.Command, net::cmAddTime);
    EXPECT_EQ(dataInt(owner.sent[0].record), -5);
    EXPECT_EQ(dataInt(owner.sent[1].record), 90);
    EXPECT_EQ(owner.addedTime, (QList<int>{-5, 90}));
    EXPECT_EQ(owner.count(QStringLiteral("panel")), 2);
    EXPECT_TRUE(c.TimeAdded());
}

TEST_F(SessionOperationsTest, SetLimitedAndUnlimitedChangeTheSessionKind) {
    struct Case {
        bool prepaid;
        net::TAccountType type;
    } cases[] = {{true, net::atPrePaid}, {false, net::atAnonLimited}};
    for (const Case& k : cases) {
        SessionOwner o;
        // Prepaid sessions price at 0, others at 1.5; only the non-prepaid case changes the price
        // from 0, so only it is followed by cmOnline.
        o.price = [](TVornClient& c) { return c.AccountType() == net::atPrePaid ? 0.0 : 1.5; };
        TVornClient& c = addPc(o, QStringLiteral("PC-1"), csRunning);
        c.setAccountType(net::atAnonymous);
        c.setStartTime(o.clockValue.now() - 12 * Minute);
        // 60 total minutes after 12 used leaves 48, the number sent in Data; prepaid makes
        // atPrePaid, otherwise atAnonLimited.
        c.SetLimited(60, k.prepaid);
        EXPECT_EQ(c.AccountType(), k.type);
        EXPECT_EQ(c.TotalTime(), 60);
        // A limited play-and-pay session now has a price, and the PC is told it.
        const QList<net::TCafeCommand> told =
            k.prepaid ? QList<net::TCafeCommand>{net::cmSetLimited}
                      : QList<net::TCafeCommand>{net::cmSetLimited, net::cmOnline};
        ASSERT_EQ(o.commands(), told);
        EXPECT_EQ(dataInt(o.sent[0].record), 48);
        EXPECT_EQ(c.Price(), k.prepaid ? 0.0 : 1.5);
        EXPECT_TRUE(o.hasSaved(QStringLiteral("PC-1")));

        // The saved record is removed first, so the next check shows SetUnLimited saves the
        // session again.
        o.registry.deleteValue(platform::RegRoot::CurrentUser, sessions::SessionStore::StoreKey,
                               QStringLiteral("PC-1"));
        c.SetUnLimited();
        EXPECT_EQ(o.commands().last(), net::cmSetUnLimited);
        EXPECT_EQ(o.last().Info.Data, net::TCafeRecord{});
        EXPECT_TRUE(o.hasSaved(QStringLiteral("PC-1")));
    }
}

TEST_F(SessionOperationsTest, ChangeStartTimeOnlyForARunningSession) {
    // The price here is the used minutes, so moving the start also moves the price and triggers a
    // cmOnline.
    owner.price = [](TVornClient& c) { return double(c.UsedMinutes()); };
    TVornClient& c = running(QStringLiteral("PC-1"), 10);
    // Start 40 minutes back: UsedTime 40, RemainTime -1 because total time 0 is unlimited, and
    // price 40 replaces the old 10-minute value.
    c.ChangeStartTime(now() - 40 * Minute);
    // The new start, then the new price it makes.
    ASSERT_EQ(owner.commands(), (QList<net::TCafeCommand>{net::cmChangeStartTime, net::cmOnline}));
    EXPECT_EQ(owner.sent[0].record.Info.StartTime, now() - 40 * Minute);
    EXPECT_EQ(owner.sent[0].record.Info.UsedTime, 40);
    EXPECT_EQ(owner.sent[0].record.Info.RemainTime, -1) << "unlimited";
    EXPECT_EQ(c.Price(), 40.0);

    c.setTotalTime(60);
    // With total 60 and start 20 minutes back, remaining is 60 - 20 = 40; the price falls from 40
    // to 20, so a second cmOnline makes four datagrams.
    c.ChangeStartTime(now() - 20 * Minute);
    ASSERT_EQ(owner.sent.size(), 4);
    EXPECT_EQ(owner.sent[2].record.Info.RemainTime, 40);

    TVornClient& held = addPc(owner, QStringLiteral("PC-2"), csFree);
    // A free PC has no session whose start could move: nothing is sent and the start stays 0.
    held.ChangeStartTime(now() - 5 * Minute);
    EXPECT_EQ(owner.sent.size(), 4);
    EXPECT_EQ(held.StartTime(), 0.0);
}

TEST_F(SessionOperationsTest, ChangePcHandsTheSessionOverOrPaysOutAnOldClient) {
    struct Case {
        const char* version;
        // toOld is the command the old PC gets. Versions are compared as text, so 1.1.9 and 10.0
        // sort above 1.1.15 while 1.1.1 and 1.1.14 sort below it; the lower two get cmPayment.
        net::TCafeCommand toOld;
    } cases[] = {{"1.1.14", net::cmPayment},
                 {"1.1.1", net::cmPayment},
                 {"1.1.15", net::cmChange},
                 {"1.1.9", net::cmChange},
                 {"10.0", net::cmChange}}; // compared as text
    for (const Case& k : cases) {
        SessionOwner o;
        TVornClient& from = addPc(o, QStringLiteral("PC-1"), csRunning, QStringLiteral("10.0.0.1"));
        from.setVersion(QLatin1String(k.version));
        from.setUser(QStringLiteral("Guest"));
        from.setAccountType(net::atPrePaidGame);
        from.setStartTime(o.clockValue.now() - 15 * Minute);
        from.setTotalTime(60);
        from.setCafeteria(3);
        from.setSessionName(QStringLiteral("Night"));
        from.setTicket(true);
        from.setPausedSec(60);
        TVornClient& to = addPc(o, QStringLiteral("PC-2"), csFree, QStringLiteral("10.0.0.2"));

        // The session moves to PC-2 with a login; the old PC is told to hand over or to pay out,
        // and its user and start are cleared.
        from.ChangePC(to);

        ASSERT_EQ(o.sent.size(), 2) << k.version;
        EXPECT_EQ(o.sent[0].record.Command, k.toOld) << k.version;
        EXPECT_EQ(o.sent[0].ip, QStringLiteral("10.0.0.1"));
        if (k.toOld == net::cmChange) {
            const net::TAddInfo& info = o.sent[0].record.Info;
            EXPECT_EQ(info.ResStr.text(), QStringLiteral("PC-2"));
            EXPECT_EQ(info.User.text(), QStringLiteral("Guest"));
            // 15 minutes since start minus the 60 paused seconds gives 14 used; 60 - 14 leaves 46.
            EXPECT_EQ(info.UsedTime, 14);
            EXPECT_EQ(info.RemainTime, 46);
            EXPECT_EQ(from.AccountType(), net::atNull);
            EXPECT_EQ(from.SessionName(), QString());
        }
        EXPECT_EQ(from.User(), QString());
        EXPECT_EQ(from.StartTime(), 0.0);
        EXPECT_EQ(o.sent[1].record.Command, net::cmLogin);
        EXPECT_EQ(o.sent[1].ip, QStringLiteral("10.0.0.2"));
        EXPECT_EQ(o.sent[1].record.Info.User.text(), QStringLiteral("Guest"));
        EXPECT_EQ(to.AccountType(), net::atPrePaidGame);
        EXPECT_EQ(to.TotalTime(), 60);
        EXPECT_EQ(to.Cafeteria(), 3.0);
        EXPECT_EQ(to.SessionName(), QStringLiteral("Night"));
        EXPECT_TRUE(to.Ticket());
        EXPECT_EQ(o.sent[1].record.Info.UsedTime, 14) << "the paused minute is not used time";
        EXPECT_EQ(to.PausedSec(), 60) << "the pause moves along";
        // The Change mark stays on the old PC's host; the saved session moves from PC-1 to PC-2.
        EXPECT_TRUE(o.marks.has(sessions::ChangeMarks::Change, QStringLiteral("PC-1")));
        EXPECT_FALSE(o.hasSaved(QStringLiteral("PC-1")));
        EXPECT_TRUE(o.hasSaved(QStringLiteral("PC-2")));
    }
}

// Whatever the session was doing when it moved, the other PC bills exactly what this one did,
// its pauses left out, and goes on from there.
TEST_F(SessionOperationsTest, AMovedSessionKeepsItsBill) {
    enum class Before { Running, Paused, Unreachable };
    for (Before before : {Before::Running, Before::Paused, Before::Unreachable}) {
        SCOPED_TRACE(int(before));
        SessionOwner o;
        const QString dataIni = o.home.file(platform::files::DataIni);
        const sessions::DiscountTables discounts{dataIni, QLocale::c()};
        const sessions::Tariffs tariffs{o.registry, dataIni, QLocale::c()};
        // Bills with a fixed hour price of 6 and the discount and tariff tables read from the
        // temporary data file, so both PCs are priced alike.
        const auto bill = [&](TVornClient& c) {
            return sessions::CalcPrice(
                c, {sessions::PriceSettings{.HourPrice = 6}, discounts, tariffs, o.clockValue});
        };
        TVornClient& from = addPc(o, QStringLiteral("PC-1"), csRunning, QStringLiteral("10.0.0.1"));
        from.setUser(QStringLiteral("Guest"));
        from.setAccountType(net::atAnonymous);
        from.setHourPrice(6);
        // Started 60 minutes ago with 10 minutes of earlier pause: 50 minutes used before the
        // clock moves on.
        from.setStartTime(o.clockValue.now() - 60 * Minute);
        from.setPausedSec(10 * 60); // an earlier pause
        if (before == Before::Paused) {
            from.Pause(net::pmPause);
            from.setStatus(csPaused);
        } else if (before == Before::Unreachable) {
            from.setStatus(csUnreachable);
        }
        // These 7 minutes count as used only while running; paused or unreachable time is not
        // billed, so used is 57 or 50 minutes.
        o.clockValue.advanceSeconds(7 * 60); // paused, or held while the PC was away

        const qint64 used = from.UsedSeconds();
        const double owed = bill(from);
        EXPECT_EQ(used, 50 * 60 + (before == Before::Running ? 7 * 60 : 0));
        TVornClient& to = addPc(o, QStringLiteral("PC-2"), csFree, QStringLiteral("10.0.0.2"));
        from.ChangePC(to);

        EXPECT_EQ(to.UsedSeconds(), used);
        EXPECT_DOUBLE_EQ(bill(to), owed);
        EXPECT_EQ(o.last().Command, net::cmLogin);
        // The login to the new PC carries the used time in whole minutes.
        EXPECT_EQ(o.last().Info.UsedTime, used / 60);
        to.setStatus(csRunning);
        o.clockValue.advanceSeconds(10 * 60);
        EXPECT_EQ(to.UsedSeconds(), used + 10 * 60);
        // Ten more running minutes at 6 per hour add exactly 1.00 to the bill.
        EXPECT_DOUBLE_EQ(bill(to), owed + 1.00);
    }
}

TEST_F(SessionOperationsTest, SwitchClientSwapsSessionsWithoutTellingThePcs) {
    TVornClient& busy = running(QStringLiteral("PC-1"), 20);
    busy.setPrice(2);
    busy.setCafeteria(1.5);
    busy.setPausedSec(120);
    busy.setPaymentType(net::ptPlayPay);
    TVornClient& free = addPc(owner, QStringLiteral("PC-2"), csFree);
    owner.clear();
    // The setters on the running PC already sent a price datagram; clearing sent leaves only what
    // SwitchClient itself sends, which must be nothing.
    owner.sent.clear(); // the price the running PC was shown

    busy.SwitchClient(free);

    EXPECT_TRUE(owner.sent.isEmpty());
    EXPECT_EQ(free.User(), QStringLiteral("Guest"));
    EXPECT_EQ(free.AccountType(), net::atAnonymous);
    EXPECT_EQ(free.PaymentType(), net::ptPlayPay);
    EXPECT_EQ(free.StartTime(), now() - 20 * Minute);
    EXPECT_EQ(free.Price(), 2.0);
    EXPECT_EQ(free.Cafeteria(), 1.5);
    EXPECT_EQ(free.PausedSec(), 120);
    EXPECT_EQ(busy.User(), QString());
    EXPECT_EQ(busy.AccountType(), net::atNull);
    EXPECT_EQ(busy.StartTime(), 0.0);
    EXPECT_EQ(busy.Price(), 0.0);
    EXPECT_EQ(busy.PausedSec(), 0);
    // Both clients changed, so at least two update events are expected.
    EXPECT_GE(owner.count(QStringLiteral("update")), 2);
}

// A running PC shows what it owes: a new price is saved and sent to it at once.
TEST_F(SessionOperationsTest, ANewPriceOfARunningSessionIsSavedAndSentToThePc) {
    struct Case {
        net::TClientState status;
        double before, after;
        bool told;
    } cases[] = {
        {csRunning, 0, 2.5, true},      {csRunning, 1.0, 2.5, true}, {csRunning, 2.5, 2.5, false},
        {csRunning, 2.5, 0, false},     {csFree, 0, 2.5, false},     {csPaused, 0, 2.5, false},
        {csUnreachable, 0, 2.5, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.status) << " " << k.before << " -> " << k.after);
        SessionOwner o;
        TVornClient& c = addPc(o, QStringLiteral("PC-1"), k.status, QStringLiteral("10.0.0.4"));
        c.setAccountType(net::atAnonymous);
        c.setStartTime(o.clockValue.now() - 25 * Minute);
        c.setCafeteria(1.25);
        c.setPrice(k.before);
        o.sent.clear();
        // The saved record is removed so that hasSaved reflects only the setPrice under test.
        o.registry.deleteValue(platform::RegRoot::CurrentUser, sessions::SessionStore::StoreKey,
                               QStringLiteral("PC-1"));

        c.setPrice(k.after);

        EXPECT_EQ(o.hasSaved(QStringLiteral("PC-1")), k.told);
        if (!k.told) {
            EXPECT_TRUE(o.sent.isEmpty());
            continue;
        }
        ASSERT_EQ(o.commands(), QList<net::TCafeCommand>{net::cmOnline});
        EXPECT_EQ(o.sent[0].ip, QStringLiteral("10.0.0.4"));
        // The cost the PC shows is price plus cafeteria, e.g. 2.5 + 1.25 = 3.75.
        EXPECT_DOUBLE_EQ(net::onlineCost(o.last().Info.Data), k.after + 1.25);
        const std::optional<sessions::TSureRec> saved = o.store.ReadReg(QStringLiteral("PC-1"));
        ASSERT_TRUE(saved.has_value());
        EXPECT_DOUBLE_EQ(saved->Price, k.after);
    }
}

TEST_F(SessionOperationsTest, SmallCommands) {
    TVornClient& c = addPc(owner, QStringLiteral("PC-1"), csFree);
    c.AdminLogin();
    c.Reject(QStringLiteral("Konto gesperrt: Müller"));
    // Paid and Payment send no datagram; between them they set the Payment mark on the host and
    // fire onPayment once.
    c.Paid();
    c.Payment();
    ASSERT_EQ(owner.commands(), (QList<net::TCafeCommand>{net::cmAdminLogin, net::cmReject}));
    const net::TCafeRecord& data = owner.last().Info.Data;
    // The text is read up to its zero terminator; ü must arrive as the single Latin-1 byte 0xFC.
    EXPECT_EQ(QByteArray(data.data()), QByteArray("Konto gesperrt: M\xFCller"));
    EXPECT_TRUE(owner.marks.has(sessions::ChangeMarks::Payment, QStringLiteral("PC-1")));
    EXPECT_EQ(owner.count(QStringLiteral("payment")), 1);

    // A 2000-character text does not fit in Data; it is cut so the last byte is still the
    // terminator.
    c.Reject(QString(2000, QLatin1Char('x')));
    EXPECT_EQ(owner.last().Info.Data.back(), 0) << "the text keeps its terminator";

    // On a running, unreachable or login-pending PC AdminLogin sends nothing.
    for (net::TClientState status : {csRunning, csUnreachable, csLoginPending}) {
        SessionOwner o;
        addPc(o, QStringLiteral("PC-1"), status).AdminLogin();
        EXPECT_TRUE(o.sent.isEmpty()) << int(status);
    }
}

TEST_F(SessionOperationsTest, ResetEmptiesTheSessionAndTellsThePcOnlyWhenAsked) {
    for (bool notify : {false, true}) {
        SessionOwner o;
        TVornClient& c = addPc(o, QStringLiteral("PC-1"), csFree);
        c.setUser(QStringLiteral("Guest"));
        c.setAccountType(net::atPrePaid);
        c.setStartTime(o.clockValue.now() - 9 * Minute);
        c.setTotalTime(30);
        c.setPrice(3);
        c.setCafeteria(2);
        c.setBytesSent(10);
        c.setTicket(true);
        c.setPauseTime(o.clockValue.now());
        c.setSessionName(QStringLiteral("Night"));
        // Saving first lets the last check show that ResetSession deletes the saved record.
        o.store.CopyReg(c);

        // Resets every session field checked below except the account type; cmSetZero goes to the
        // PC only when notify is true.
        c.ResetSession(notify);

        EXPECT_EQ(o.commands(),
                  notify ? QList<net::TCafeCommand>{net::cmSetZero} : QList<net::TCafeCommand>{});
        EXPECT_EQ(c.User(), QString());
        EXPECT_EQ(c.StartTime(), 0.0);
        EXPECT_EQ(c.TotalTime(), 0);
        EXPECT_EQ(c.Price(), 0.0);
        EXPECT_EQ(c.Cafeteria(), 0.0);
        EXPECT_EQ(c.BytesSent(), 0u);
        EXPECT_FALSE(c.Ticket());
        EXPECT_EQ(c.PauseTime(), 0.0);
        EXPECT_EQ(c.UsedMinutes(), 0);
        EXPECT_EQ(c.AccountType(), net::atPrePaid) << "the caller's to change";
        EXPECT_FALSE(o.hasSaved(QStringLiteral("PC-1")));
    }
}

} // namespace
