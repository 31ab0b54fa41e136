#pragma once

#include <QString>
#include <QStringList>

namespace lanora::settings {

// Starting the server with the desktop session: an XDG autostart entry
// "lanora-server.desktop" in the autostart folder.
class Autostart {
public:
    // $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
    static QString defaultFolder();

    // command: the executable and its arguments, each quoted as the entry needs.
    Autostart(QString folder, QString executable, QStringList arguments);

    QString entryPath() const;
    bool exists() const;
    // Writes (when on) or removes (when off) the entry; false when that failed.
    bool apply(bool on) const;
    // The entry's text.
    QString entry() const;

private:
    QString folder_;
    QString executable_;
    QStringList arguments_;
};

} // namespace lanora::settings
