#include "sessions/custom_pricing_file.h"

#include "platform/ini_file.h"

namespace lanora::sessions {

bool SaveCustomPricing(const QString& dataIniPath, const QList<CustomTariff>& tariffs,
                       QLocale locale) {
    // Group separators would make "1,500" mean something else to a reader of another locale
    // setting; the reader accepts the plain form.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    platform::IniFile ini(dataIniPath);
    ini.eraseSection(Tariffs::CustomSection);
    for (const CustomTariff& t : tariffs) {
        const QString name = t.Name.trimmed().left(CustomTariff::NameLength);
        if (name.isEmpty() || ini.hasKey(Tariffs::CustomSection, name))
            continue;
        ini.writeString(Tariffs::CustomSection, name,
                        locale.toString(t.Price, 'g', QLocale::FloatingPointShortest));
    }
    return ini.save();
}

} // namespace lanora::sessions
