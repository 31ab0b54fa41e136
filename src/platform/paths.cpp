/*
 * Works out where the program's home folder lives and builds absolute paths below it. resolve
 * picks a root from the command line, the environment or the XDG data folder. HomeFolder stores
 * that root as an absolute path, and file() joins a normalised relative name onto it.
 * ensurePrivateFolder creates a folder and restricts it to its owner, and ensureExists applies it
 * to the root.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace lanora::platform {

QString HomeFolder::resolve(const QString& commandLineHome) {
    if (!commandLineHome.isEmpty())
        return QDir(commandLineHome).absolutePath();
    const QString env = qEnvironmentVariable("LANORA_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty())
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return xdg + QStringLiteral("/lanora");
}

HomeFolder::HomeFolder(QString root) : root_(QDir(root).absolutePath()) {}

bool HomeFolder::ensureExists() const {
    return ensurePrivateFolder(root_);
}

QString HomeFolder::file(const QString& relative) const {
    return root_ + QLatin1Char('/') + normaliseRelativeName(relative);
}

QString normaliseRelativeName(const QString& relative) {
    QString name = relative;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Strips leading slashes so that a name such as "\\Data\\x.ini" stays below the root and does
    // not produce a doubled separator.
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    static const QStringList folders = {QStringLiteral("Data"),     QStringLiteral("Db"),
                                        QStringLiteral("Language"), QStringLiteral("bats"),
                                        QStringLiteral("backupdb"), QStringLiteral("plugin")};
    const int slash = name.indexOf(QLatin1Char('/'));
    // Only the first path component is matched against the known folders. For example,
    // "DATA/dbup.ini" becomes "Data/dbup.ini", while deeper components and file names keep their
    // case.
    if (slash > 0) {
        const QString first = name.left(slash);
        for (const QString& folder : folders) {
            if (first.compare(folder, Qt::CaseInsensitive) == 0) {
                name.replace(0, slash, folder);
                break;
            }
        }
    }
    return name;
}

bool ensurePrivateFolder(const QString& path) {
    QDir dir(path);
    if (!dir.exists() && !QDir().mkpath(path))
        return false;
    // Permissions are set even when the folder already existed; false also when they cannot be
    // set.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString programTempFolder() {
    return QDir::tempPath() + QStringLiteral("/Lanora");
}

} // namespace lanora::platform
