/*
 * Validation for settings values. Each refuse function returns a Refusal, which is a message
 * pattern with its arguments, or nothing when the value is acceptable. ruleOf() copies a setting's
 * kind, limits and flags from the server or view table. checkSetting() reads a row's field from a
 * settings value and passes it to the check for its kind.
 */
#include "settings/setting_rules.h"

#include "net/adapters.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

namespace lanora::settings {

QString Refusal::text(QString (*translate)(const QString&)) const {
    // The translation is done before the arguments go in, so numbers are never translated; each
    // arg() fills the lowest remaining placeholder.
    QString t = translate ? translate(pattern) : pattern;
    for (const QString& a : args)
        t = t.arg(a);
    return t;
}

QString numberText(double value) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // This gives the shortest text that reads back as the same double, in the system locale and
    // without group separators: 1234.5 shows as "1234.5" or "1234,5".
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<Refusal> refuseWhole(qint64 value, bool parsed, qint64 min, qint64 max,
                                   qint64 scale) {
    // The limits are divided by scale with integer division, so 0 to 86400000 with scale 60000 is
    // checked and shown as 0 to 1440.
    if (parsed && value >= min / scale && value <= max / scale)
        return std::nullopt;
    return Refusal{QStringLiteral("Enter a whole number from %1 to %2."),
                   {QString::number(min / scale), QString::number(max / scale)}};
}

std::optional<Refusal> refuseNumber(double value, bool parsed, double min, double max) {
    if (!parsed)
        return Refusal{QStringLiteral("Enter a number."), {}};
    if (value < min)
        return value < 0 && min == 0
                   ? Refusal{QStringLiteral("Must not be negative."), {}}
                   : Refusal{QStringLiteral("Must be at least %1."), {numberText(min)}};
    if (value > max)
        return Refusal{QStringLiteral("Must be at most %1."), {numberText(max)}};
    return std::nullopt;
}

std::optional<Refusal> refuseText(const QString& text, int maxLength, bool address,
                                  bool connection) {
    if (maxLength >= 0 && text.size() > maxLength)
        return Refusal{QStringLiteral("At most %1 characters."), {QString::number(maxLength)}};
    if (address && !net::IsIp(text))
        return Refusal{QStringLiteral("Enter an address such as 230.4.4.46."), {}};
    // A password stored here would show in the registry, in the settings and in logs.
    static const QRegularExpression passwordKeyword(QStringLiteral("(^|[\\s?&])password\\s*="),
                                                    QRegularExpression::CaseInsensitiveOption);
    if (connection && (!QUrl(text).password().isEmpty() || passwordKeyword.match(text).hasMatch()))
        return Refusal{QStringLiteral("Put the database password in the password file, not in "
                                      "the connection string."),
                       {}};
    return std::nullopt;
}

std::optional<Refusal> refuseKeyChange(int listedPcs) {
    // With no PCs listed, no PC can be cut off, so the key may change freely.
    if (listedPcs <= 0)
        return std::nullopt;
    return Refusal{QStringLiteral("The key cannot change here while PCs are listed (%1): they "
                                  "know only the current key and would all be cut off. Change "
                                  "it with \"Control\" → \"Change Server/Client Password\" "
                                  "(or lanora-ctl clientadmin --key), which gives the PCs the "
                                  "new key before the server takes it."),
                   {QString::number(listedPcs)}};
}

namespace {

template <class S> SettingRule ruleOfRow(const Setting<S>& s) {
    return {s.kind, s.min, s.max, s.maxLength, bool(s.flags & Address), bool(s.flags & Connection)};
}

} // namespace

std::optional<SettingRule> ruleOf(const QString& name) {
    // The server table is searched first, so a name in both tables gets the server row.
    if (const auto* s = findSetting(serverTable(), name))
        return ruleOfRow(*s);
    if (const auto* s = findSetting(viewTable(), name))
        return ruleOfRow(*s);
    return std::nullopt;
}

template <class S> std::optional<Refusal> checkSetting(const Setting<S>& s, const S& values) {
    // The const_cast only lets the row's accessor hand out a pointer; this function only reads
    // through it.
    const FieldRef field = s.field(const_cast<S&>(values));
    switch (s.kind) {
    case Kind::Integer:
        // The field already holds a number, so parsed is true and only the range is checked.
        return refuseWhole(*std::get<qint32*>(field), true, s.min, s.max);
    case Kind::Money:
    case Kind::Real:
        return refuseNumber(*std::get<double*>(field), true, double(s.min), double(s.max));
    case Kind::Text:
        return refuseText(*std::get<QString*>(field), s.maxLength, s.flags & Address,
                          s.flags & Connection);
    case Kind::Boolean:
    case Kind::TimeOfDay:
    case Kind::Colour4:
    case Kind::Record:
        break;
    }
    return std::nullopt;
}

// These explicit instantiations let other files call the template for both settings types.
template std::optional<Refusal> checkSetting(const Setting<ServerSettings>&, const ServerSettings&);
template std::optional<Refusal> checkSetting(const Setting<ViewSettings>&, const ViewSettings&);

} // namespace lanora::settings
