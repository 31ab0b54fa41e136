// Filling the receipt template: placeholders, the cafeteria lines, RTF-safe values and the
// template and copy in the home folder.

#include "desk/payment.h"
#include "desk/receipt.h"
#include "platform/ansi.h"
#include "platform/datetime.h"

#include "support/shipped_file.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;

namespace {

using lanora::test::s;

// A PC used for 10.00 that ordered 5.00 at the cafeteria, VAT 18 %, settled by a cashier who
// took 15.00: the usage row exactly as the payment books it.
TClientRecord settledRecord(double cafeteria = 5, double collected = 15) {
    // Builds a 90-unit session and settles it through the real payment path. Defaults: usage 10,
    // cafeteria 5 and VAT 18 % give a subtotal of 15, VAT 2.70 and 17.70 due.
    TClientRecord session;
    session.Username = s("Guest");
    session.Hostname = s("PC07");
    session.StartAt = platform::encodeDate(2026, 5, 9) + platform::encodeTime(10, 15, 0);
    session.EndAt = platform::encodeDate(2026, 5, 9) + platform::encodeTime(11, 45, 30);
    session.Used = 90;
    // Only the usage row is kept; the receipt reads its amounts from it exactly as the payment
    // booked them.
    return paymentRecords(session, paymentDue(10, cafeteria, 18), collected, false).usage;
}

class ReceiptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Non-ASCII output is encoded in this code page, so escapes such as the euro sign's depend
        // on this selection.
        ASSERT_TRUE(platform::AnsiCodePage::select(s("WINDOWS-1252")));
        data.record = settledRecord();
        data.cashier = s("anna");
        data.today = platform::encodeDate(2026, 5, 9) + platform::encodeTime(11, 46, 0);
        // Two orders of 2.50 each (name, quantity, amount), adding up to the record's 5.00
        // cafeteria cost.
        data.orders = {{s("Tea"), 1, 2.5}, {s("Cola"), 3, 2.5}};
    }

    // Fills with the fixture's current data, which tests change before calling.
    QByteArray fill(const QByteArray& rtf) const { return fillReceipt(rtf, data); }

    ReceiptData data;
};

TEST_F(ReceiptTest, EveryPlaceholderTakesItsValue) {
    struct Case {
        const char* placeholder;
        const char* value;
    };
    // 10.00 usage + 5.00 cafeteria + 2.70 VAT = 17.70 due, 15.00 taken.
    const Case cases[] = {
        {"%DATE%", "2026-05-09"},  {"%START_TIME%", "10:15:00"}, {"%END_TIME%", "11:45:30"},
        {"%USAGE_COST%", "10.00"}, {"%CAFE_COST%", "5.00"},      {"%SUB_TOTAL%", "15.00"},
        {"%VAT%", "2.70"},         {"%TOTAL%", "17.70"},         {"%COLLECTED%", "15.00"},
        {"%REMAIN%", "2.70"},      {"%CASHIER%", "anna"},
    };
    // Each placeholder appears twice, to show that every occurrence is replaced, not only the
    // first.
    for (const Case& c : cases) {
        const QByteArray rtf =
            QByteArray("{\\rtf1 <") + c.placeholder + "> and <" + c.placeholder + ">\\par}";
        EXPECT_EQ(fill(rtf), QByteArray("{\\rtf1 <") + c.value + "> and <" + c.value + ">\\par}")
            << c.placeholder;
    }
}

TEST_F(ReceiptTest, AmountsWithoutCafeteriaAndWithAShortfall) {
    // VAT is 18 % of 10.00, which is 1.80. Due is 11.80, taken is 10.00, so 1.80 remains.
    data.record = settledRecord(0, 10); // 10.00 + 1.80 VAT due, 10.00 taken
    EXPECT_EQ(fill("%USAGE_COST%|%CAFE_COST%|%SUB_TOTAL%|%VAT%|%TOTAL%|%COLLECTED%|%REMAIN%"),
              QByteArray("10.00|0.00|10.00|1.80|11.80|10.00|1.80"));

    data.record = settledRecord(5, 20); // change given back shows as a negative remainder
    // 17.70 due minus 20.00 taken is -2.30.
    EXPECT_EQ(fill("%COLLECTED%|%REMAIN%"), QByteArray("20.00|-2.30"));
}

// With Format 3 the symbol follows the amount after a space, with a decimal comma. No thousands
// separator shows below 1000.
TEST_F(ReceiptTest, MoneyUsesTheCurrencyAndStaysValidRtf) {
    data.currency.Symbol = s("€");
    data.currency.Format = 3;
    data.currency.Thousands = QLatin1Char('.');
    data.currency.Decimal = QLatin1Char(',');
    // The euro sign is written as the code page's hex escape, keeping the RTF within 7-bit text.
    EXPECT_EQ(fill("%TOTAL%"), QByteArray("17,70 \\'80"));
}

TEST_F(ReceiptTest, TextThatIsNoPlaceholderStaysAsItIs) {
    // Only exact upper-case known names between two percent signs count as placeholders; stray or
    // lower-case percent text is copied unchanged.
    const char* kept[] = {"100% sure", "%UNKNOWN%", "%%", "%TOTAL", "TOTAL%", "%total%", "%"};
    for (const char* text : kept)
        EXPECT_EQ(fill(text), QByteArray(text)) << text;
    // The percent sign after a filled placeholder is left alone, not paired with anything.
    EXPECT_EQ(fill("5% of %TOTAL%%"), QByteArray("5% of 17.70%"));
}

TEST_F(ReceiptTest, ValuesAreNotSearchedForPlaceholdersAgain) {
    data.cashier = s("%TOTAL% %CAFE_ITEMS%");
    // Values are inserted once; placeholder text inside a value is not expanded again.
    EXPECT_EQ(fill("%CASHIER%"), QByteArray("%TOTAL% %CAFE_ITEMS%"));
    data.orders = {{s("%CASHIER%"), 1, 1}};
    // A quantity of 1 omits the "1 x" prefix, and the name stays literal.
    EXPECT_EQ(fill("%CAFE_ITEMS%"), QByteArray("%CASHIER%:    1.00\\par"));
}

TEST_F(ReceiptTest, CafeteriaLineBecomesOneLinePerOrder) {
    struct Case {
        const char* name;
        QList<UnpaidOrder> orders;
        double cafeteria;
        QByteArray rtf;
        QByteArray expected;
    };
    // 2.50 plus 4.50 makes the cafeteria amount of 7 used by most cases.
    const QList<UnpaidOrder> two = {{s("Tea"), 1, 2.5}, {s("Cola"), 3, 4.5}};
    // The whole line holding the marker is replaced, prefix and tail included, by one "[N x ]name:
    // amount\par" per order, using the template's own line ending. The line is dropped when there
    // are no orders or no cafeteria amount, and only the last marked line is expanded.
    const Case cases[] = {
        {"quantity shown only when not 1", two, 7, "A\\par\r\n%CAFE_ITEMS%\r\nB\\par\r\n",
         "A\\par\r\nTea:    2.50\\par\r\n3 x Cola:    4.50\\par\r\nB\\par\r\n"},
        {"the whole line is replaced",
         {{s("Tea"), 2, 5}},
         5,
         "x\r\n\\ql  %CAFE_ITEMS% tail\r\ny",
         "x\r\n2 x Tea:    5.00\\par\r\ny"},
        {"LF endings are kept", two, 7, "A\n%CAFE_ITEMS%\nB",
         "A\nTea:    2.50\\par\n3 x Cola:    4.50\\par\nB"},
        {"last line without an ending", two, 7, "A\r\n%CAFE_ITEMS%",
         "A\r\nTea:    2.50\\par\r\n3 x Cola:    4.50\\par"},
        {"no orders: the line goes", {}, 7, "A\r\n%CAFE_ITEMS%\r\nB", "A\r\nB"},
        {"no cafeteria amount: the line goes", two, 0, "A\r\n%CAFE_ITEMS%\r\nB", "A\r\nB"},
        {"only the last such line", two, 7, "%CAFE_ITEMS% 1\n%CAFE_ITEMS% 2\n",
         "%CAFE_ITEMS% 1\nTea:    2.50\\par\n3 x Cola:    4.50\\par\n"},
        {"zero quantity is said",
         {{s("Refund"), 0, -1}},
         7,
         "%CAFE_ITEMS%\n",
         "0 x Refund:    -1.00\\par\n"},
    };
    for (const Case& c : cases) {
        data.orders = c.orders;
        // Set per case, because a zero cafeteria amount removes the line even when there are
        // orders.
        data.record.CafeCost = c.cafeteria;
        EXPECT_EQ(fill(c.rtf), c.expected) << c.name;
    }
}

TEST(ReceiptEscape, ValuesCannotBreakOrSteerTheRtf) {
    // No fixture here, so the code page is selected again before escaping non-ASCII text.
    ASSERT_TRUE(platform::AnsiCodePage::select(s("WINDOWS-1252")));
    struct Case {
        const char* text;
        QByteArray rtf;
    };
    const Case cases[] = {
        {"plain Name 1", "plain Name 1"},
        {"back\\slash", "back\\\\slash"},
        {"{\\b0 x}", "\\{\\\\b0 x\\}"},
        {"Café", "Caf\\'e9"},
        {"€", "\\'80"},
        {"Жанна", "\\u1046?\\u1072?\\u1085?\\u1085?\\u1072?"},
        {"😀", "\\u-10179?\\u-8704?"},
        {"a\tb", "a\\tab b"},
        {"two\r\nlines", "two  lines"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rtfEscape(s(c.text)), c.rtf) << c.text;

    // Order names go through the same escaping when written into the cafeteria line.
    EXPECT_EQ(fillReceipt("%CAFE_ITEMS%", {settledRecord(), {}, 0, {{s("Dönér {big}"), 1, 1}}, {}}),
              QByteArray("D\\'f6n\\'e9r \\{big\\}:    1.00\\par"));
}

TEST_F(ReceiptTest, TemplateInTheHomeFolderIsFilledIntoTheCopy) {
    test::TempHome home;
    QString why;
    // Without the template, writeReceipt reports NoTemplate and writes no copy.
    EXPECT_EQ(writeReceipt(home.home(), data, nullptr, &why), ReceiptFile::NoTemplate);
    EXPECT_FALSE(QFile::exists(home.file(platform::files::TmpReceiptRtf)));

    // QFile::copy creates no folders, so the Data folder must exist first.
    ASSERT_TRUE(QDir().mkpath(home.file(s("Data"))));
    ASSERT_TRUE(QFile::copy(test::shippedFile("share/Data/receipt.rtf"),
                            home.file(platform::files::ReceiptRtf)));
    QByteArray filled;
    // The filled bytes are also handed back through the out-parameter, to compare with what
    // reached disk.
    ASSERT_EQ(writeReceipt(home.home(), data, &filled, &why), ReceiptFile::Written)
        << why.toStdString();

    QFile copy(home.file(platform::files::TmpReceiptRtf));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), filled);
    // The shipped sample uses every placeholder: none is left, each value is there.
    EXPECT_FALSE(filled.contains("%")) << filled.constData();
    for (const char* value : {"2026-05-09", "10:15:00", "11:45:30", "17.70", "anna",
                              "Tea:    2.50\\par", "3 x Cola:    2.50\\par"})
        EXPECT_TRUE(filled.contains(value)) << value;
}

TEST_F(ReceiptTest, CopyThatCannotBeWrittenIsAFailure) {
    test::TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.file(platform::files::TmpReceiptRtf))); // a folder in its way
    QFile source(home.file(platform::files::ReceiptRtf));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // A minimal valid template, so the failure can only come from writing the copy.
    source.write("{\\rtf1 %TOTAL%}");
    source.close();

    QString why;
    EXPECT_EQ(writeReceipt(home.home(), data, nullptr, &why), ReceiptFile::Failed);
    // The reason names the copy that could not be written.
    EXPECT_TRUE(why.contains(s("tmpreceipt.rtf"))) << why.toStdString();
}

} // namespace
