/*
 * Applies the `NAME=VALUE` strings in order through the settings store and stops at the first one
 * that is malformed or refused, returning its reason. Assignments before it stay applied. An
 * accepted `Language` assignment also switches the localisation at once.
 */
#include "desk/setting_assignments.h"

#include "lang/localisation.h"
#include "settings/settings_store.h"

namespace lanora::desk {

std::optional<QString> applySettingAssignments(const QStringList& assignments,
                                               settings::SettingsStore& settings,
                                               lang::Localisation& localisation) {
    for (const QString& assignment : assignments) {
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        // An `eq` of -1 means there is no "=", and 0 means the name is empty (as in "=x"); both
        // are refused. "A=" passes with an empty value.
        if (eq <= 0)
            return QStringLiteral("--set expects NAME=VALUE, got \"%1\"").arg(assignment);
        const QString name = assignment.left(eq), value = assignment.mid(eq + 1);
        QString why;
        if (!settings.setByName(name, value, &why))
            return QStringLiteral("--set %1: %2").arg(name, why);
        // The name matches without regard to case, so "language=X" also selects the language.
        if (name.compare(QLatin1String("Language"), Qt::CaseInsensitive) == 0 &&
            !localisation.selectLanguage(value))
            return QStringLiteral("--set Language: no usable language file \"%1\"").arg(value);
    }
    return std::nullopt;
}

} // namespace lanora::desk
