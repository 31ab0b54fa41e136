/*
 * Keeps the marks as boolean keys in an INI file that is reopened on every call, so each method
 * sees what other writers saved. set, remove and take save at once and throw when saving fails.
 */
#include "sessions/change_marks.h"

#include "platform/ini_file.h"

#include <stdexcept>

namespace lanora::sessions {

namespace {

void save(const platform::IniFile& ini) {
    if (!ini.save())
        throw std::runtime_error("cannot write " + ini.path().toStdString());
}

} // namespace

bool ChangeMarks::has(const QString& section, const QString& host) const {
    return platform::IniFile(path_).readBool(section, host, false);
}

void ChangeMarks::set(const QString& section, const QString& host) {
    platform::IniFile ini(path_);
    ini.writeBool(section, host, true);
    save(ini);
}

void ChangeMarks::remove(const QString& section, const QString& host) {
    platform::IniFile ini(path_);
    // With no key there is nothing to delete, so the file is not rewritten.
    if (!ini.hasKey(section, host))
        return;
    ini.deleteKey(section, host);
    save(ini);
}

bool ChangeMarks::take(const QString& section, const QString& host) {
    platform::IniFile ini(path_);
    const bool marked = ini.readBool(section, host, false);
    // The key is deleted even when its value reads false, so take also clears an entry holding
    // false.
    if (ini.hasKey(section, host)) {
        ini.deleteKey(section, host);
        save(ini);
    }
    return marked;
}

} // namespace lanora::sessions
