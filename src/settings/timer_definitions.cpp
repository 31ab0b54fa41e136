/*
 * Reads and writes timer definitions kept as one section of an ini file, one key per timer name,
 * with the value "price:minimum" in the given locale's number format.
 */
#include "settings/timer_definitions.h"

#include "platform/ini_file.h"

#include <cmath>

namespace lanora::settings {

namespace {

double number(const QLocale& locale, const QString& text) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    // Unreadable or infinite text counts as 0.
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

QList<TimerDefinition> readTimerDefinitions(const QString& dataIniPath, const QLocale& locale) {
    const platform::IniFile ini(dataIniPath);
    QList<TimerDefinition> timers;
    for (const QString& name : ini.keys(TimerDefinition::Section)) {
        const QString value = ini.readString(TimerDefinition::Section, name);
        // Without a colon the whole value is the price and the minimum is 0; in German number
        // format "2,50:15" gives price 2.5 and minimum 15.
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        TimerDefinition t;
        t.Name = name.left(TimerDefinition::NameLength);
        t.Price = number(locale, colon < 0 ? value : value.left(colon));
        t.Minimum = colon < 0 ? 0.0 : number(locale, value.mid(colon + 1));
        timers.append(t);
    }
    return timers;
}

bool writeTimerDefinitions(const QString& dataIniPath, const QList<TimerDefinition>& timers,
                           QLocale locale) {
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    auto text = [&](double v) { return locale.toString(v, 'g', QLocale::FloatingPointShortest); };
    platform::IniFile ini(dataIniPath);
    // Erased first, so timers left out of the list disappear from the file.
    ini.eraseSection(TimerDefinition::Section);
    for (const TimerDefinition& t : timers) {
        const QString name = t.Name.trimmed().left(TimerDefinition::NameLength);
        // Names are trimmed and cut; an empty name or one already written is skipped, so the first
        // of equal names wins.
        if (name.isEmpty() || ini.hasKey(TimerDefinition::Section, name))
            continue;
        // A price above 0 stores the minimum after a colon; otherwise only the price is kept.
        const QString value =
            t.Price > 0 ? text(t.Price) + QLatin1Char(':') + text(t.Minimum) : text(t.Price);
        ini.writeString(TimerDefinition::Section, name, value);
    }
    return ini.save();
}

} // namespace lanora::settings
