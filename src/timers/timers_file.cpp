/*
 * Reads and writes the timers INI file through platform::IniFile. Each timer is a section named by
 * its decimal identity, and its dates go through ISO-8601 text. A write first erases every
 * existing section, so the file then holds exactly the given timers.
 */
#include "timers/timers_file.h"

#include "platform/datetime.h"
#include "platform/ini_file.h"

namespace lanora::timers {

namespace {

QString key(const char* name) {
    return QLatin1String(name);
}

QString isoText(platform::TDateTime value) {
    // A zero date-time, such as an open-ended timer's end, is written as empty text, which
    // isoValue reads back as 0.
    if (value == 0)
        return {};
    const QDateTime local = platform::toQDateTime(value);
    // Restating the local time with its own UTC offset makes the text carry that offset, so the
    // same instant is read back in another zone.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

platform::TDateTime isoValue(const QString& text) {
    const QDateTime at = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // Empty or unparsable text gives 0 rather than an error, so a damaged date reads like a
    // missing one.
    return at.isValid() ? platform::toTDateTime(at.toLocalTime()) : 0;
}

} // namespace

QList<TOrvelTimer> readTimersFile(const QString& path) {
    const platform::IniFile ini(path);
    QList<TOrvelTimer> timers;
    for (const QString& section : ini.sections()) {
        TOrvelTimer t;
        t.ID = ini.readInteger(section, key("ID"), section.toLongLong());
        t.TimerName = ini.readString(section, key("Name"));
        t.StartTime = isoValue(ini.readString(section, key("Start")));
        t.EndTime = isoValue(ini.readString(section, key("EndTime")));
        t.Prepaid = ini.readBool(section, key("Prepaid"));
        t.HourPrice = ini.readFloat(section, key("Price"));
        t.Minimum = ini.readFloat(section, key("Minimum"));
        timers.append(t);
    }
    return timers;
}

bool writeTimersFile(const QString& path, const QList<const TOrvelTimer*>& timers) {
    platform::IniFile ini(path);
    // Erasing first drops the sections of timers that have ended; otherwise they would be restored
    // at the next start.
    for (const QString& section : ini.sections())
        ini.eraseSection(section);
    for (const TOrvelTimer* t : timers) {
        const QString section = t->Section();
        ini.writeInteger(section, key("ID"), t->ID);
        ini.writeString(section, key("Name"), t->TimerName);
        ini.writeString(section, key("Start"), isoText(t->StartTime));
        ini.writeString(section, key("EndTime"), isoText(t->EndTime));
        ini.writeBool(section, key("Prepaid"), t->Prepaid);
        ini.writeFloat(section, key("Price"), t->HourPrice);
        ini.writeFloat(section, key("Minimum"), t->Minimum);
    }
    return ini.save();
}

} // namespace lanora::timers
