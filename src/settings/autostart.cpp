#include "settings/autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace lanora::settings {

namespace {

// One argument of an Exec line: always quoted, with the characters the desktop entry format
// reserves inside quotes escaped, and "%" doubled so it is not taken for a field code.
QString execArgument(const QString& arg) {
    QString out;
    for (QChar c : arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += QLatin1Char('\\');
        if (c == u'%')
            out += QLatin1Char('%');
        out += c;
    }
    // The value itself is a string of the entry file, where a backslash is escaped again.
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

QString Autostart::defaultFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

Autostart::Autostart(QString folder, QString executable, QStringList arguments)
    : folder_(std::move(folder)), executable_(std::move(executable)),
      arguments_(std::move(arguments)) {}

QString Autostart::entryPath() const {
    return folder_ + QStringLiteral("/lanora-server.desktop");
}

bool Autostart::exists() const {
    return QFile::exists(entryPath());
}

QString Autostart::entry() const {
    QString exec = execArgument(executable_);
    for (const QString& a : arguments_)
        exec += QLatin1Char(' ') + execArgument(a);
    exec.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Lanora Server\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}

bool Autostart::apply(bool on) const {
    if (!on)
        return !exists() || QFile::remove(entryPath());
    if (!QDir().mkpath(folder_))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entry().toUtf8());
    return file.commit();
}

} // namespace lanora::settings
