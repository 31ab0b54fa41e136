#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <stdexcept>

namespace lanora::desk {

// One row of the operator's launcher: a file on this PC or a web address.
struct ShortcutRow {
    QString caption;
    QString target; // the path or the address that is opened
    QString wwwKey; // the serial number of a web row; empty for a file row
    bool isWeb() const { return !wwwKey.isEmpty(); }
    friend bool operator==(const ShortcutRow&, const ShortcutRow&) = default;
};

// A shortcut the launcher turns down; the file was not changed. The message is translated.
class ShortcutError : public std::runtime_error {
public:
    explicit ShortcutError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The launcher's file "shortcuts.ini": section "Shortcuts" holds description = path, section
// "www" holds serial number = address. Every operation reads the file afresh and writes it
// whole (atomically), so the file on disk is the one truth.
class Shortcuts {
public:
    explicit Shortcuts(QString iniPath) : path_(std::move(iniPath)) {}

    // The rows to show: the file rows from the last key to the first, then the web rows in
    // file order. A file row whose path is empty or whose file is gone is dropped from the
    // file on the way.
    QList<ShortcutRow> LoadShortcuts() const;

    // A file row when path names an existing file, else a web row of the address given as
    // description. Throws ShortcutError when the description is already taken by another file
    // row or cannot be stored as a key of the file, or when the address holds a line break.
    void AddShortcut(const QString& Description, const QString& Path) const;

    // Removes a row from its own section, so that a web row never takes a file row of the
    // same name with it.
    void RemoveShortcut(const ShortcutRow& row) const;

private:
    QString path_;
};

// What an open-file dialog's choice proposes as description: the file's name up to its first
// ".".
QString proposedDescription(const QString& fileName);

// How a shortcut's target is opened on this desktop: a web address or a document by the
// desktop's default handler, a program as a process of its own, a desktop entry by the
// desktop's launcher. Programs and launchers are started with an argument list, never
// through a shell.
struct ShortcutLaunch {
    enum class Kind { None, Url, Document, Program, DesktopEntry };
    Kind kind = Kind::None; // None: nothing on this PC can open the target
    QUrl url;               // Url, Document
    QString program;        // Program, DesktopEntry
    QStringList arguments;
};

// Finds a program on the PATH (empty when there is none); tests pass their own.
using ProgramFinder = std::function<QString(const QString& name)>;
ShortcutLaunch shortcutLaunch(const QString& target, const ProgramFinder& findProgram);
ShortcutLaunch shortcutLaunch(const QString& target); // searches the PATH

} // namespace lanora::desk
