/*
 * Opens a shortcut target by classifying it with desk::shortcutLaunch, then using the desktop's
 * URL handler or a detached process, and reports whether the start succeeded.
 */
#include "ui/shortcuts/shortcut_opener.h"

#include "desk/shortcuts.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace lanora::ui {

bool OpenShortcut(const QString& Target) {
    using Kind = desk::ShortcutLaunch::Kind;
    const desk::ShortcutLaunch launch = desk::shortcutLaunch(Target);
    switch (launch.kind) {
    case Kind::Url:
    case Kind::Document:
        return QDesktopServices::openUrl(launch.url);
    case Kind::Program:
        // Programs such as games find their own files beside them.
        return QProcess::startDetached(launch.program, launch.arguments,
                                       QFileInfo(launch.program).absolutePath());
    case Kind::DesktopEntry:
        // No working directory is given here, so the entry starts in this process's current
        // directory.
        return QProcess::startDetached(launch.program, launch.arguments);
    // None, and any kind not listed, returns false.
    case Kind::None:
        break;
    }
    return false;
}

} // namespace lanora::ui
