/*
 * Tests how an operator level's stored restriction and window bit masks become denied rights and
 * hidden windows. LevelRightsTest builds a cashier store for the engine given as the test
 * parameter, adds a level row and an account of that level, loads the account again by name and
 * calls SetAuth, so each check sees the flags as applied at login. The parameterised tests cover
 * per-bit Denied/Hidden results, named accessors, the round trip of every mask bit through
 * OpValues, the administrator, and a level whose row is deleted. The Masks tests use no store:
 * they check mask encoding, reserved window bits 13 and 15, caption order, and how readMask parses
 * a field value.
 */
#include "db/database.h"
#include "operators/cashier.h"
#include "operators/cashier_store.h"
#include "operators/rights.h"

#include "support/fixtures/cashier_store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace lanora::operators;

namespace {

// The shift is done on a qint64 one, so bits above 31 such as bit(49) don't overflow int.
qint64 bit(int i) {
    return qint64(1) << i;
}

class LevelRightsTest : public ::testing::TestWithParam<lanora::test::TestEngine>,
                        protected lanora::test::CashierStoreFixture {
protected:
    // GetParam is usable inside a TestWithParam fixture's constructor, so the store exists for the
    // chosen engine before any test body runs.
    LevelRightsTest() : CashierStoreFixture(GetParam()) {}

    // An operator of a level with these masks, loaded and authorised as at login.
    std::unique_ptr<TCashier> operatorOfLevel(qint64 restrictions, qint64 windows,
                                              const QString& name = QStringLiteral("ann"),
                                              const QString& level = QStringLiteral("Shift")) {
        // AddLevel takes windows before restrictions, the reverse of this helper's parameter
        // order.
        store->AddLevel(level, windows, restrictions);
        auto typed = store->AddCashier();
        typed->setUsername(name);
        typed->setPassword(QStringLiteral("pw"));
        typed->setLevel(level);
        typed->Save();
        // The account is read back by name rather than through typed, so the test sees what Save
        // stored; SetAuth then applies the level's masks.
        auto cashier = store->GetCashier(name);
        cashier->SetAuth();
        return cashier;
    }
};

LANORA_ON_BOTH_ENGINES(LevelRightsTest);

TEST_P(LevelRightsTest, MasksStoredInTheLevelDenyExactlyTheirBits) {
    // denied and hidden list every right and window the masks must block; all others must read as
    // allowed, so a stray bit anywhere fails the case.
    struct Case {
        const char* name;
        qint64 restrictions;
        qint64 windows;
        std::set<Right> denied;
        std::set<Window> hidden;
    };
    const Case cases[] = {
        {"nothing set", 0, 0, {}, {}},
        {"rights 0 and 49", bit(0) | bit(49), 0, {Right::AddTime, Right::CanDeletePC}, {}},
        {"window 6 alone", 0, bit(6), {}, {Window::Reporting}},
        {"right 47 and windows 0 and 17",
         bit(47),
         bit(0) | bit(17),
         {Right::CheckAllReports},
         {Window::Monitoring, Window::MemberHistory}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        // The case name is used as both user name and level name, so each case gets its own level
        // row and account; for example "rights 0 and 49" sets bits 0 and 49 and must deny exactly
        // AddTime and CanDeletePC.
        const auto cashier = operatorOfLevel(c.restrictions, c.windows, name, name);
        for (int i = 0; i < RightCount; ++i)
            EXPECT_EQ(cashier->Denied(Right(i)), c.denied.count(Right(i)) == 1) << "right " << i;
        for (int i = 0; i < WindowCount; ++i)
            EXPECT_EQ(cashier->Hidden(Window(i)), c.hidden.count(Window(i)) == 1) << "window " << i;
    }
}

TEST_P(LevelRightsTest, NamedPropertiesReadTheirOwnBit) {
    // Named properties return true when their bit is set, like Denied/Hidden: restriction bits 0
    // and 49 make AddTime and CanDeletePC true, window bit 6 makes Reporting true, and the unset
    // ones read false.
    const auto cashier = operatorOfLevel(bit(0) | bit(49), bit(6));
    EXPECT_TRUE(cashier->AddTime());
    EXPECT_TRUE(cashier->CanDeletePC());
    EXPECT_FALSE(cashier->LimitTime());
    EXPECT_FALSE(cashier->CheckAllReports());
    EXPECT_TRUE(cashier->Reporting());
    EXPECT_FALSE(cashier->View());
}

TEST_P(LevelRightsTest, EveryMaskBitSurvivesTheNumberField) {
    // The high bits make doubles that print in exponent form; they must still read back whole.
    std::vector<qint64> masks;
    for (int i = 0; i < RightCount; ++i)
        masks.push_back(bit(i));
    // After each single bit come the all-rights mask and a mix of bit 0 with bit 49.
    masks.push_back(bit(RightCount) - 1);
    masks.push_back(bit(49) | 1);
    for (std::size_t n = 0; n < masks.size(); ++n) {
        const QString name = QStringLiteral("L%1").arg(n);
        // The windows value is cut from the same mask by the constant, so the windows column is
        // also checked with varied values.
        store->AddLevel(name, masks[n] & 0x3FFFF, masks[n]);
        // Both outputs start at -1 so a call that left them untouched would fail.
        qint64 restrictions = -1;
        qint64 windows = -1;
        store->OpValues(name, restrictions, windows);
        EXPECT_EQ(restrictions, masks[n]) << n;
        EXPECT_EQ(windows, masks[n] & 0x3FFFF) << n;
    }
}

TEST_P(LevelRightsTest, OpValuesOfAMissingLevelAreZero) {
    // Starting at 7 proves OpValues writes zero for an unknown level instead of leaving its
    // arguments as they were.
    qint64 restrictions = 7;
    qint64 windows = 7;
    store->OpValues(QStringLiteral("Nobody"), restrictions, windows);
    EXPECT_EQ(restrictions, 0);
    EXPECT_EQ(windows, 0);
}

TEST_P(LevelRightsTest, AdministratorHasEveryRightWhateverItsLevelRowSays) {
    // The administrator level row holds every window and every right bit, yet after SetAuth both
    // masks encode to zero.
    store->AddLevel(CashierStore::AdminLevel, bit(WindowCount) - 1, bit(RightCount) - 1);
    store->EnsureAdmin();
    const auto admin = store->GetAdmin();
    admin->SetAuth();
    EXPECT_EQ(restrictionsMask(admin->RestrictionData()), 0);
    EXPECT_EQ(windowsMask(admin->WinData()), 0);
}

TEST_P(LevelRightsTest, LevelWithoutRowKeepsFlagsAndAFreshAccountHasNone) {
    // Restriction bit 3 is ScreenCapture and window bit 2 is Members, as the checks after the
    // deletion show.
    auto cashier = operatorOfLevel(bit(3), bit(2));
    // The level disappears: flags already loaded stay as they are.
    store->DeleteLevel(QStringLiteral("Shift"));
    // SetAuth again, with the level row gone, must keep the flags already loaded.
    cashier->SetAuth();
    EXPECT_TRUE(cashier->ScreenCapture());
    EXPECT_TRUE(cashier->Members());
    // A freshly loaded account of the vanished level is not restricted at all.
    const auto fresh = store->GetCashier(QStringLiteral("ann"));
    EXPECT_EQ(fresh->Level(), QStringLiteral("Shift"));
    fresh->SetAuth();
    EXPECT_EQ(restrictionsMask(fresh->RestrictionData()), 0);
    EXPECT_EQ(windowsMask(fresh->WinData()), 0);
}

TEST(Masks, ReservedWindowBitsAreWrittenAsZeroAndNotOffered) {
    // Decoding all WindowCount bits and encoding again drops bits 13 and 15, so those reserved
    // bits are always written as zero.
    const TWindowsData all = decodeWindows(bit(WindowCount) - 1);
    EXPECT_EQ(windowsMask(all), (bit(WindowCount) - 1) & ~bit(13) & ~bit(15));
    for (const FlagCaption& c : windowCaptions())
        EXPECT_TRUE(c.bit != 13 && c.bit != 15) << c.caption;
    // Rights have no reserved bits: the all-ones mask survives decode and encode unchanged.
    EXPECT_EQ(restrictionsMask(decodeRestrictions(bit(RightCount) - 1)), bit(RightCount) - 1);
}

TEST(Masks, EditorListsAreInBitOrder) {
    // Right captions must run 0, 1, 2, ... with no gap, so a caption's index equals its bit, which
    // is why rightCaptions()[49] is bit 49; window captions only need to rise, since reserved bits
    // are skipped.
    int previous = -1;
    for (const FlagCaption& c : rightCaptions()) {
        EXPECT_EQ(c.bit, previous + 1) << c.caption;
        previous = c.bit;
    }
    previous = -1;
    for (const FlagCaption& c : windowCaptions()) {
        EXPECT_GT(c.bit, previous) << c.caption;
        previous = c.bit;
    }
    EXPECT_STREQ(rightCaptions()[49].caption, "Remove from the list");
    EXPECT_STREQ(windowCaptions().back().caption, "History");
}

TEST(Masks, ReadMaskTakesWholeNumbersOnly) {
    struct Case {
        QVariant field;
        qint64 expected;
    };
    // readMask takes a whole number held as a double, an integer or padded text, including -1; a
    // fraction, NaN, a value beyond qint64 such as 1e300, non-numeric text, or a double-typed
    // variant built with no value all give 0.
    const Case cases[] = {
        {QVariant(double(bit(49) | 1)), bit(49) | 1},
        {QVariant(qlonglong(bit(49) | 1)), bit(49) | 1},
        {QVariant(QStringLiteral(" 12 ")), 12},
        {QVariant(-1.0), -1},
        {QVariant(2.5), 0},
        {QVariant(std::nan("")), 0},
        {QVariant(1e300), 0},
        {QVariant(QStringLiteral("abc")), 0},
        {QVariant(QMetaType::fromType<double>()), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readMask(c.field), c.expected) << c.field.toString().toStdString();
}

} // namespace
