// The start and shutdown of the whole server without a window. The server binds its ports:
// skips outside scripts/netns-run.

#include "desk/orders.h"
#include "desk/payment.h"
#include "desk/server_runtime.h"
#include "desk/session_actions.h"
#include "lang/language_file.h"
#include "lang/localisation.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "platform/registry.h"
#include "settings/data_files.h"
#include "settings/settings_store.h"

#include "support/started_runtime.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace lanora;

namespace {

// A datagram from a client PC as the server receives it.
net::TClientData fromPc(net::TCafeCommand command, net::TClientState status) {
    net::TClientData rec;
    rec.Key = net::TCafeKey::fromText(settings::DefaultKey);
    rec.Command = command;
    rec.Info.SendMode = net::smServer;
    rec.Info.Host = net::THostName::fromText(QStringLiteral("PC1"));
    rec.Info.Status = status;
    rec.Info.Version = net::TCafeKey::fromText(QStringLiteral("4.1.0"));
    return rec;
}

bool storedDrdWay(const test::TempHome& home, const platform::Clock& clock) {
    platform::Registry registry(home.file(platform::files::Registry));
    settings::SettingsStore store(registry, home.home(), clock);
    EXPECT_FALSE(store.LoadViewSettings().has_value());
    return store.view().DRDWay;
}

// Shutdown writes the view settings back: they must be the stored ones, or a headless run
// would reset what the window's operator chose.
TEST(ServerRuntime, ShutdownKeepsTheStoredViewSettings) {
    LANORA_REQUIRE_PRIVATE_NETWORK();
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    {
        platform::Registry registry(home.file(platform::files::Registry));
        settings::SettingsStore store(registry, home.home(), clock);
        store.view().DRDWay = false;
        ASSERT_TRUE(store.SaveViewSettings());
    }
    ASSERT_FALSE(storedDrdWay(home, clock));

    desk::RuntimeOptions options = test::runtimeOptions(home);
    {
        desk::ServerRuntime runtime(options, clock);
        ASSERT_TRUE(runtime.start()) << qPrintable(runtime.error());
        EXPECT_FALSE(runtime.settingsStore().view().DRDWay);
        runtime.shutdown();
    }
    EXPECT_FALSE(storedDrdWay(home, clock));
}

TEST(ServerRuntime, TheOperatorsCurrencyReplacesTheSystemsSymbolAndPosition) {
    LANORA_REQUIRE_PRIVATE_NETWORK();
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    {
        platform::Registry registry(home.file(platform::files::Registry));
        settings::SettingsStore store(registry, home.home(), clock);
        store.view().Currency = QStringLiteral("EUR");
        store.view().CurrencyFormat = 3;
        ASSERT_TRUE(store.SaveViewSettings());
    }
    desk::RuntimeOptions options = test::runtimeOptions(home);
    desk::ServerRuntime runtime(options, clock);
    ASSERT_TRUE(runtime.start()) << qPrintable(runtime.error());
    const net::TCurrencyInfo chosen = runtime.hub().Currency();
    EXPECT_EQ(chosen.Symbol, QStringLiteral("EUR"));
    EXPECT_EQ(chosen.Format, 3);

    // Cleared in the options, the system's symbol comes back; the separators never change.
    runtime.settingsStore().view().Currency.clear();
    runtime.settingsStore().view().CurrencyFormat = 0;
    runtime.applyCurrency();
    const net::TCurrencyInfo system = runtime.hub().Currency();
    EXPECT_NE(system.Symbol, QStringLiteral("EUR"));
    EXPECT_EQ(system.Format, 0);
    EXPECT_EQ(system.Decimal, chosen.Decimal);
    EXPECT_EQ(system.Thousands, chosen.Thousands);
    runtime.shutdown();
}

// The bad-word list and the banner interval live beside the settings and are read at start,
// so that the next save of the options keeps them.
TEST(ServerRuntime, StartReadsTheBadWordsAndTheBannerInterval) {
    LANORA_REQUIRE_PRIVATE_NETWORK();
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    {
        platform::Registry registry(home.file(platform::files::Registry));
        settings::SettingsStore store(registry, home.home(), clock);
        ASSERT_TRUE(settings::writeBadWords(home.home(), {QStringLiteral("poker")}));
        ASSERT_TRUE(store.SetSteInterval(45000));
    }
    desk::RuntimeOptions options = test::runtimeOptions(home);
    desk::ServerRuntime runtime(options, clock);
    ASSERT_TRUE(runtime.start()) << qPrintable(runtime.error());
    EXPECT_EQ(runtime.settingsStore().server().BadList, QStringList{QStringLiteral("poker")});
    EXPECT_EQ(runtime.settingsStore().server().SteInterval, 45000);
    runtime.shutdown();
}

// Files copied to a USB stick during a session are priced as the PC reports them and paid with
// the session, headless as in the window.
TEST(ServerRuntime, BytesCopiedToUsbAreChargedAsReportedAndPaidWithTheSession) {
    LANORA_REQUIRE_PRIVATE_NETWORK();
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    desk::RuntimeOptions options = test::runtimeOptions(home);
    options.settingAssignments << QStringLiteral("HourPrice=6") << QStringLiteral("MinimalCost=0")
                               << QStringLiteral("RoundBy=0") << QStringLiteral("USBPricing=true")
                               << QStringLiteral("USBPrice=2") << QStringLiteral("USBUnit=1");
    desk::ServerRuntime runtime(options, clock);
    ASSERT_TRUE(runtime.start()) << qPrintable(runtime.error());
    server::TVornClass& hub = runtime.hub();
    const QString ip = QStringLiteral("127.0.0.2");
    const auto copied = [&](qint64 bytes, net::TClientState status = net::TClientState::csRunning) {
        net::TClientData rec = fromPc(net::cmUSBFile, status);
        qToLittleEndian<qint64>(bytes, rec.Info.Data.data() + 502);
        hub.OnData(rec.encode(), ip);
    };

    hub.OnData(fromPc(net::cmPing, net::TClientState::csFree).encode(), ip);
    sessions::TVornClient& pc = *hub.VornClients().GetFromHost(QStringLiteral("PC1"));
    copied(qint64(1) << 30, net::TClientState::csFree); // no session to charge it to
    desk::AnonymousLogin(runtime, pc, net::atAnonymous);
    hub.OnData(fromPc(net::cmPing, net::TClientState::csRunning).encode(), ip);
    clock.advanceSeconds(30 * 60);
    hub.OnData(fromPc(net::cmPing, net::TClientState::csRunning).encode(), ip);
    copied(qint64(512) << 20); // half a gigabyte at 2.00 a gigabyte
    copied(qint64(256) << 20);
    ASSERT_DOUBLE_EQ(pc.Price(), 3.00);

    const desk::OrderBook orders = desk::orderBook(runtime);
    const QList<desk::UnpaidOrder> lines = orders.UnpaidOrders(QStringLiteral("PC1"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].item, QStringLiteral("USB File"));
    EXPECT_DOUBLE_EQ(lines[0].total + lines[1].total, 1.50);
    EXPECT_EQ(runtime.database()
                  .scalar(QStringLiteral("select count(*) from Orders where DType = 5"))
                  ->toInt(),
              2);

    desk::PaymentDesk desk = desk::paymentDesk(runtime);
    const desk::PaymentDue due =
        desk::settlePayment(desk, pc, std::nullopt, desk::AfterPayment::Nothing);
    EXPECT_DOUBLE_EQ(due.cafeteria, 1.50);
    EXPECT_DOUBLE_EQ(due.total(), 4.50);
    const auto rows = runtime.database().rows(
        QStringLiteral("select DDesc, DCollected from Transactions order by DID"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].value(0).toString(), QStringLiteral("Cafeteria Cost"));
    EXPECT_EQ(rows[0].value(1).toLongLong() + rows[1].value(1).toLongLong(),
              platform::toCurrency(4.50));
    EXPECT_TRUE(orders.UnpaidOrders(QStringLiteral("PC1")).isEmpty());
    runtime.shutdown();
}

// `--set Language=` chooses the language of this start, not only of a first run.
TEST(ServerRuntime, TheLanguageSetOnTheCommandLineIsTheOneLoaded) {
    LANORA_REQUIRE_PRIVATE_NETWORK();
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    QDir().mkpath(home.file(QStringLiteral("Language/Data")));
    QFile file(home.file(QStringLiteral("Language/Data/de.lng")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        *lang::encodeLanguageData({{QStringLiteral("Username"), QStringLiteral("Benutzer")}}));
    file.close();

    for (const char* language : {"", "de.lng"}) {
        desk::RuntimeOptions options = test::runtimeOptions(home);
        if (*language)
            options.settingAssignments << QStringLiteral("Language=") + QLatin1String(language);
        desk::ServerRuntime runtime(options, clock);
        ASSERT_TRUE(runtime.start()) << qPrintable(runtime.error());
        EXPECT_EQ(runtime.localisation().selectedFile(), QLatin1String(language));
        runtime.shutdown();
    }
    EXPECT_EQ(lang::Translate(QStringLiteral("Username")), QStringLiteral("Benutzer"));
    lang::translationTable().clear();
}

} // namespace
