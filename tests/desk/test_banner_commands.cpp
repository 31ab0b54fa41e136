// The banner verbs of the control channel on a started server: what "banner add" refuses and
// why, and what it lists. The server binds its ports: skips outside scripts/netns-run.
#include "desk/banner_commands.h"
#include "desk/banner_desk.h"
#include "desk/control_commands.h"
#include "desk/server_runtime.h"
#include "platform/ansi.h"

#include "support/files.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using lanora::test::s;

namespace {

// Each test runs banner commands through a ControlCommands table filled by addBannerCommands for
// the started runtime.
class BannerCommandsTest : public test::StartedRuntime {
protected:
    ControlCommands table;

    void SetUp() override {
        StartedRuntime::SetUp();
        // If the runtime could not bind its ports, SetUp stops here and the table stays empty.
        if (!started())
            return;
        // The "cannot spell" refusal for kış.png relies on this code page being selected.
        ASSERT_TRUE(platform::AnsiCodePage::select(s("WINDOWS-1252")));
        addBannerCommands(table, *runtime);
    }
    // Fields such as period or sum go into the request beside cmd and args.
    QJsonObject run(const QStringList& args, const QJsonObject& fields = {}) {
        QJsonObject request = fields;
        request.insert(s("cmd"), s("banner"));
        request.insert(s("args"), QJsonArray::fromStringList(args));
        return table.execute(request);
    }
    // Writes a small file under ads/ in the home folder and returns its full path, so that the
    // file exists for add.
    QString file(const char* name) {
        const QString path = home.file(s("ads/") + s(name));
        test::writeAll(path, "content");
        return path;
    }
};

TEST_F(BannerCommandsTest, AddTakesAnExistingFileByItsFullPathWithWholeNumbers) {
    const QString spring = file("spring.png");
    const struct {
        QStringList args;
        QJsonObject fields;
        const char* error;
    } refused[] = {
        {{s("add"), s("ads/spring.png")}, {}, "full path"},
        {{s("add"), home.file(s("ads/none.png"))}, {}, "there is no file"},
        {{s("add"), file("kış.png")}, {}, "cannot spell"},
        {{s("add"), spring}, {{s("period"), s("soon")}}, "period"},
        {{s("add"), spring}, {{s("period"), s("-5")}}, "period"},
        {{s("add"), spring}, {{s("sum"), s("1.5")}}, "sum"},
        {{s("remove"), s("spring.png")}, {}, "there is no banner"},
    };
    for (const auto& c : refused) {
        const QJsonObject answer = run(c.args, c.fields);
        EXPECT_FALSE(answer[u"ok"].toBool()) << qPrintable(c.args.join(s(" ")));
        EXPECT_TRUE(answer[u"error"].toString().contains(s(c.error)))
            << qPrintable(answer[u"error"].toString());
    }
    // None of the refused commands may have left a banner behind.
    EXPECT_TRUE(runtime->bannerDesk().local().list().isEmpty());

    const QJsonObject added = run({s("add"), spring}, {{s("period"), s("90")}});
    ASSERT_TRUE(added[u"ok"].toBool()) << QJsonDocument(added).toJson().constData();
    EXPECT_EQ(added[u"file"].toString(), spring);
    EXPECT_EQ(added[u"period"].toString(), s("90"));
    // When no sum is given, the sum reads as "0".
    EXPECT_EQ(added[u"sum"].toString(), s("0"));
    const QJsonObject list = run({s("list")});
    ASSERT_EQ(list[u"banners"].toArray().size(), 1);
    EXPECT_EQ(list[u"banners"][0][u"name"].toString(), s("spring.png"));
    // toBool(true) makes a missing active key fail the check instead of reading as false.
    EXPECT_EQ(list[u"service"][u"active"].toBool(true), false);
}

} // namespace
