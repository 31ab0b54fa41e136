/*
 * Answers a client PC's banner request with one of the operator's local banners or with the
 * current service banner from the Banners table, sends the record to that PC and keeps it as the
 * PC's last banner. The service banner is held in memory, and a single-shot timer calls reload.
 * Reload adds the hand-outs counted so far to the row's DTotal, moves to the next active row and
 * starts the timer again. bind wires the server hooks and the TCP channel's providers to these
 * methods; until then tcp_ stays null and local files are not offered.
 */
#include "desk/banner_desk.h"

#include "db/database.h"
#include "desk/error_log.h"
#include "desk/server_runtime.h"
#include "net/cafe_record.h"
#include "net/client_data.h"
#include "net/commands.h"
#include "platform/log_file.h"
#include "platform/version.h"
#include "server/server_hooks.h"
#include "server/tcp_channel.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"

#include <QRandomGenerator>
#include <QSqlRecord>

#include <algorithm>

namespace lanora::desk {

namespace {

QString param(const char* name) {
    return QString::fromLatin1(name);
}

// The service banners rotate through the active rows in a fixed order; only the one shown
// next is read whole.
const QString ActiveNames =
    QStringLiteral("select DName from Banners where DActive = :DA order by DID, DName");
const QString ActiveRow = QStringLiteral(
    "select DName, DUrl, DDesc, DPeriod, DSum, DGetDate, DExpireDate, DStartTime, DEndTime, "
    "DImage from Banners where DActive = :DA and DName = :DN order by DID");

// A stored decimal as the PC's 32-bit field; nothing when it is no number.
std::optional<quint32> wireNumber(const QString& text) {
    bool ok = false;
    // Text that int cannot hold is tried as unsigned, so "3000000000" still yields a value.
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        return quint32(value); // a negative value wraps, as the field is unsigned
    const uint big = text.trimmed().toUInt(&ok);
    return ok ? std::optional<quint32>(big) : std::nullopt;
}

// The file name of a banner a PC showed: its path's last part.
QString fileNameOf(const QString& path) {
    // With neither separator, both searches give -1 and the whole text is the name; "C:\ads\a.png"
    // gives "a.png".
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

ServiceBanner serviceBannerOf(const QSqlRecord& row) {
    ServiceBanner b;
    b.Cmd = QStringLiteral("BANNER");
    b.Name = row.value(param("DName")).toString();
    b.URL = row.value(param("DUrl")).toString();
    b.Desc = row.value(param("DDesc")).toString();
    b.Period = row.value(param("DPeriod")).toInt();
    b.SUM = row.value(param("DSum")).toInt();
    b.GetDate = row.value(param("DGetDate")).toDouble();
    b.ExpireDate = row.value(param("DExpireDate")).toDouble();
    b.StartTime = row.value(param("DStartTime")).toDouble();
    b.EndTime = row.value(param("DEndTime")).toDouble();
    b.Active = true;
    // A freshly loaded banner starts its hand-out count at zero; flush later adds that count to
    // the row.
    b.Total = 0;
    b.strm = row.value(param("DImage")).toByteArray();
    return b;
}

} // namespace

BannerDesk::BannerDesk(ServerRuntime& rt, QObject* parent)
    : QObject(parent), rt_(rt), local_(rt.registry()),
      draw_([] { return int(QRandomGenerator::global()->bounded(100)); }) {
    // Single-shot, because reload restarts the timer itself after every load.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &BannerDesk::reload);
}

void BannerDesk::bind(server::TcpChannel& tcp, server::ServerHooks& hooks) {
    tcp_ = &tcp;
    hooks.answerBanner = [this](sessions::TVornClient& client, const net::TClientData&) {
        answer(client);
    };
    hooks.reloadServiceBanner = [this] { reload(); };
    tcp.providers().serviceBannersAllowed = [this] { return serviceAllowed(); };
    tcp.providers().bannerContent = [this](const net::TBannerRecord& banner) {
        return content(banner);
    };
}

std::optional<net::TBannerRecord> BannerDesk::answer(sessions::TVornClient& client) {
    if (platform::versionAtMost(client.Version(), ServiceOnlyUpTo))
        return answerService(client);
    // With local banners present and a uniform draw, 51 of the 100 draws go to the service pool
    // and 49 to the local list.
    if (local_.count() == 0 || draw_() < ServiceDraws)
        return answerService(client);
    return answerLocal(client);
}

// The next local banner after the one the PC showed last, in registry order.
std::optional<net::TBannerRecord> BannerDesk::answerLocal(sessions::TVornClient& client) {
    const QList<LocalBanner> banners = local_.list();
    if (banners.isEmpty())
        return std::nullopt;
    qsizetype index = 0;
    const QString shown = fileNameOf(client.Banner().Name.text());
    if (!shown.isEmpty()) {
        // The loop runs to the end, so the last entry with the shown name wins. When no entry
        // matches, index stays 0. For [a, b, c] with c shown last, (2 + 1) % 3 picks a.
        for (qsizetype i = 0; i < banners.size(); ++i)
            if (banners[i].name.compare(shown, Qt::CaseInsensitive) == 0)
                index = (i + 1) % banners.size();
    }
    const LocalBanner& banner = banners[index];
    net::TBannerRecord record;
    record.Name = net::ShortString<255>::fromText(banner.file());
    // A period beyond the longest, negative or unreadable is shown for the longest.
    record.Interval =
        std::min(wireNumber(banner.period).value_or(MaxLocalInterval), MaxLocalInterval);
    // An unreadable sum is 0, while a negative one wraps like the period but is not capped.
    record.Sum = wireNumber(banner.sum).value_or(0);
    record.Port = rt_.hub().settings().TcpPort;
    record.Active = false;
    record.Size = 0;
    // The hand-out is counted before anything is offered or sent. If it cannot be stored, the
    // error goes to DataError.log with this PC's details and the PC gets nothing.
    if (!local_.countHandOut(banner.name)) {
        logError(&client, QStringLiteral("RequestBanner"),
                 QStringLiteral("Cannot count the banner %1: %2")
                     .arg(banner.name, rt_.registry().lastError()));
        return std::nullopt;
    }
    // Only files the server offered are served, so the PC can fetch this one and no other.
    if (tcp_)
        tcp_->offerFile(banner.file());
    client.setBanner(record);
    send(client, record);
    return record;
}

net::TBannerRecord BannerDesk::answerService(sessions::TVornClient& client) {
    net::TBannerRecord record;
    // Before the first load, current_ holds its defaults: inactive, with an empty name.
    record.Active = current_.Active;
    record.Name = net::ShortString<255>::fromText(current_.Name);
    record.Size = quint32(current_.strm.size());
    record.Sum = quint32(current_.SUM);
    record.Interval = quint32(current_.Period);
    record.Port = rt_.hub().settings().TcpPort;
    // Counts the hand-out for the next flush into DTotal.
    ++current_.Total;
    client.setBanner(record);
    send(client, record);
    return record;
}

bool BannerDesk::send(sessions::TVornClient& client, const net::TBannerRecord& record) {
    net::TClientData rec;
    // Addressed to this one PC by its IP; the result is the hub's report of the send.
    rec.Command = net::cmBanner;
    rec.Info.SendMode = net::smSelected;
    net::putPayload(rec.Info.Data, record);
    return rt_.hub().SendData(rec, client.Ip());
}

// ---- the service banner ------------------------------------------------------------------

std::optional<ServiceBanner> BannerDesk::nextServiceBanner() {
    db::Database& db = rt_.database();
    QStringList names;
    for (const QSqlRecord& row : db.rows(ActiveNames, {{param("DA"), true}}))
        names << row.value(0).toString();
    if (names.isEmpty())
        return std::nullopt;
    // A name that is missing or no longer active gives -1, so the rotation starts over at the
    // first row. For [x, y, z] with z current, (2 + 1) % 3 gives x.
    const qsizetype at = current_.Name.isEmpty() ? -1 : names.indexOf(current_.Name);
    const QString next = names[(at + 1) % names.size()];
    // Only the chosen row is read with its picture. If it vanished since the names were read,
    // DbError is thrown and reload keeps the current banner.
    const QList<QSqlRecord> rows = db.rows(ActiveRow, {{param("DA"), true}, {param("DN"), next}});
    if (rows.isEmpty())
        throw db::DbError(QStringLiteral("The banner %1 is gone").arg(next));
    return serviceBannerOf(rows.first());
}

void BannerDesk::reload() {
    timer_.stop();
    rotating_ = true;
    // The TCP channel serves no service content while current_ may change, and resumes after the
    // load whether it succeeded or not.
    canReklam_ = false;
    try {
        if (auto next = nextServiceBanner()) {
            // The hand-outs go to the banner that was shown before the next one replaces it;
            // when they cannot be stored, the current banner stays with its count.
            if (flush())
                current_ = std::move(*next);
        }
    } catch (const db::DbError& e) {
        logError(nullptr, QStringLiteral("LoadBanner"), e.message);
    }
    canReklam_ = true;
    startTimer();
}

bool BannerDesk::flush() {
    // Nothing to store: no banner loaded yet, or no hand-outs since the last flush.
    if (current_.Name.trimmed().isEmpty() || current_.Total == 0)
        return true;
    try {
        // A row the feed left without a total starts counting from 0.
        rt_.database().exec(QStringLiteral("update Banners set DTotal = coalesce(DTotal, 0) + "
                                           ":DT where DName = :sn"),
                            {{param("DT"), qint64(current_.Total)}, {param("sn"), current_.Name}});
    } catch (const db::DbError& e) {
        logError(nullptr, QStringLiteral("LoadBanner"), e.message);
        return false;
    }
    // Reset only after the update succeeded, so a failed flush keeps the count for the next try.
    current_.Total = 0;
    return true;
}

void BannerDesk::stop() {
    // Cleared first, so followInterval no longer restarts the timer once the server stops.
    rotating_ = false;
    timer_.stop();
    flush();
}

// SteInterval is in milliseconds; zero or less leaves the timer stopped, so the banner stops
// rotating.
void BannerDesk::startTimer() {
    const int interval = rt_.hub().settings().SteInterval;
    if (interval > 0)
        timer_.start(interval);
}

void BannerDesk::followInterval() {
    const int interval = rt_.hub().settings().SteInterval;
    // A setting of zero or less counts as running, because no timer should run then. Moving from
    // 60000 to 30000 restarts the timer, and the next reload comes 30000 ms from now.
    const bool running = timer_.isActive() || interval <= 0;
    if (!rotating_ || (running && timer_.interval() == interval))
        return;
    timer_.stop();
    startTimer();
}

QByteArray BannerDesk::content(const net::TBannerRecord& banner) {
    const QString name = banner.Name.text();
    // The current banner's picture comes from memory; another name costs a query for the active
    // row of that name.
    if (name == current_.Name)
        return current_.strm;
    try {
        const auto picture = rt_.database().scalar(
            QStringLiteral("select DImage from Banners where DActive = :DA and DName = :DN"),
            {{param("DA"), true}, {param("DN"), name}});
        return picture ? picture->toByteArray() : QByteArray();
    } catch (const db::DbError& e) {
        logError(nullptr, QStringLiteral("RequestBannerSt: MoveData"), e.message);
        return {};
    }
}

// Errors while answering a PC go to "DataError.log" with the PC's details, others to
// "Error.log", as the server's other housekeeping errors do.
void BannerDesk::logError(const sessions::TVornClient* client, const QString& szProc,
                          const QString& message) {
    const platform::HomeFolder& home = rt_.home();
    if (client)
        platform::appendLogLine(home.file(platform::files::DataErrorLog),
                                dataErrorBlock(*client, szProc, message, rt_.clock().now()));
    else
        platform::appendLogLine(
            home.file(platform::files::ErrorLog),
            errorBlock({QStringLiteral("Exception"), message, QStringLiteral("TVornClass"), szProc},
                       rt_.clock().now()));
}

} // namespace lanora::desk
