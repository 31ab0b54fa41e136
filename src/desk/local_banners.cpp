/*
 * Keeps the operator's banner list in the local-machine registry: one sub-key per banner, holding
 * ID, Path, Period, Sum and a DWORD Total. Every lookup goes through listedName, which matches a
 * requested name against the existing sub-keys without regard to case and returns their own
 * spelling. add and edit first pass refusal. Their writes of several values go through a
 * Registry::Batch that is committed only after every write succeeded.
 */
#include "desk/local_banners.h"

#include "platform/ansi.h"

namespace lanora::desk {

using platform::RegRoot;

namespace {

constexpr auto Root = RegRoot::LocalMachine;
constexpr qsizetype MaxPathBytes = 255;

QString keyOf(const QString& name) {
    return BannersKey + QLatin1Char('\\') + name;
}

} // namespace

// Names are looked up among the listed sub-keys only: a name with backslashes would otherwise
// reach a key below a banner's, or the banners key itself.
std::optional<QString> LocalBanners::listedName(const QString& name) const {
    if (name.isEmpty())
        return std::nullopt;
    for (const QString& listed : registry_.subKeys(Root, BannersKey))
        if (listed.compare(name, Qt::CaseInsensitive) == 0)
            return listed;
    return std::nullopt;
}

QString LocalBanner::file() const {
    // Example: path "C:/ads/" with name "a.jpg" gives "C:/ads/a.jpg", and so does path "C:/ads";
    // an empty path gives the bare name.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path + name;
    return path + QLatin1Char('/') + name;
}

QList<LocalBanner> LocalBanners::list() const {
    QList<LocalBanner> banners;
    for (const QString& name : registry_.subKeys(Root, BannersKey)) {
        // A sub-key that disappears between the listing and the lookup is left out.
        if (auto banner = find(name))
            banners.append(*banner);
    }
    return banners;
}

int LocalBanners::count() const {
    return int(registry_.subKeys(Root, BannersKey).size());
}

std::optional<LocalBanner> LocalBanners::find(const QString& name) const {
    const auto listed = listedName(name);
    if (!listed)
        return std::nullopt;
    const QString key = keyOf(*listed);
    // A value stored with another type reads as absent: the list still shows the banner.
    const auto text = [&](const char* value) {
        try {
            // A missing value reads as an empty string.
            return registry_.readString(Root, key, QLatin1String(value)).value_or(QString());
        } catch (const platform::RegistryTypeError&) {
            return QString();
        }
    };
    LocalBanner banner;
    banner.name = *listed; // the sub-key's own spelling, not the one asked for
    banner.path = text("Path");
    banner.period = text("Period");
    banner.sum = text("Sum");
    try {
        // A missing Total reads as 0, as does one stored with another type.
        banner.total = registry_.readDWord(Root, key, QStringLiteral("Total")).value_or(0);
    } catch (const platform::RegistryTypeError&) {
        banner.total = 0;
    }
    return banner;
}

std::optional<QString> LocalBanners::refusal(const LocalBanner& banner) {
    const QString& name = banner.name;
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("A banner needs a file name.");
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return QStringLiteral("A banner's name is a file name without a folder or backslash.");
    const QString file = banner.file();
    const QByteArray bytes = platform::toAnsi(file);
    // A character outside the PCs' code page does not survive the round trip, and the mismatch
    // refuses the path.
    if (platform::fromAnsi(bytes) != file)
        return QStringLiteral("The PCs cannot spell the path %1.").arg(file);
    // The limit counts encoded bytes, not characters.
    if (bytes.size() > MaxPathBytes)
        return QStringLiteral("The path %1 is longer than %2 bytes.").arg(file).arg(MaxPathBytes);
    return std::nullopt;
}

bool LocalBanners::add(const LocalBanner& banner) {
    if (refusal(banner))
        return false;
    const QString key = keyOf(banner.name);
    platform::Registry::Batch batch(registry_);
    // Dropping the old key first means no value of the replaced banner outlives the new one.
    if (registry_.keyExists(Root, key))
        registry_.deleteKey(Root, key);
    // The chain stops at the first failed write, so commit is reached only when all five writes
    // succeeded.
    return registry_.writeString(Root, key, QStringLiteral("ID"), banner.name) &&
           registry_.writeString(Root, key, QStringLiteral("Path"), banner.path) &&
           registry_.writeString(Root, key, QStringLiteral("Period"), banner.period) &&
           registry_.writeString(Root, key, QStringLiteral("Sum"), banner.sum) &&
           registry_.writeDWord(Root, key, QStringLiteral("Total"), 0) && batch.commit();
}

bool LocalBanners::edit(const QString& name, const QString& path, const QString& period) {
    const auto banner = find(name);
    if (!banner)
        return false;
    LocalBanner edited = *banner;
    edited.path = path;
    // Only the new path is checked; the period is written as given.
    if (refusal(edited))
        return false;
    // The key uses the listed spelling that find returned, not the name asked for.
    const QString key = keyOf(banner->name);
    platform::Registry::Batch batch(registry_);
    return registry_.writeString(Root, key, QStringLiteral("Period"), period) &&
           registry_.writeString(Root, key, QStringLiteral("Path"), path) && batch.commit();
}

bool LocalBanners::remove(const QString& name) {
    const auto listed = listedName(name);
    // A name that is not listed returns false without touching the registry.
    return listed && registry_.deleteKey(Root, keyOf(*listed));
}

bool LocalBanners::countHandOut(const QString& name) {
    const auto banner = find(name);
    if (!banner)
        return false;
    // The count is read by find and written back one higher, so an absent Total becomes 1.
    return registry_.writeDWord(Root, keyOf(banner->name), QStringLiteral("Total"),
                                banner->total + 1);
}

} // namespace lanora::desk
