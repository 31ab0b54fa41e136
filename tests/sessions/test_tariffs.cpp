/*
 * Checks Tariffs, which keeps prepaid and postpaid packages as sorted lists with one package per
 * minute count. Each package is stored as a 16-byte binary value under a registry key, one value
 * per package, named by its minutes. Bad stored values are skipped on load. The tests also cover
 * lookups by index and cost, the list texts for the package list and the play-and-pay price.
 * Custom prices come from an INI file's [Pricing] section. The fixture builds everything in a
 * temporary home, and reloaded() opens a second Tariffs on the same storage so that only what was
 * persisted is compared.
 */
#include "fake_client_owner.h"
#include "sessions/tariffs.h"
#include "sessions/vorn_clients.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::sessions;
using platform::RegRoot;
using enum net::TClientState;

namespace {

class TariffsTest : public ::testing::Test {
protected:
    test::TempHome home;
    // Members are initialised in declaration order. home must exist before the registry file and
    // INI path are taken from it, and both must exist before tariffs is built on them.
    platform::Registry registry{home.file(platform::files::Registry)};
    QString iniPath = home.file(platform::files::DataIni);
    Tariffs tariffs{registry, iniPath, QLocale::c()};

    // Reduces a package list to its minutes for compact comparisons.
    static QList<qint32> times(const QList<TPrepaid>& list) {
        QList<qint32> out;
        for (const TPrepaid& p : list)
            out << p.Time;
        return out;
    }
    // What a fresh start reads back.
    Tariffs reloaded() {
        Tariffs t(registry, iniPath, QLocale::c());
        t.LoadPrepaids();
        t.LoadPostpaids();
        return t;
    }
    // Creates the parent folder first because the temporary home need not contain it. A failed
    // open returns only from this helper, so the test goes on and fails at a later check.
    void writeIni(const QByteArray& text) {
        QDir().mkpath(QFileInfo(iniPath).absolutePath());
        QFile f(iniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

// A package encodes to 16 bytes. The first eight bytes hold the two 32-bit fields in order, and
// the last eight hold the cost as a double. A time of -1 encodes as four 0xff bytes.
TEST_F(TariffsTest, PackageRecordLayout) {
    const TPrepaid p{60, 15, 1.80};
    const QByteArray bytes = p.encode();
    ASSERT_EQ(bytes.size(), 16);
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("3c0000000f000000"));
    EXPECT_EQ(bytes.mid(8), QByteArray::fromHex("cdcccccccccc fc3f").replace(' ', ""));
    EXPECT_EQ(TPrepaid::decode(bytes), p);
    EXPECT_EQ(TPrepaid{-1}.encode().left(4), QByteArray::fromHex("ffffffff"));
    // decode accepts only exactly 16 bytes. Here 15 and 17 bytes both yield an empty result.
    EXPECT_FALSE(TPrepaid::decode(bytes.left(15)));
    EXPECT_FALSE(TPrepaid::decode(bytes + '\0'));
}

// The second 60-minute package replaces the first at its place instead of being added. That leaves
// four packages, sorted by time whatever the insertion order, with the 60 package at index 2.
TEST_F(TariffsTest, PackagesStayOrderedWithOnePerTime) {
    for (auto [time, bonus, cost] :
         {std::tuple{60, 0, 1.80}, {30, 0, 1.00}, {120, 10, 3.00}, {45, 5, 1.50}, {60, 15, 2.00}}) {
        ASSERT_TRUE(tariffs.AddPrepaid(time, bonus, cost));
        ASSERT_TRUE(tariffs.AddPostpaid(time, bonus, cost));
    }
    const QList<qint32> expected{30, 45, 60, 120};
    EXPECT_EQ(times(tariffs.Prepaids()), expected);
    EXPECT_EQ(tariffs.PrepaidByIndex(2), (TPrepaid{60, 15, 2.00})); // replaced in place
    EXPECT_EQ(tariffs.PostpaidByIndex(2), (TPrepaid{60, 15, 2.00}));

    // Stored one value per package, named by its minutes, in list order.
    EXPECT_EQ(registry.valueNames(RegRoot::LocalMachine, Tariffs::PrepaidKey),
              (QStringList{QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("60"),
                           QStringLiteral("120")}));
    // A fresh load gives equal lists, so both the ordering and the replacement were stored.
    const Tariffs again = reloaded();
    EXPECT_EQ(again.Prepaids(), tariffs.Prepaids());
    EXPECT_EQ(again.Postpaids(), tariffs.Postpaids());
}

// Deleting removes the package with the given minutes and stores the change. ClearPostpaid empties
// the list but leaves the registry key in place, and prepaids are untouched.
TEST_F(TariffsTest, DeleteAndClearAreStored) {
    for (int time : {30, 60, 90}) {
        tariffs.AddPrepaid(time, 0, time / 30.0);
        tariffs.AddPostpaid(time, 0, time / 30.0);
    }
    EXPECT_TRUE(tariffs.DeletePrepaid(60));
    EXPECT_TRUE(tariffs.DeletePostpaid(60));
    EXPECT_TRUE(tariffs.DeletePrepaid(75)); // no such package: nothing changes
    const QList<qint32> left{30, 90};
    EXPECT_EQ(times(tariffs.Prepaids()), left);
    EXPECT_EQ(times(reloaded().Prepaids()), left);
    EXPECT_EQ(times(reloaded().Postpaids()), left);

    EXPECT_TRUE(tariffs.ClearPostpaid());
    EXPECT_TRUE(tariffs.Postpaids().isEmpty());
    EXPECT_TRUE(registry.keyExists(RegRoot::LocalMachine, Tariffs::PostpaidKey));
    EXPECT_TRUE(reloaded().Postpaids().isEmpty());
    EXPECT_EQ(times(reloaded().Prepaids()), left);
}

// Only binary values of exactly 16 bytes are kept: the 12-byte, DWORD and string values are
// dropped. The value named "other" holds 60 minutes and is the one kept at index 1, so minutes
// come from the record, not from the value name.
TEST_F(TariffsTest, BadStoredValuesAreLeftOut) {
    const QString key = Tariffs::PrepaidKey;
    registry.writeBinary(RegRoot::LocalMachine, key, QStringLiteral("60"),
                         TPrepaid{60, 0, 1.80}.encode());
    registry.writeBinary(RegRoot::LocalMachine, key, QStringLiteral("45"),
                         TPrepaid{45, 0, 1.50}.encode().left(12));
    registry.writeDWord(RegRoot::LocalMachine, key, QStringLiteral("50"), 50);
    registry.writeString(RegRoot::LocalMachine, key, QStringLiteral("55"), QStringLiteral("x"));
    registry.writeBinary(RegRoot::LocalMachine, key, QStringLiteral("20"),
                         TPrepaid{20, 0, 0.70}.encode());
    registry.writeBinary(RegRoot::LocalMachine, key, QStringLiteral("other"),
                         TPrepaid{60, 5, 2.00}.encode()); // same minutes under another name

    tariffs.LoadPrepaids();
    EXPECT_EQ(times(tariffs.Prepaids()), (QList<qint32>{20, 60}));
    EXPECT_EQ(tariffs.PrepaidByIndex(1), (TPrepaid{60, 5, 2.00}));

    // The next change stores only what was read.
    ASSERT_TRUE(tariffs.AddPrepaid(90, 0, 2.50));
    // Storing rewrites the whole key: the bad entries and "other" are gone, and the kept 60-minute
    // package now sits under "60".
    EXPECT_EQ(registry.valueNames(RegRoot::LocalMachine, key),
              (QStringList{QStringLiteral("20"), QStringLiteral("60"), QStringLiteral("90")}));
}

// An index outside 0..Count-1 gives a default package. Lookup by cost compares the doubles exactly
// and returns the first match in list order, so 1.80 finds the 60-minute package and not the
// 90-minute one.
TEST_F(TariffsTest, LookUps) {
    tariffs.AddPrepaid(30, 0, 1.00);
    tariffs.AddPrepaid(60, 15, 1.80);
    tariffs.AddPrepaid(90, 0, 1.80);
    EXPECT_EQ(tariffs.PrepaidByIndex(0), (TPrepaid{30, 0, 1.00}));
    EXPECT_EQ(tariffs.PrepaidByIndex(3), TPrepaid{});
    EXPECT_EQ(tariffs.PrepaidByIndex(-1), TPrepaid{});
    EXPECT_EQ(tariffs.PrepaidByCost(1.80), (TPrepaid{60, 15, 1.80})); // the first of two
    EXPECT_EQ(tariffs.PrepaidByCost(1.8000001), TPrepaid{});
    EXPECT_EQ(tariffs.PostpaidByCost(1.00), TPrepaid{});
}

TEST_F(TariffsTest, ItemTexts) {
    // Adds the same three packages to both lists through member pointers, including a negative
    // bonus.
    for (auto add : {&Tariffs::AddPrepaid, &Tariffs::AddPostpaid}) {
        (tariffs.*add)(30, 0, 1.0);
        (tariffs.*add)(60, 15, 1.8);
        (tariffs.*add)(120, -5, 1234.25);
    }
    // Argument 0 gives minute texts. A prepaid text adds " + N Bonus" only for a positive bonus,
    // so -5 shows as plain "120". Any other argument, here 1 or -1, gives cost texts in the
    // shortest locale form.
    EXPECT_EQ(tariffs.GetPrepaidItems(0),
              (QStringList{QStringLiteral("30"), QStringLiteral("60 + 15 Bonus"),
                           QStringLiteral("120")}));
    const QStringList costs{QStringLiteral("1"), QStringLiteral("1.8"), QStringLiteral("1234.25")};
    EXPECT_EQ(tariffs.GetPrepaidItems(1), costs);
    EXPECT_EQ(tariffs.GetPrepaidItems(-1), costs);
    // Postpaid minute texts fold the bonus into the minutes: 60 + 15 = 75 and 120 - 5 = 115.
    EXPECT_EQ(tariffs.GetPostpaidItems(0),
              (QStringList{QStringLiteral("30"), QStringLiteral("75"), QStringLiteral("115")}));
    EXPECT_EQ(tariffs.GetPostpaidItems(1), costs);
    // A cost text leads back to its package.
    EXPECT_EQ(tariffs.PrepaidByCost(tariffs.GetPrepaidItems(1)[1].toDouble()).Time, 60);

    // This object reads the same registry, so it sees the packages added above but writes costs
    // with a decimal comma.
    Tariffs german(registry, iniPath, QLocale(QLocale::German, QLocale::Germany));
    german.LoadPrepaids();
    EXPECT_EQ(german.GetPrepaidItems(1)[2], QStringLiteral("1234,25"));
}

// The price comes from a package whose minutes plus bonus cover the used minutes, the smaller
// cover winning. For example, 31 minutes skips the 30 package and takes 40 + 10 = 50 at 1.50. Past
// every package, 200 minutes takes the largest at 1.80. Without packages, or once payment is done,
// the price is 0.
TEST_F(TariffsTest, PlayAndPayPackagePrice) {
    test::FakeClientOwner owner;
    TVornClients list(owner);
    TVornClient& c = *list.Add(QStringLiteral("PC1"));
    c.setAccountType(net::atAnonymous);
    c.setStatus(csRunning);
    // The extra second makes the span just over the whole minutes. So 30 min 1 s still prices as
    // 30 minutes, which shows that a partial minute does not move to the next package.
    const auto usedFor = [&](int minutes) {
        c.setStartTime(owner.clockValue.now() - minutes * platform::OneMinute -
                       platform::OneSecond);
        return tariffs.PlayPayPrice(c);
    };
    EXPECT_EQ(usedFor(10), 0); // no packages

    tariffs.AddPostpaid(30, 0, 1.00);
    tariffs.AddPostpaid(60, 0, 1.80);
    tariffs.AddPostpaid(40, 10, 1.50); // covers up to 50 minutes
    struct Case {
        int minutes;
        double price;
    };
    for (const Case& k :
         {Case{0, 1.00}, {30, 1.00}, {31, 1.50}, {50, 1.50}, {51, 1.80}, {60, 1.80}, {200, 1.80}}) {
        SCOPED_TRACE(k.minutes);
        EXPECT_EQ(usedFor(k.minutes), k.price);
    }
    c.setPaymentDone(true);
    EXPECT_EQ(usedFor(10), 0);
}

// Only the [Pricing] section is read, so Monday from [PricingByDay] is absent. Values are trimmed,
// and a value that is unparseable, empty or out of range still makes an entry, with price 0. Names
// are cut to 50 characters, and lookup is case-sensitive and uses the cut name.
TEST_F(TariffsTest, CustomTariffs) {
    tariffs.LoadCustomPricing(); // no file yet
    EXPECT_TRUE(tariffs.CustomPricing().isEmpty());

    const QByteArray longName(60, 'N');
    writeIni("[PricingByDay]\r\nMonday=10\r\n[Pricing]\r\nInternet=2.5\r\nGaming= 3.75 \r\n"
             "Broken=abc\r\nEmpty=\r\nHuge=1e999\r\n" +
             longName + "=4\r\n");
    tariffs.LoadCustomPricing();
    ASSERT_EQ(tariffs.CustomPricing().size(), 6);
    struct Case {
        QString name;
        double price;
    };
    for (const Case& k : {Case{QStringLiteral("Internet"), 2.5},
                          {QStringLiteral("Gaming"), 3.75},
                          {QStringLiteral("Broken"), 0},
                          {QStringLiteral("Empty"), 0},
                          {QStringLiteral("Huge"), 0},
                          {QString(50, QLatin1Char('N')), 4}}) {
        SCOPED_TRACE(k.name.toStdString());
        const CustomTariff* t = tariffs.CustomPriceByName(k.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Price, k.price);
    }
    EXPECT_EQ(tariffs.CustomPriceByName(QStringLiteral("internet")), nullptr);
    EXPECT_EQ(tariffs.CustomPriceByName(QString::fromLatin1(longName)), nullptr);
    EXPECT_EQ(tariffs.CustomPriceByName(QStringLiteral("Monday")), nullptr);

    // The cafe item carries the entry's name and price.
    const net::TCafeItem item = tariffs.CustomPriceByName(QStringLiteral("Gaming"))->cafeItem();
    EXPECT_EQ(item.Name.text(), QStringLiteral("Gaming"));
    EXPECT_EQ(item.Price, 3.75);

    // Loading again starts afresh; prices are read in the locale's number format.
    writeIni("[Pricing]\r\nInternet=2,5\r\n");
    Tariffs german(registry, iniPath, QLocale(QLocale::German, QLocale::Germany));
    german.LoadCustomPricing();
    // A reload drops the six earlier entries. The C locale cannot read "2,5", so the one entry
    // gets price 0 while the German reader gets 2.5.
    tariffs.LoadCustomPricing();
    EXPECT_EQ(german.CustomPriceByName(QStringLiteral("Internet"))->Price, 2.5);
    EXPECT_EQ(tariffs.CustomPricing().size(), 1);
    EXPECT_EQ(tariffs.CustomPricing().first().Price, 0);
}

} // namespace
