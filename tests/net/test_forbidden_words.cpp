/*
 * Tests badWordHit, which gives back a listed word for a window title or nothing. The first word
 * in list order wins, matching ignores case, and the hit comes back in lower case. It also tests
 * closingRequest, which copies a reported window record, sets its message cut to fit the area, and
 * sets the flag for showing it.
 */
#include "net/forbidden_words.h"

#include "support/text.h"

#include <gtest/gtest.h>

using namespace lanora::net;
using lanora::test::s;

TEST(ForbiddenWords, FirstListedWordInTheTitleHits) {
    struct Case {
        const char* title;
        QStringList words;
        const char* hit; // nullptr: no hit
    };
    const QStringList casinoBet{s("casino"), s("bet")};
    // Titles that hold "casino" beside "Google Search - " or "- LANORA client" are expected to
    // give no hit.
    const Case cases[] = {
        {"Google Search - casino", casinoBet, nullptr},
        {"casino - LANORA client", casinoBet, nullptr},
        {"Best Bets", casinoBet, "bet"},
        {"  BET and CASINO  ", casinoBet, "casino"}, // list order, not title order
        {"Poker Night", {s("POKER")}, "poker"},
        {"Ünïcode Spiel", {s("ünïcode")}, "ünïcode"},
        {"Solitaire", casinoBet, nullptr},
        {"Solitaire", {s(""), s("bet")}, nullptr}, // a blank word is no match for everything
        {"", casinoBet, nullptr},
    };
    for (const Case& c : cases) {
        // hit is optional; "Poker Night" with the listed "POKER" is expected to return "poker".
        const auto hit = badWordHit(s(c.title), c.words);
        if (c.hit)
            EXPECT_EQ(hit, s(c.hit)) << c.title;
        else
            EXPECT_FALSE(hit) << c.title << " hit " << hit.value_or(QString()).toStdString();
    }
}

TEST(ForbiddenWords, ClosingRequestCarriesTheMessageCutOnACharacterBoundary) {
    TRunningApp reported;
    reported.Handle = 77;
    reported.Text = ShortString<255>::fromUtf8(s("Best Bets"));
    reported.Msg = ShortString<255>::fromUtf8(s("from the client"));
    reported.FileName = ShortString<50>::fromText(s("bets.exe"));
    reported.ClassName = ShortString<50>::fromText(s("Chrome"));

    // 254 single bytes, then "é" in bytes 255-256: it would be cut in half at 255.
    const QString message = QString(254, QLatin1Char('x')) + s("é") + QString(44, QLatin1Char('y'));
    // The 'é' takes two UTF-8 bytes, so the message is 254 + 2 + 44 = 300 bytes.
    ASSERT_EQ(message.toUtf8().size(), 300);

    const TRunningApp closing = closingRequest(reported, message, true);
    // A 255-byte area would end inside the 'é', so the whole character is dropped and only the 254
    // x's remain.
    EXPECT_EQ(closing.Msg.bytes(), QByteArray(254, 'x'));
    EXPECT_TRUE(closing.ShowMsg);
    EXPECT_EQ(closing.Handle, reported.Handle);
    EXPECT_EQ(closing.Text, reported.Text);
    EXPECT_EQ(closing.FileName, reported.FileName);
    EXPECT_EQ(closing.ClassName, reported.ClassName);

    const QString short_ = s("Schließen, bitte");
    const TRunningApp kept = closingRequest(reported, short_, false);
    // A message under the limit, ß included, comes back whole through encode and decode.
    EXPECT_EQ(TRunningApp::decode(kept.encode()).Msg.utf8(), short_);
    EXPECT_FALSE(kept.ShowMsg);
}
