/*
 * Checks SyncAllowed against one table of cases. Each row sets the sync switch, the option, the
 * computer list, the host name and its client version, and gives the expected answer. Going by the
 * labels, option 0 means all computers, 1 means only the listed ones and 2 means all but the
 * listed ones. A failing row is reported under its label.
 */
#include "sync/sync_policy.h"

#include <gtest/gtest.h>

namespace lanora::sync {
namespace {

struct PolicyCase {
    const char* label;
    bool enabled;
    int option;
    QStringList computers;
    const char* host;
    const char* version; // "" for a host the client list does not know
    bool allowed;
};

TEST(SyncAllowed, FollowsTheSwitchTheOptionAndThePcsVersion) {
    const QStringList listed{QStringLiteral("PC01"), QStringLiteral("PC02")};
    // The version rows show that versions compare as text. "4.0.5" passes because its fifth
    // character '5' is above the '4' of "4.0.40", while "4.0.39" fails. An empty version, for a
    // host the list does not know, is let through. Option 3 is refused even though the host is
    // listed.
    const PolicyCase cases[] = {
        {"disabled", false, 0, listed, "PC01", "4.0.40", false},
        {"all computers", true, 0, {}, "PC09", "4.0.40", true},
        {"selected, listed", true, 1, listed, "PC02", "4.0.41", true},
        {"selected, not listed", true, 1, listed, "PC09", "4.0.40", false},
        {"selected, names compared exactly", true, 1, listed, "pc01", "4.0.40", false},
        {"selected, empty list", true, 1, {}, "PC01", "4.0.40", false},
        {"all but selected, listed", true, 2, listed, "PC01", "4.0.40", false},
        {"all but selected, not listed", true, 2, listed, "PC09", "4.0.40", true},
        {"old version", true, 0, {}, "PC01", "4.0.39", false},
        {"versions compare as text", true, 0, {}, "PC01", "4.0.5", true},
        {"old version, refused anyway", true, 1, {}, "PC01", "4.0.39", false},
        {"unknown client", true, 0, {}, "PC77", "", true},
        {"unknown option", true, 3, listed, "PC01", "4.0.40", false},
    };
    // The label is streamed into each check, so a failure names its row and not just a loop pass.
    for (const PolicyCase& c : cases) {
        EXPECT_EQ(SyncAllowed(c.enabled, c.option, c.computers, QString::fromLatin1(c.host),
                              QString::fromLatin1(c.version)),
                  c.allowed)
            << c.label;
    }
}

} // namespace
} // namespace lanora::sync
