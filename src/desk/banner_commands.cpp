/*
 * Registers the three banner commands of the control channel and runs them on the runtime's
 * BannerDesk. Listing answers with the local banners and the current service banner as JSON.
 * Adding checks a file on the server's disk and stores it in the local list. Removing takes an
 * entry out by name or by full path. A request that cannot be carried out throws ControlError with
 * a message for the caller.
 */
#include "desk/banner_commands.h"

#include "desk/banner_desk.h"
#include "desk/control_commands.h"
#include "desk/server_runtime.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <limits>

namespace lanora::desk {

namespace {

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// What a new banner gets when the operator names no period.
constexpr qint64 DefaultPeriod = 30;
// Periods and sums are capped at the largest signed 32-bit value, so the stored text always parses
// as a signed 32-bit number.
constexpr qint64 MaxNumber = std::numeric_limits<qint32>::max();

QJsonObject bannerJson(const LocalBanner& b) {
    return {{key("name"), b.name},     {key("path"), b.path}, {key("file"), b.file()},
            {key("period"), b.period}, {key("sum"), b.sum},   {key("total"), qint64(b.total)}};
}

QJsonObject list(BannerDesk& desk, const ControlRequest&) {
    QJsonArray local;
    for (const LocalBanner& b : desk.local().list())
        local.append(bannerJson(b));
    // The service part shows the banner held in memory now; size is its picture's byte count and
    // handedOut the hand-outs not yet added to the table.
    const ServiceBanner& s = desk.service();
    const QJsonObject service{{key("name"), s.Name},
                              {key("url"), s.URL},
                              {key("desc"), s.Desc},
                              {key("period"), s.Period},
                              {key("sum"), s.SUM},
                              {key("active"), s.Active},
                              {key("size"), qint64(s.strm.size())},
                              {key("handedOut"), qint64(s.Total)}};
    return {{key("banners"), local}, {key("service"), service}};
}

// The file must be on the server's disk, named by its full path: the server does not share
// the caller's working folder.
QJsonObject add(BannerDesk& desk, const ControlRequest& r) {
    const QFileInfo file(r.arg(0));
    if (file.isRelative())
        throw ControlError(QStringLiteral("give the banner file's full path"));
    if (!file.isFile())
        throw ControlError(QStringLiteral("there is no file %1").arg(r.arg(0)));
    LocalBanner banner;
    banner.name = file.fileName();
    banner.path = file.absolutePath();
    // A given option is parsed by the request within 0 to MaxNumber, and a missing one takes its
    // default. The value is kept as text, as LocalBanner holds it: --period 45 gives "45", and no
    // option gives "30".
    const auto number = [&r](const char* field, qint64 otherwise) {
        const auto text = r.text(key(field));
        return QString::number(text ? r.integer(*text, key(field), 0, MaxNumber) : otherwise);
    };
    banner.period = number("period", DefaultPeriod);
    banner.sum = number("sum", 0);
    // The local list supplies its own reason for refusing an entry, and that reason is passed on
    // as the error.
    if (const auto why = LocalBanners::refusal(banner))
        throw ControlError(*why);
    if (!desk.local().add(banner))
        throw ControlError(QStringLiteral("the banner list could not be written"));
    return bannerJson(*desk.local().find(banner.name));
}

// By its name, or by its file's full path as "banner list" shows it.
QJsonObject remove(BannerDesk& desk, const ControlRequest& r) {
    const QString& given = r.arg(0);
    // A slash marks a path. The lookup still goes by file name, and then the stored entry's full
    // file must match exactly, so /a/x.png does not remove an x.png kept under /b.
    const bool byPath = given.contains(QLatin1Char('/'));
    const std::optional<LocalBanner> banner =
        desk.local().find(byPath ? QFileInfo(given).fileName() : given);
    if (!banner || (byPath && banner->file() != given) || !desk.local().remove(banner->name))
        throw ControlError(QStringLiteral("there is no banner %1").arg(given));
    return {{key("removed"), banner->name}};
}

} // namespace

void addBannerCommands(ControlCommands& table, ServerRuntime& runtime) {
    ServerRuntime* rt = &runtime;
    using Step = QJsonObject (*)(BannerDesk&, const ControlRequest&);
    // Each command holds the runtime, not the desk, and asks it for the banner desk at every call.
    auto bind = [rt](Step step) {
        return [rt, step](const ControlRequest& r) { return step(rt->bannerDesk(), r); };
    };
    table.add({key("banner list"), {}, 0, 0, {}, bind(&list), std::nullopt, true});
    table.add({key("banner add"),
               key("FILE [--period SECONDS] [--sum N]"),
               1,
               1,
               {key("period"), key("sum")},
               bind(&add),
               std::nullopt,
               true});
    table.add(
        {key("banner remove"), key("NAME|FILE"), 1, 1, {}, bind(&remove), std::nullopt, true});
}

} // namespace lanora::desk
