#include "sessions/discounts.h"

#include "platform/datetime.h"
#include "platform/ini_file.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace lanora::sessions {

namespace {

// The separator the locale puts between hours and minutes: the first character after the
// hour field of its short time format.
QChar timeSeparatorOf(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format.at(i).toLower() != QLatin1Char('h'))
        ++i;
    while (i < format.size() && format.at(i).toLower() == QLatin1Char('h'))
        ++i;
    if (i < format.size() && !format.at(i).isLetter())
        return format.at(i);
    return QLatin1Char(':');
}

int percentOf(const platform::IniFile& ini, const QString& section, const QString& key) {
    const qint64 value = ini.readInteger(section, key, 0);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return int(value);
}

} // namespace

int hourOfDay(platform::TDateTime at) {
    // Days before 1899-12-30 keep their time of day positive.
    const double fraction = std::abs(at - std::trunc(at));
    const qint64 ms = std::llround(fraction * platform::SecsPerDay * 1000.0);
    return int(ms / 3'600'000) % 24;
}

int dayOfWeek(platform::TDateTime at) {
    return QDate(1899, 12, 30).addDays(qint64(std::trunc(at))).dayOfWeek();
}

DiscountTables::DiscountTables(QString iniPath, QLocale locale)
    : path_(std::move(iniPath)), locale_(std::move(locale)),
      timeSeparator_(timeSeparatorOf(locale_)) {
    reload();
}

QString DiscountTables::hourKey(int hour) const {
    return QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) + timeSeparator_ +
           QStringLiteral("00");
}

void DiscountTables::reload() {
    const platform::IniFile ini(path_);
    for (int h = 0; h < 24; ++h)
        byHour_[size_t(h)] = percentOf(ini, ByTimeSection, hourKey(h));
    for (int d = 1; d <= 7; ++d)
        byDay_[size_t(d - 1)] = percentOf(ini, ByDaySection, dayKey(d));
}

bool DiscountTables::WriteDiscount(const QString& key, int percent, bool byTime) {
    const QString name = key.trimmed();
    if (name.isEmpty())
        return false;
    // Fresh from disk, so that what others wrote to the file since is kept.
    platform::IniFile ini(path_);
    ini.writeInteger(byTime ? ByTimeSection : ByDaySection, name, percent);
    const bool saved = ini.save();
    reload();
    return saved;
}

} // namespace lanora::sessions
