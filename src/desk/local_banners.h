#pragma once

#include "platform/registry.h"

#include <QList>
#include <QString>

#include <optional>

namespace lanora::desk {

// Where the operator's own banners are listed: one sub-key per banner, named by its file name.
inline const QString BannersKey = QStringLiteral("Software\\Lanora\\Server\\Banners");

// A banner the operator put on the server's disk for the PCs to show.
struct LocalBanner {
    QString name;      // the file name, also the sub-key's name and its "ID"
    QString path;      // the folder that holds the file
    QString period;    // seconds the PC shows it, as stored
    QString sum;       // the value configured for it, passed on unchanged
    quint32 total = 0; // how many times it was handed out

    // The file on the server's disk: the folder, a separator, the name.
    QString file() const;
};

// The local banner list in the registry, in registry order. The only writer of that key.
class LocalBanners {
public:
    explicit LocalBanners(platform::Registry& registry) : registry_(registry) {}

    QList<LocalBanner> list() const;
    int count() const;
    std::optional<LocalBanner> find(const QString& name) const;

    // Why a banner cannot be listed, or nothing when it can: a name is a plain file name
    // (no separator or backslash, which would split its key), and the file's full path must
    // reach a PC whole (at most 255 bytes, in the PCs' code page).
    static std::optional<QString> refusal(const LocalBanner& banner);
    // Lists the banner with a count of 0; a listed name is replaced. False when refused or
    // not written.
    bool add(const LocalBanner& banner);
    bool edit(const QString& name, const QString& path, const QString& period);
    bool remove(const QString& name);
    // One more hand-out of the banner; an absent count counts as 0.
    bool countHandOut(const QString& name);

private:
    std::optional<QString> listedName(const QString& name) const;

    platform::Registry& registry_;
};

} // namespace lanora::desk
