#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace lanora::settings {

// A kind of standalone timer the front desk can start: a name with an hourly price and a
// minimum cost. Kept in section "Timers" of "Data/Data.ini" as "price:minimum", or the price
// alone, both in the locale's number format.
struct TimerDefinition {
    static constexpr int NameLength = 50;
    static inline const QString Section = QStringLiteral("Timers");

    QString Name;
    double Price = 0;
    double Minimum = 0;

    friend bool operator==(const TimerDefinition&, const TimerDefinition&) = default;
};

// In file order; a price or minimum that is not a number reads as 0, a value without ":" has
// minimum 0.
QList<TimerDefinition> readTimerDefinitions(const QString& dataIniPath,
                                            const QLocale& locale = QLocale::system());
// Replaces the section with these definitions, keeping the file's other sections. The minimum
// is written only beside a positive price. Empty and repeated names are skipped.
bool writeTimerDefinitions(const QString& dataIniPath, const QList<TimerDefinition>& timers,
                           QLocale locale = QLocale::system());

} // namespace lanora::settings
