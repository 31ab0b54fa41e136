#include "desk/shortcuts.h"

#include "lang/translation_table.h"
#include "platform/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace lanora::desk {

using lang::tx;

namespace {

const QString FileSection = QStringLiteral("Shortcuts");
const QString WebSection = QStringLiteral("www");

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A description becomes a key of the INI file: an "=" would split it, a leading "[" or ";"
// would turn its line into a section or a comment, a line break would start a line of its
// own, and the file keeps no key that is blank.
bool storableKey(const QString& description) {
    return !description.isEmpty() && !description.contains(QLatin1Char('=')) &&
           !description.startsWith(QLatin1Char('[')) && !description.startsWith(QLatin1Char(';')) &&
           !hasLineBreak(description);
}

void save(const platform::IniFile& ini) {
    if (!ini.save())
        throw ShortcutError(tx("The shortcuts could not be written to %1.").arg(ini.path()));
}

// An executable file that the system can start by itself; anything else marked executable
// (a document on a disk that marks every file so) is opened as a document.
bool startsAsProgram(const QFileInfo& file) {
    if (!file.isFile() || !file.isExecutable())
        return false;
    QFile f(file.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    return head == QByteArrayLiteral("\x7f"
                                     "ELF") ||
           head.startsWith("#!");
}

} // namespace

QList<ShortcutRow> Shortcuts::LoadShortcuts() const {
    platform::IniFile ini(path_);
    QList<ShortcutRow> rows;
    bool dropped = false;
    const QStringList files = ini.keys(FileSection);
    for (auto key = files.crbegin(); key != files.crend(); ++key) {
        const QString path = ini.readString(FileSection, *key);
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            ini.deleteKey(FileSection, *key);
            dropped = true;
            continue;
        }
        rows.append({*key, path, {}});
    }
    for (const QString& key : ini.keys(WebSection)) {
        const QString address = ini.readString(WebSection, key);
        rows.append({address, address, key});
    }
    // A file that cannot be written keeps its dead rows until the next load; the list is
    // right either way.
    if (dropped)
        ini.save();
    return rows;
}

void Shortcuts::AddShortcut(const QString& Description, const QString& Path) const {
    platform::IniFile ini(path_);
    // The file keeps keys and values without their outer blanks.
    const QString description = Description.trimmed();
    if (!Path.isEmpty() && QFileInfo(Path).isFile()) {
        if (!storableKey(description))
            throw ShortcutError(tx("A shortcut description must not be empty, contain \"=\" or "
                                   "a line break, or start with \"[\" or \";\"."));
        if (hasLineBreak(Path))
            throw ShortcutError(tx("A file whose name holds a line break cannot be a shortcut."));
        // Keys match without regard to letter case: "Notepad" would overwrite "notepad".
        if (ini.hasKey(FileSection, description))
            throw ShortcutError(tx("This shortcut name already exists"));
        ini.writeString(FileSection, description, Path);
        save(ini);
        return;
    }
    if (hasLineBreak(description))
        throw ShortcutError(tx("A web address must not contain a line break."));
    int serial = 1;
    while (ini.hasKey(WebSection, QString::number(serial)))
        ++serial;
    const QString address = description.contains(QLatin1String("://"))
                                ? description
                                : QStringLiteral("http://") + description;
    ini.writeString(WebSection, QString::number(serial), address);
    save(ini);
}

void Shortcuts::RemoveShortcut(const ShortcutRow& row) const {
    platform::IniFile ini(path_);
    if (row.isWeb())
        ini.deleteKey(WebSection, row.wwwKey);
    else
        ini.deleteKey(FileSection, row.caption);
    save(ini);
}

QString proposedDescription(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    return name.left(name.indexOf(QLatin1Char('.')));
}

ShortcutLaunch shortcutLaunch(const QString& target, const ProgramFinder& findProgram) {
    using Kind = ShortcutLaunch::Kind;
    ShortcutLaunch launch;
    const QString text = target.trimmed();
    if (text.isEmpty())
        return launch;
    const QFileInfo file(text);
    if (file.isAbsolute() && file.exists()) {
        const QString path = file.absoluteFilePath();
        if (file.isFile() &&
            file.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
            // A desktop entry says itself what it starts; its launcher reads it. gtk-launch
            // knows entries by their id only, the file's name without ".desktop".
            if (const QString gio = findProgram(QStringLiteral("gio")); !gio.isEmpty()) {
                launch.program = gio;
                launch.arguments = {QStringLiteral("launch"), path};
            } else if (const QString gtk = findProgram(QStringLiteral("gtk-launch"));
                       !gtk.isEmpty()) {
                launch.program = gtk;
                launch.arguments = {file.completeBaseName()};
            } else {
                return launch;
            }
            launch.kind = Kind::DesktopEntry;
        } else if (startsAsProgram(file)) {
            launch.kind = Kind::Program;
            launch.program = path;
        } else {
            launch.kind = Kind::Document;
            launch.url = QUrl::fromLocalFile(path);
        }
        return launch;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (url.isLocalFile())
        return shortcutLaunch(url.toLocalFile(), findProgram);
    // One letter before ":" is a Windows drive of an old file, not a scheme.
    if (url.isValid() && url.scheme().size() > 1) {
        launch.kind = Kind::Url;
        launch.url = url;
    }
    return launch;
}

ShortcutLaunch shortcutLaunch(const QString& target) {
    return shortcutLaunch(target,
                          [](const QString& name) { return QStandardPaths::findExecutable(name); });
}

} // namespace lanora::desk
