#pragma once

#include "settings/setting_table.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lanora::settings {

// Why a value is refused, in the operator's words: a pattern with %1, %2 and the values that
// fill them. The window translates the pattern before filling it.
struct Refusal {
    QString pattern;
    QStringList args;
    QString text(QString (*translate)(const QString&) = nullptr) const;
};

// The rules every path that changes a setting applies: the options dialog, the command line
// and the control channel. parsed is false when the text was no number at all.
std::optional<Refusal> refuseWhole(qint64 value, bool parsed, qint64 min, qint64 max,
                                   qint64 scale = 1);
std::optional<Refusal> refuseNumber(double value, bool parsed, double min, double max);
std::optional<Refusal> refuseText(const QString& text, int maxLength, bool address,
                                  bool connection = false);

// The key the PCs and the server share cannot change by value while PCs are listed: each of
// them knows only the current key and would be cut off, its session no longer counted. The
// refusal names the command that tells the PCs first. Nothing when no PC is listed.
std::optional<Refusal> refuseKeyChange(int listedPcs);

// The limits of a setting of either table, found by its name.
struct SettingRule {
    Kind kind;
    qint64 min;
    qint64 max;
    int maxLength;
    bool address;
    bool connection;
};
std::optional<SettingRule> ruleOf(const QString& name);

// The refusal of a parsed value of the setting, if any.
template <class S> std::optional<Refusal> checkSetting(const Setting<S>& s, const S& values);

// A decimal number as an edit box shows it: the system's format without group separators.
QString numberText(double value);

} // namespace lanora::settings
