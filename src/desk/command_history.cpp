/*
 * Keeps the operator's earlier inputs as text files under the server's home folder, one entry per
 * line. There are case-insensitive sorted lists of programs, parameters and batch names, and an
 * unsorted list of web addresses kept in the order they were added. Each batch's body is stored as
 * its own file in the bats folder. Every public call reads its file afresh and writes it back
 * whole, so no list is held in memory between calls. A missing or unreadable list file reads as an
 * empty list.
 */
#include "desk/command_history.h"

#include "platform/ansi.h"
#include "settings/data_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lanora::desk {

namespace files = platform::files;

const QString CommandHistory::BadBatName =
    QStringLiteral("A BAT name is a file name in the \"bats\" folder: it may hold no \"/\", "
                   "\"\\\" or \"..\".");

QStringList CommandHistory::read(const QString& file) const {
    // A file that cannot be read gives an empty list, so a history that was never written, or was
    // cleared, needs no special case.
    return settings::readLines(home_.file(file)).value_or(QStringList{});
}

// Sorted, as the lists are shown.
void CommandHistory::add(const QString& file, const QString& entry) const {
    // The file is read fresh on each call, so a line added by another writer since the last read
    // is kept when the list is written back.
    QStringList list = read(file);
    list.sort(Qt::CaseInsensitive);
    // An entry already present under any casing is not added again: with "Notepad.exe" listed,
    // "notepad.exe" leaves the file untouched.
    if (entry.isEmpty() || list.contains(entry, Qt::CaseInsensitive))
        return;
    list.append(entry);
    // Sorting again after the append writes the file in display order, so the lists stay sorted on
    // disk.
    list.sort(Qt::CaseInsensitive);
    settings::writeLines(home_.file(file), list);
}

QStringList CommandHistory::commands() const {
    QStringList list = read(files::CommandsTxt);
    // Sorted again on reading, so a file edited by hand still shows in order.
    list.sort(Qt::CaseInsensitive);
    return list;
}

QStringList CommandHistory::params() const {
    QStringList list = read(files::ParamsTxt);
    list.sort(Qt::CaseInsensitive);
    return list;
}

void CommandHistory::rememberCommand(const QString& command, const QString& param) const {
    add(files::CommandsTxt, command);
    add(files::ParamsTxt, param);
}

QString CommandHistory::batPath(const QString& name) const {
    // No check happens here; each public caller first runs the name through batName, which keeps
    // it inside the folder.
    return home_.file(files::BatsFolder) + QLatin1Char('/') + name;
}

QStringList CommandHistory::batNames() const {
    QStringList names;
    for (const QString& name : read(files::BatsTxt))
        if (batName(name, {}).name == name && QFileInfo(batPath(name)).isFile())
            names.append(name);
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString CommandHistory::batText(const QString& name) const {
    // An unusable name yields an empty text rather than a read outside the bats folder.
    if (batName(name, {}).name != name)
        return {};
    return settings::readLines(batPath(name)).value_or(QStringList{}).join(QLatin1Char('\n'));
}

CommandHistory::BatName CommandHistory::batName(const QString& typed, const QStringList& taken) {
    if (typed.isEmpty()) {
        // The loop always ends, because `taken` is finite. With taken holding "1.bat" and "2.BAT"
        // it returns "3.bat", since matching ignores case.
        for (int n = 1;; ++n) {
            const QString name = QStringLiteral("%1.bat").arg(n);
            if (!taken.contains(name, Qt::CaseInsensitive))
                return {name, {}};
        }
    }
    // ".." is refused wherever it stands, so "a..b" is refused as well.
    if (typed.contains(QLatin1Char('/')) || typed.contains(QLatin1Char('\\')) ||
        typed.contains(QLatin1String("..")))
        return {{}, BadBatName};
    // The extension is what follows the last dot, compared exactly.
    const qsizetype dot = typed.lastIndexOf(QLatin1Char('.'));
    const bool bat = dot >= 0 && typed.mid(dot) == QLatin1String(".bat");
    // "run" becomes "run.bat" and "run.bat" stays as it is. "run.BAT" becomes "run.BAT.bat",
    // because the comparison is exact.
    return {bat ? typed : typed + QLatin1String(".bat"), {}};
}

QString CommandHistory::saveBat(const QString& name, const QString& text) const {
    if (batName(name, {}).name != name)
        return {};
    // The name is listed before the write. If the write then fails, the name stays in the list,
    // and batNames skips it until a file exists.
    add(files::BatsTxt, name);
    QString lines = text;
    lines.remove(QLatin1Char('\r'));
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    // Line ends are first reduced to LF, then one trailing LF is dropped, and only then is every
    // LF turned into CR LF. "a\r\nb\n" becomes "a\nb", then "a\r\nb", and is written as
    // "a\r\nb\r\n", ending in exactly one line end.
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QString path = batPath(name);
    QDir().mkpath(home_.file(files::BatsFolder));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any earlier version of the batch whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(platform::toAnsi(lines + QLatin1String("\r\n")));
    return file.commit() ? path : QString();
}

void CommandHistory::deleteBat(const QString& name) const {
    if (batName(name, {}).name == name)
        QFile::remove(batPath(name));
}

QStringList CommandHistory::urls() const {
    return read(files::UrlList);
}

QString CommandHistory::rememberUrl(const QString& typed) const {
    QString url = typed.trimmed();
    if (!url.contains(QLatin1String("://")))
        url.prepend(QLatin1String("http://"));
    QStringList list = urls();
    // A case-insensitive duplicate is not appended again, but the returned address is still the
    // one just typed.
    if (!list.contains(url, Qt::CaseInsensitive)) {
        list.append(url);
        settings::writeLines(home_.file(files::UrlList), list);
    }
    return url;
}

void CommandHistory::clearUrls() const {
    // Deleting the file is enough to empty the list, because read() turns a missing file into an
    // empty list.
    QFile::remove(home_.file(files::UrlList));
}

} // namespace lanora::desk
