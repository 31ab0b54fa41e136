// The viewer programs started for a PC's remote view, played by a small script that writes
// down what it was given.
#include "desk/viewer_start.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace lanora;
using lanora::test::s;

namespace {

// Writes its arguments, a separator and its standard input to "seen" beside itself, in one
// rename, so a reader never sees half of it.
const QByteArray Viewer = "#!/bin/sh\n"
                          "out=\"$(dirname \"$0\")/seen\"\n"
                          "{ printf '%s\\n' \"$@\"; echo ---; cat; } > \"$out.part\"\n"
                          "mv \"$out.part\" \"$out\"\n";

void installViewer(const test::TempHome& home, const char* name) {
    const QString path = home.file(s("plugin/") + s(name));
    test::writeAll(path, Viewer);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What the viewer wrote down; empty when it has not run within the guard.
QString seen(const test::TempHome& home) {
    const QDeadlineTimer guard(20000);
    while (!QFile::exists(home.file(s("plugin/seen"))) && !guard.hasExpired())
        QThread::msleep(10);
    return QString::fromUtf8(test::readAll(home.file(s("plugin/seen"))));
}

net::TDllInfo plugin(const char* name, qint32 port) {
    net::TDllInfo info;
    info.Name = decltype(info.Name)::fromText(s(name));
    info.Port = port;
    return info;
}

TEST(ViewerStart, TheViewerGetsTheKeyOnItsInputNotOnItsCommandLine) {
    const struct {
        const char* plugin;
        const char* program;
        QString key;
        QString stdinKey;
    } cases[] = {
        {"oremoteserver.dll", "oremote", s("CAFEKEY"), s("CAFEKEY")},
        {"brserver.dll", "obrowser", QString(40, QLatin1Char('K')), QString(30, QLatin1Char('K'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin);
        test::TempHome home;
        installViewer(home, c.program);
        ASSERT_EQ(desk::startViewer(home.home(), plugin(c.plugin, 7722), c.key, s("10.0.0.7")),
                  desk::ViewerStart::Started);
        EXPECT_EQ(seen(home), s(c.plugin) + s("\n10.0.0.7\n7722\n---\n") + c.stdinKey + s("\n"));
    }
}

TEST(ViewerStart, AnUnknownPluginOrAMissingViewerStartsNothing) {
    test::TempHome home;
    installViewer(home, "oremote");
    EXPECT_EQ(desk::startViewer(home.home(), plugin("../../bin/sh", 1), s("K"), s("10.0.0.7")),
              desk::ViewerStart::UnknownPlugin);
    EXPECT_EQ(desk::startViewer(home.home(), plugin("oremote", 1), s("K"), s("10.0.0.7")),
              desk::ViewerStart::UnknownPlugin);
    EXPECT_EQ(desk::startViewer(home.home(), plugin("brserver.dll", 1), s("K"), s("10.0.0.7")),
              desk::ViewerStart::NotStarted);
    EXPECT_FALSE(QFile::exists(home.file(s("plugin/seen"))));
}

} // namespace
