// The start and shutdown of the whole server without a window. The server binds its ports:
// skips outside scripts/netns-run.

#include "desk/server_runtime.h"
#include "lang/language_file.h"
#include "lang/localisation.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "platform/registry.h"
#include "settings/data_files.h"
#include "settings/settings_store.h"

#include "support/started_runtime.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lanora;

namespace {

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
