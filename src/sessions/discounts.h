#pragma once

#include "platform/clock.h"

#include <QLocale>
#include <QString>

#include <array>

namespace lanora::sessions {

// Hour of the day (0..23) and weekday (Qt's numbering, 1 = Monday .. 7 = Sunday) of a
// date-time value.
int hourOfDay(platform::TDateTime at);
int dayOfWeek(platform::TDateTime at);

// The weekday and hour-of-day discount tables of "Data/Data.ini": whole percentages, keyed
// by the locale's full weekday name in "PricingByDay" and by "hh" + time separator + "00" in
// "PricingByTime". Anything missing or not a whole number reads as 0.
//
// The server prices every running session after every datagram, so the tables are read
// once into memory. A change made through WriteDiscount is in effect at once; whoever else
// writes the file (the options dialog, a hand edit) calls reload().
class DiscountTables {
public:
    static inline const QString ByDaySection = QStringLiteral("PricingByDay");
    static inline const QString ByTimeSection = QStringLiteral("PricingByTime");

    explicit DiscountTables(QString iniPath, QLocale locale = QLocale::system());

    int DayDiscount(platform::TDateTime today) const { return byDay_[dayOfWeek(today) - 1]; }
    int HourDiscount(platform::TDateTime at) const { return byHour_[hourOfDay(at)]; }

    // Stores the percentage under the trimmed key; an empty key writes nothing. False when
    // nothing was written or the file could not be saved (the tables then keep what the
    // file holds).
    bool WriteDiscount(const QString& key, int percent, bool byTime);

    void reload();

    // The keys the tables are read under.
    QString hourKey(int hour) const;
    QString dayKey(int dayOfWeek) const {
        return locale_.standaloneDayName(dayOfWeek, QLocale::LongFormat);
    }

private:
    QString path_;
    QLocale locale_;
    QChar timeSeparator_;
    std::array<int, 24> byHour_{};
    std::array<int, 7> byDay_{};
};

} // namespace lanora::sessions
