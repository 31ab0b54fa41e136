/*
 * Tests how SettingsStore loads, saves and applies settings against a registry file kept in a temp
 * home. Each call to the Fixture's store() makes a new store over the same registry, home and
 * clock, so two calls model a restart. Tests either write raw registry values (DWORD, string,
 * binary) and check what the load calls make of them, or change the in-memory settings, save, and
 * read the raw values back. Hooks set on a store record which effects run and in what order. The
 * last tests send whole drafts through applyChanges and compare it with setByName.
 */
#include "platform/money.h"
#include "platform/registry.h"
#include "settings/settings_store.h"

#include "support/manual_clock.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <bit>
#include <memory>

using namespace lanora;
using namespace lanora::settings;
using platform::RegRoot;

namespace {

// The same path the store uses under both roots, so raw reads and writes hit the values the store
// reads.
const QString Key = QStringLiteral("Software\\Lanora\\Server\\Settings");

QByteArray le64(quint64 v) {
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
// Stores the 8-byte bit pattern of encodeTime's result little-endian, the binary form the store
// reads for StartTime and EndTime.
QByteArray timeValue(int h, int m) {
    return le64(std::bit_cast<quint64>(platform::encodeTime(h, m, 0)));
}

// A home folder with its registry and a store over it; next() gives another store over the
// same registry, as at the next start of the program.
struct Fixture {
    test::TempHome home;
    platform::Registry reg{home.file(platform::files::Registry)};
    test::ManualClock clock;
    int activations = 0;

    // The activate hook counts into the fixture, so the count spans every store the fixture makes,
    // restarts included.
    std::unique_ptr<SettingsStore> store() {
        auto s = std::make_unique<SettingsStore>(reg, home.home(), clock);
        s->setAutostart(Autostart(home.file(QStringLiteral("autostart")),
                                  QStringLiteral("/opt/lanora server"),
                                  {QStringLiteral("--home"), home.root()}));
        SettingsHooks hooks;
        hooks.activate = [this] { ++activations; };
        s->setHooks(hooks);
        return s;
    }
    // Both helpers read under the LocalMachine root and give an empty optional when the value was
    // never written.
    std::optional<quint32> dword(const char* name) const {
        return reg.readDWord(RegRoot::LocalMachine, Key, QString::fromLatin1(name));
    }
    std::optional<QString> text(const char* name) const {
        return reg.readString(RegRoot::LocalMachine, Key, QString::fromLatin1(name));
    }
};

} // namespace

TEST(SettingsStore, FreshHomeWritesTheDefaultsAndANewServerID) {
    Fixture f;
    auto store = f.store();
    ASSERT_FALSE(store->LoadSettings());

    // Written at once by the save that follows the new identifier, which also activates.
    EXPECT_EQ(f.activations, 1);
    // Ports, key, texts and numbers are all defaults that the first save writes.
    EXPECT_EQ(f.dword("ServerUdp"), 710u);
    EXPECT_EQ(f.dword("ClientUdp"), 711u);
    EXPECT_EQ(f.dword("ServerTcp"), 712u);
    EXPECT_EQ(f.text("Key"), DefaultKey);
    EXPECT_EQ(DefaultKey.size(), 9);
    EXPECT_EQ(f.text("Anonymous"), QStringLiteral("Guest"));
    EXPECT_EQ(f.text("Speak"), QStringLiteral("# minutes left"));
    EXPECT_EQ(f.text("TicketPrefix"), QStringLiteral("TK"));
    EXPECT_EQ(f.dword("TicketULen"), 5u);
    EXPECT_EQ(f.dword("TicketPLen"), 5u);
    EXPECT_EQ(f.text("MultiCastIP"), QStringLiteral("230.4.4.46"));
    EXPECT_EQ(f.dword("BWDownload"), 20971520u);
    EXPECT_EQ(f.dword("TerminateApp"), 1u);
    EXPECT_EQ(f.dword("ColSort"), 1u);
    // Values written only by their own setters stay absent.
    for (const char* own : {"Company", "AutoClose", "ShowCloseMsg", "AutoMsg", "FWall"})
        EXPECT_FALSE(f.reg.valueExists(RegRoot::LocalMachine, Key, QString::fromLatin1(own)))
            << own;

    // The identifier is eight upper-case hex digits of the clock's time in seconds, a dash, then
    // six decimal digits from 100000 to 999998.
    const QString id = store->server().UniqueServerID;
    const auto m = QRegularExpression(QStringLiteral("^([0-9A-F]{8})-(\\d{6})$")).match(id);
    ASSERT_TRUE(m.hasMatch()) << id.toStdString();
    // The manual clock's local 2026-12-12 14:20:00 counted as seconds since 1970.
    const qint64 seconds =
        QDateTime(QDate(2026, 12, 12), QTime(14, 20), Qt::UTC).toSecsSinceEpoch();
    EXPECT_EQ(m.captured(1).toLongLong(nullptr, 16), seconds);
    EXPECT_GE(m.captured(2).toInt(), 100000);
    EXPECT_LE(m.captured(2).toInt(), 999998);
    EXPECT_EQ(f.text("UniqueServerID"), id);

    // The next start keeps the identifier and saves nothing.
    auto next = f.store();
    ASSERT_FALSE(next->LoadSettings());
    EXPECT_EQ(next->server().UniqueServerID, id);
    EXPECT_EQ(f.activations, 1);
}

// Money is stored as an 8-byte little-endian count of ten-thousandths. 12.345 gives 123450;
// 0.00005 rounds up to 1 and 0.00004 down to 0; -2.5 gives -25000; and 1e9 gives 10^13, which
// still fits in 64 bits. After a restart the amount reads back as fromCurrency of that count.
TEST(SettingsStore, MoneyIsStoredAsTenThousandths) {
    struct Case {
        double amount;
        qint64 stored;
    };
    const Case cases[] = {
        {12.345, 123450}, {0.00005, 1}, {0.00004, 0}, {-2.5, -25000}, {1e9, 10000000000000}};
    for (const Case& c : cases) {
        Fixture f;
        auto store = f.store();
        store->SetHourPrice(c.amount);
        ASSERT_TRUE(store->SaveSettings());
        const auto raw = f.reg.readBinary(RegRoot::LocalMachine, Key, QStringLiteral("HourPrice"));
        ASSERT_TRUE(raw && raw->size() == 8) << c.amount;
        EXPECT_EQ(qFromLittleEndian<qint64>(raw->constData()), c.stored) << c.amount;
        auto next = f.store();
        ASSERT_FALSE(next->LoadSettings());
        EXPECT_DOUBLE_EQ(next->server().HourPrice, platform::fromCurrency(c.stored));
    }
}

TEST(SettingsStore, LoadCutsTheKeyAndTrimsPasswordsAndAddresses) {
    Fixture f;
    f.reg.writeString(RegRoot::LocalMachine, Key, QStringLiteral("Key"),
                      QStringLiteral("ABCDEFGHIJKL"));
    f.reg.writeString(RegRoot::LocalMachine, Key, QStringLiteral("CLNPass"),
                      QStringLiteral("  pa ss  "));
    f.reg.writeString(RegRoot::LocalMachine, Key, QStringLiteral("DeepFreezePass"),
                      QStringLiteral("\tdf "));
    f.reg.writeString(RegRoot::LocalMachine, Key, QStringLiteral("MultiCastIP"),
                      QStringLiteral(" 230.9.9.9 "));
    f.reg.writeString(RegRoot::LocalMachine, Key, QStringLiteral("Speak"),
                      QStringLiteral(" # left "));
    // Values are written raw before the store exists, so the load alone must cut and trim them.
    auto store = f.store();
    QStringList groups;
    int credentialChanges = 0;
    SettingsHooks hooks;
    hooks.multicastChanged = [&](const QString& g) { groups << g; };
    hooks.clientCredentialsChanged = [&] { ++credentialChanges; };
    store->setHooks(hooks);
    ASSERT_FALSE(store->LoadSettings());
    // The key keeps its first 10 characters. Passwords and the multicast address lose outer
    // blanks, and the multicast hook fires once with the trimmed address.
    EXPECT_EQ(store->server().Key, QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(store->server().ClientPassword, QStringLiteral("pa ss"));
    EXPECT_EQ(store->server().DeepFreezePass, QStringLiteral("df"));
    EXPECT_EQ(store->server().MulticastIP, QStringLiteral("230.9.9.9"));
    EXPECT_EQ(store->server().Speak,
              QStringLiteral(" # left ")); // texts are not trimmed in general
    EXPECT_EQ(groups, QStringList{QStringLiteral("230.9.9.9")});
    EXPECT_EQ(credentialChanges, 1);
}

// A stored EndTime is ignored: the end is the start minus one second, so 08:30 gives 08:29:59 and
// 00:00 wraps to 23:59:59. With neither time stored, the end shows 05:59:00.
TEST(SettingsStore, EndOfTheBusinessDayIsOneSecondBeforeItsStart) {
    struct Case {
        int h, m;
        const char* end;
    };
    const Case cases[] = {{8, 30, "08:29:59"}, {6, 0, "05:59:59"}, {0, 0, "23:59:59"}};
    for (const Case& c : cases) {
        Fixture f;
        f.reg.writeBinary(RegRoot::LocalMachine, Key, QStringLiteral("StartTime"),
                          timeValue(c.h, c.m));
        f.reg.writeBinary(RegRoot::LocalMachine, Key, QStringLiteral("EndTime"), timeValue(1, 0));
        auto store = f.store();
        ASSERT_FALSE(store->LoadSettings());
        EXPECT_EQ(platform::formatHhNnSs(store->server().REndTime), QString::fromLatin1(c.end))
            << c.end;
        EXPECT_EQ(store->getByName(QStringLiteral("EndTime")), QString::fromLatin1(c.end));
    }
    Fixture f;
    auto store = f.store();
    ASSERT_FALSE(store->LoadSettings());
    EXPECT_EQ(platform::formatHhNnSs(store->server().REndTime), QStringLiteral("05:59:00"));
}

TEST(SettingsStore, AWrongTypedValueKeepsItsDefaultIsReportedAndTheRestLoads) {
    struct Case {
        const char* bad;
        void (*store)(platform::Registry&, const QString&);
    };
    // Capture-less lambdas convert to the plain function pointer in Case. Each case stores a value
    // of the wrong type: a string or a binary where a DWORD belongs, 4 bytes where money takes 8,
    // and 23 bytes where the drive record takes 24.
    const Case cases[] = {
        {"ServerTcp",
         [](platform::Registry& r, const QString& n) {
             r.writeString(RegRoot::LocalMachine, Key, n, QStringLiteral("712"));
         }},
        {"ServerTcp",
         [](platform::Registry& r, const QString& n) {
             r.writeBinary(RegRoot::LocalMachine, Key, n, QByteArray(4, '\0'));
         }},
        {"HourPrice",
         [](platform::Registry& r, const QString& n) {
             r.writeBinary(RegRoot::LocalMachine, Key, n, QByteArray(4, '\1'));
         }},
        {"ShadowDirs",
         [](platform::Registry& r, const QString& n) {
             r.writeBinary(RegRoot::LocalMachine, Key, n, QByteArray(23, 'C'));
         }},
    };
    for (const Case& c : cases) {
        Fixture f;
        // ServerUdp comes before every bad value in the table, TicketULen after all of them.
        f.reg.writeDWord(RegRoot::LocalMachine, Key, QStringLiteral("ServerUdp"), 1710);
        f.reg.writeDWord(RegRoot::LocalMachine, Key, QStringLiteral("TicketULen"), 9);
        c.store(f.reg, QString::fromLatin1(c.bad));
        auto store = f.store();
        const auto error = store->LoadSettings();
        // LoadSettings returns the first error, naming the setting. loadErrors holds exactly one,
        // the values before and after it still load (ServerUdp becomes LocalPort), and the bad
        // setting shows the same as in a store that was never loaded.
        ASSERT_TRUE(error) << c.bad;
        EXPECT_EQ(error->setting, QString::fromLatin1(c.bad));
        EXPECT_TRUE(error->message.contains(QString::fromLatin1(c.bad)))
            << error->message.toStdString();
        ASSERT_EQ(store->loadErrors().size(), 1);
        EXPECT_EQ(store->loadErrors().first().setting, QString::fromLatin1(c.bad));
        EXPECT_EQ(store->server().LocalPort, 1710);
        EXPECT_EQ(store->server().TicketULen, 9);
        const SettingsStore defaults(f.reg, f.home.home(), f.clock);
        EXPECT_EQ(store->getByName(QString::fromLatin1(c.bad)),
                  defaults.getByName(QString::fromLatin1(c.bad)));
    }
}

TEST(SettingsStore, ChangedValuesOfEveryKindSurviveARestart) {
    Fixture f;
    auto store = f.store();
    ASSERT_FALSE(store->LoadSettings());
    ASSERT_FALSE(store->LoadViewSettings());
    // s refers to the store's own settings, so these edits are what SaveSettings writes.
    ServerSettings& s = store->server();
    s.PriceByTime = true;       // Boolean
    s.TerminateOnClose = false; // Boolean, default true
    s.ColSort = -1;             // negative integer
    s.ZebraFont1 = 0x123456;    // colours as integers
    s.ZebraFont2 = SystemWindowColor;
    s.Anonymous = QStringLiteral("Gäst");                  // text
    s.GamePrice = 3.75;                                    // money
    s.VatValue = 18.125;                                   // real
    // The start time goes through its setter rather than the field.
    store->SetRStartTime(platform::encodeTime(7, 15, 30)); // time of day
    s.PrinterInfo.Name = QStringLiteral("Kitchen");        // records
    s.PrinterInfo.Font.PointSize = 11;
    s.FontInfo.FontName = QStringLiteral("Mono");
    ASSERT_TRUE(s.ShadowDirs.setLetters(QStringLiteral("DF")));
    s.ClientPassword = QStringLiteral("cln");
    ViewSettings& v = store->view();
    v.QuickTimeButtons[8] = 300;
    v.MonitorColor = 0x00ABCDEF; // 4-byte binary colour
    v.GridLines = false;
    v.TimeFormat = QStringLiteral("yyyy hh");
    v.DRDWay = false;
    ASSERT_TRUE(store->SaveSettings());
    ASSERT_TRUE(store->SaveViewSettings());

    auto next = f.store();
    ASSERT_FALSE(next->LoadSettings());
    ASSERT_FALSE(next->LoadViewSettings());
    for (const QString& name : SettingsStore::names())
        EXPECT_EQ(next->getByName(name), store->getByName(name)) << name.toStdString();
    EXPECT_EQ(next->server().PrinterInfo, s.PrinterInfo);
    EXPECT_EQ(next->server().FontInfo, s.FontInfo);
    EXPECT_EQ(next->server().ClientPassword, QStringLiteral("cln"));
    EXPECT_EQ(next->server().ZebraFont1, 0x123456);
    EXPECT_EQ(next->server().ZebraFont2, SystemWindowColor);
    EXPECT_EQ(next->server().RStartTime, platform::encodeTime(7, 15, 30));
    EXPECT_EQ(next->view().QuickTimeButtons[8], 300);
    EXPECT_FALSE(next->view().DRDWay);
    // A colour is stored as 4 little-endian bytes, so 0x00ABCDEF is written lowest byte first.
    const auto colour =
        f.reg.readBinary(RegRoot::LocalMachine, Key, QStringLiteral("MonitorColor"));
    EXPECT_EQ(colour, QByteArray("\xEF\xCD\xAB\x00", 4));
}

TEST(SettingsStore, SaveSkipsOwnValuesAndActivatesEvenWhenWritingFails) {
    Fixture f;
    auto store = f.store();
    store->server().Company = QStringLiteral("Acme");
    // SaveSettings does not write Company; only SetCompany writes it, and at once.
    ASSERT_TRUE(store->SaveSettings());
    EXPECT_FALSE(f.text("Company"));
    ASSERT_TRUE(store->SetCompany(QStringLiteral("Acme Ltd")));
    EXPECT_EQ(f.text("Company"), QStringLiteral("Acme Ltd"));

    // A registry that cannot be written: the save reports it and the server still starts.
    QDir(f.home.root()).mkpath(QStringLiteral("blocked"));
    // The registry's file path is an existing directory, so writing fails; SaveSettings returns
    // false but still calls activate.
    platform::Registry broken(f.home.file(QStringLiteral("blocked")));
    SettingsStore other(broken, f.home.home(), f.clock);
    bool activated = false;
    SettingsHooks hooks;
    hooks.activate = [&] { activated = true; };
    other.setHooks(hooks);
    other.setAutostart(
        Autostart(f.home.file(QStringLiteral("autostart")), QStringLiteral("/x"), {}));
    EXPECT_FALSE(other.SaveSettings());
    EXPECT_TRUE(activated);
}

TEST(SettingsStore, SetterEffectsReachTheHub) {
    Fixture f;
    // The print watcher needs the printer that is stored after its switch.
    TPrinterRecord printer;
    printer.Name = QStringLiteral("Counter");
    // The printer record and a PrintMonitor of 1 are stored before the load, so the load turns the
    // watcher on with that printer's name.
    f.reg.writeBinary(RegRoot::LocalMachine, Key, QStringLiteral("PrinterInfo"), encode(printer));
    f.reg.writeDWord(RegRoot::LocalMachine, Key, QStringLiteral("PrintMonitor"), 1);
    auto store = f.store();
    QStringList calls;
    bool watcherStarts = false;
    SettingsHooks hooks;
    // The hook returns whether the watcher started, and PrintMonitor keeps that result: false on
    // load, then true once watcherStarts is set.
    hooks.printMonitor = [&](bool on, const QString& p) {
        calls << QStringLiteral("print %1 %2").arg(on).arg(p);
        return on && watcherStarts;
    };
    hooks.adapterChanged = [&](const QString& a) { calls << QStringLiteral("adapter ") + a; };
    hooks.hourPriceChanged = [&](double p) { calls << QStringLiteral("hour %1").arg(p); };
    hooks.clientCredentialsChanged = [&] { calls << QStringLiteral("credentials"); };
    store->setHooks(hooks);
    ASSERT_FALSE(store->LoadSettings());
    EXPECT_EQ(calls, QStringList{QStringLiteral("print 1 Counter")});
    EXPECT_FALSE(store->server().PrintMonitor); // the watcher did not start

    calls.clear();
    watcherStarts = true;
    store->SetPrintMonitor(true);
    EXPECT_TRUE(store->server().PrintMonitor);
    // An empty address fires no adapter hook, and a second identical username fires no credentials
    // hook, so the expected list has five entries in call order.
    store->SetMacAddress(QString());
    store->SetMacAddress(QStringLiteral("00:11:22:33:44:55"));
    store->SetHourPrice(2.5);
    store->SetClientUsername(QStringLiteral("admin"));
    store->SetClientUsername(QStringLiteral("admin"));
    store->SetClientPassword(QStringLiteral("pw"));
    EXPECT_EQ(calls,
              (QStringList{QStringLiteral("print 1 Counter"),
                           QStringLiteral("adapter 00:11:22:33:44:55"), QStringLiteral("hour 2.5"),
                           QStringLiteral("credentials"), QStringLiteral("credentials")}));
}

// A save with AutoRun set writes a desktop entry whose Exec line quotes the program and each
// argument. On load, AutoRun follows whether that entry exists, and a save with AutoRun cleared
// removes it.
TEST(SettingsStore, AutostartEntryFollowsAutoRun) {
    Fixture f;
    auto store = f.store();
    ASSERT_FALSE(store->LoadSettings());
    const QString entry = f.home.file(QStringLiteral("autostart/lanora-server.desktop"));
    EXPECT_FALSE(QFile::exists(entry));

    store->server().AutoRun = true;
    store->SaveSettings();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("Exec=\"/opt/lanora server\" \"--home\" \"%1\"\n").arg(f.home.root())))
        << text.toStdString();

    // The next start finds the entry, so a save keeps it until the operator turns it off.
    auto next = f.store();
    ASSERT_FALSE(next->LoadSettings());
    EXPECT_TRUE(next->server().AutoRun);
    next->SaveSettings();
    EXPECT_TRUE(QFile::exists(entry));
    next->server().AutoRun = false;
    next->SaveSettings();
    EXPECT_FALSE(QFile::exists(entry));
}

// Inside the quotes each backslash, double quote and dollar is first escaped with a backslash, and
// every backslash is then doubled, so a quote ends up as \\" and a backslash as four; a percent
// sign is doubled.
TEST(Autostart, ExecQuotesReservedCharacters) {
    const Autostart a(QStringLiteral("/tmp"), QStringLiteral("/a b/\"q\"$x%\\y"), {});
    EXPECT_TRUE(
        a.entry().contains(QStringLiteral("Exec=\"/a b/\\\\\"q\\\\\"\\\\$x%%\\\\\\\\y\"\n")))
        << a.entry().toStdString();
}

// An empty TimeFormat and a blank BackupFile fall back to defaults; the backup folder is the
// home's backupdb, created on load. NoUpdate is read from the CurrentUser root.
TEST(ViewSettings, DefaultsFromTheHomeAndReadingRules) {
    Fixture f;
    f.reg.writeDWord(RegRoot::LocalMachine, Key, QStringLiteral("LeftPanel"), 0);
    f.reg.writeDWord(RegRoot::LocalMachine, Key, QStringLiteral("LMenu"), 4);
    f.reg.writeString(RegRoot::LocalMachine, Key, QStringLiteral("TimeFormat"), QString());
    f.reg.writeString(RegRoot::LocalMachine, Key, QStringLiteral("BackupFile"),
                      QStringLiteral("   "));
    f.reg.writeString(RegRoot::CurrentUser, Key, QStringLiteral("NoUpdate"), QStringLiteral("4.2"));
    auto store = f.store();
    ASSERT_FALSE(store->LoadViewSettings());
    EXPECT_EQ(store->view().LMenu, 0); // read only when the left panel is visible
    EXPECT_FALSE(store->view().TimeFormat.isEmpty());
    EXPECT_EQ(store->view().BackupFile, f.home.root() + QStringLiteral("/backupdb/"));
    EXPECT_TRUE(QDir(store->view().BackupFile).exists());
    EXPECT_EQ(store->view().NoUpdate, QStringLiteral("4.2"));
    EXPECT_EQ(store->view().QuickTimeButtons[0], 10);
    EXPECT_EQ(store->view().Sync_LogSize, 1000);
}

// The test puts the file, named like the last part of the recorded path, at the home's root. With
// no file, the registry value is removed but the record stays in memory. A matching size keeps
// both, and a 4-byte file against a recorded 5 keeps the value but not the record.
TEST(ViewSettings, DownloadedClientPackageIsCheckedAgainstItsFile) {
    struct Case {
        const char* onDisk;
        int size;
        bool valueKept;
        bool recordKept;
    };
    const Case cases[] = {
        {nullptr, 0, false, true}, {"12345", 5, true, true}, {"1234", 5, true, false}};
    for (const Case& c : cases) {
        Fixture f;
        const TDownloadInfo info{QStringLiteral("C:\\dl\\client.zip"),
                                 {},
                                 {},
                                 QStringLiteral("4.2"),
                                 quint32(c.size),
                                 false,
                                 true};
        f.reg.writeBinary(RegRoot::LocalMachine, Key, QStringLiteral("ClientVer"), encode(info));
        if (c.onDisk) {
            QFile file(f.home.file(QStringLiteral("client.zip")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.onDisk);
        }
        auto store = f.store();
        ASSERT_FALSE(store->LoadViewSettings());
        EXPECT_EQ(f.reg.valueExists(RegRoot::LocalMachine, Key, QStringLiteral("ClientVer")),
                  c.valueKept);
        EXPECT_EQ(store->view().ClientVer == info, c.recordKept);
    }
}

TEST(ViewSettings, WrongTypedValueIsReportedAndTheRestStillRuns) {
    Fixture f;
    // b1 is read into QuickTimeButtons[0].
    f.reg.writeDWord(RegRoot::LocalMachine, Key, QStringLiteral("b1"), 7);
    f.reg.writeString(RegRoot::LocalMachine, Key, QStringLiteral("ViewStyle"), QStringLiteral("2"));
    f.reg.writeDWord(RegRoot::LocalMachine, Key, QStringLiteral("Sync_LogSize"), 50);
    f.reg.writeString(RegRoot::CurrentUser, Key, QStringLiteral("NoUpdate"), QStringLiteral("4.3"));
    auto store = f.store();
    // ViewStyle holds a string where a DWORD belongs, so it is reported and keeps its default.
    const auto error = store->LoadViewSettings();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->setting, QStringLiteral("ViewStyle"));
    // The wrong value keeps its default; the values after it are read all the same.
    EXPECT_EQ(store->view().ViewStyle, settings::ViewSettings().ViewStyle);
    EXPECT_EQ(store->view().QuickTimeButtons[0], 7);
    EXPECT_EQ(store->view().Sync_LogSize, 50);
    EXPECT_EQ(store->view().NoUpdate, QStringLiteral("4.3"));
}

TEST(SettingsStore, SingleValuesWithTheirOwnWriters) {
    Fixture f;
    auto store = f.store();
    // MRInterval is written under CurrentUser only. A new store holds 60000 until LoadSteInterval
    // reads the stored value.
    ASSERT_TRUE(store->SetSteInterval(30000));
    EXPECT_EQ(f.reg.readDWord(RegRoot::CurrentUser, Key, QStringLiteral("MRInterval")), 30000u);
    EXPECT_FALSE(f.reg.valueExists(RegRoot::LocalMachine, Key, QStringLiteral("MRInterval")));
    TFilterData filter;
    filter.Active = true;
    filter.Reason = QStringLiteral("no");
    ASSERT_TRUE(store->SetFilterData(filter));
    // The filter record and AutoDelete are written by their own setters at once, with no
    // SaveSettings.
    ASSERT_TRUE(store->SetAutoDelete(true));

    auto next = f.store();
    EXPECT_EQ(next->server().SteInterval, 60000);
    ASSERT_FALSE(next->LoadSteInterval());
    EXPECT_EQ(next->server().SteInterval, 30000);
    ASSERT_FALSE(next->LoadSettings());
    EXPECT_EQ(next->server().FilterData, filter);
    EXPECT_TRUE(next->ReadAutoDelete());
}

// The options dialog's OK and a change by name take one path: the same effects reach the
// server, each once, and a refused value stops the whole change.
TEST(SettingsChanges, OptionsAndChangesByNameRunTheSameEffectsOnce) {
    // applyChanges compares the two drafts and returns an empty optional when every change is
    // taken. Its hooks run in a fixed order: terminate, then credentials once for both username
    // and password, then style, with applied last. setByName runs the same effects but not
    // applied.
    Fixture f;
    auto store = f.store();
    ASSERT_FALSE(store->LoadSettings());
    QStringList ran;
    SettingsHooks hooks;
    hooks.clientCredentialsChanged = [&] { ran << QStringLiteral("credentials"); };
    hooks.clientStyleChanged = [&](const QString& theme) {
        ran << QStringLiteral("style ") + theme;
    };
    hooks.terminateChanged = [&] { ran << QStringLiteral("terminate"); };
    hooks.hourPriceChanged = [&](double price) { ran << QStringLiteral("price %1").arg(price); };
    hooks.applied = [&] { ran << QStringLiteral("applied"); };
    store->setHooks(hooks);

    const SettingsDraft was{store->server(), store->view()};
    SettingsDraft now = was;
    now.server.ClientUsername = QStringLiteral("admin2");
    now.server.ClientPassword = QStringLiteral("pw2");
    now.server.TerminateOnClose = !was.server.TerminateOnClose;
    now.view.ClientTheme = QStringLiteral("Dark");
    ASSERT_FALSE(store->applyChanges(was, now));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("terminate"), QStringLiteral("credentials"),
                                QStringLiteral("style Dark"), QStringLiteral("applied")}));
    EXPECT_EQ(f.text("CLNUser"), QStringLiteral("admin2"));

    ran.clear();
    QString error;
    ASSERT_TRUE(store->setByName(
        QStringLiteral("TerminateApp"),
        was.server.TerminateOnClose ? QStringLiteral("true") : QStringLiteral("false"), &error));
    ASSERT_TRUE(store->setByName(QStringLiteral("ClientTheme"), QStringLiteral("Light"), &error));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("terminate"), QStringLiteral("style Light")}));

    // One refused value keeps every other change of the draft out too.
    ran.clear();
    SettingsDraft bad{store->server(), store->view()};
    const SettingsDraft before = bad;
    bad.server.HourPrice = 4;
    bad.server.LocalPort = 0;
    // A port of 0 is refused under the name ServerUdp with the reason given. Nothing of the draft
    // is kept, not even the valid HourPrice, and no hook runs.
    const auto refused = store->applyChanges(before, bad);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->setting, QStringLiteral("ServerUdp"));
    EXPECT_EQ(refused->why.text(), QStringLiteral("Enter a whole number from 1 to 65535."));
    EXPECT_NE(store->server().HourPrice, 4.0);
    EXPECT_TRUE(ran.isEmpty());
}

// The PCs know only the current key: while the running server lists any, neither the
// options nor a change by name gives it another one, and both say why in the same words.
TEST(SettingsChanges, TheKeyStaysWhilePcsAreListedOnEitherPath) {
    // listedPcs reports how many PCs the running server lists. While it is above zero, a new key
    // is refused on both paths with the same text: the setting name, a colon and the reason.
    Fixture f;
    auto store = f.store();
    ASSERT_FALSE(store->LoadSettings());
    int listed = 2;
    SettingsHooks hooks;
    hooks.listedPcs = [&] { return listed; };
    store->setHooks(hooks);
    const QString key = store->server().Key;

    const SettingsDraft was{store->server(), store->view()};
    SettingsDraft now = was;
    now.server.Key = QStringLiteral("NEWKEY");
    now.server.HourPrice = 4;
    const auto refused = store->applyChanges(was, now);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->setting, QStringLiteral("Key"));
    // How the options dialog shows it.
    const QString words = QStringLiteral("%1: %2").arg(refused->setting, refused->why.text());
    EXPECT_TRUE(words.contains(QStringLiteral("while PCs are listed (2)"))) << words.toStdString();
    // ... and where the key can change instead.
    EXPECT_TRUE(words.contains(QStringLiteral("\"Control\" → \"Change Server/Client Password\"")))
        << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("lanora-ctl clientadmin --key")))
        << words.toStdString();
    QString error;
    EXPECT_FALSE(store->setByName(QStringLiteral("key"), QStringLiteral("NEWKEY"), &error));
    EXPECT_EQ(error, words);
    EXPECT_EQ(store->server().Key, key);
    EXPECT_EQ(f.text("Key"), key);
    EXPECT_NE(store->server().HourPrice, 4.0);

    // The same key again is no change; the rest of the draft then goes through.
    EXPECT_TRUE(store->setByName(QStringLiteral("Key"), key, &error)) << error.toStdString();
    now.server.Key = key;
    EXPECT_FALSE(store->applyChanges(was, now));
    EXPECT_EQ(store->server().HourPrice, 4.0);

    // Once the PCs have learned a key, the key change stores it while they are listed, within
    // the key's limits.
    EXPECT_FALSE(store->SetKey(QStringLiteral("ELEVENCHARS"), &error));
    EXPECT_EQ(store->server().Key, key);
    ASSERT_TRUE(store->SetKey(QStringLiteral("LEARNED"), &error)) << error.toStdString();
    EXPECT_EQ(store->server().Key, QStringLiteral("LEARNED"));
    EXPECT_EQ(f.text("Key"), QStringLiteral("LEARNED"));

    // With no PC listed the key changes on either path.
    listed = 0;
    ASSERT_TRUE(store->setByName(QStringLiteral("Key"), QStringLiteral("NEWKEY"), &error))
        << error.toStdString();
    EXPECT_EQ(f.text("Key"), QStringLiteral("NEWKEY"));
    const SettingsDraft then{store->server(), store->view()};
    SettingsDraft other = then;
    other.server.Key = QStringLiteral("OTHER");
    EXPECT_FALSE(store->applyChanges(then, other));
    EXPECT_EQ(f.text("Key"), QStringLiteral("OTHER"));
}
