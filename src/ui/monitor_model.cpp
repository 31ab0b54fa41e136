/*
 * Supplies the monitoring view's table model, plus the free functions that turn a client into cell
 * texts, tips, sort keys and colours. MonitorModel keeps no copies: each row is read from the
 * shared client list by index, and shownRows_ is the row count the view was last told.
 * clientUpdated and repaintDue only set the countDue_ and repaintDue_ flags and start the
 * single-shot timer, whose timeout calls flush. flush then either resets the whole model when the
 * list's count has changed, or sends one dataChanged covering every cell. A drag carries the
 * dragged hosts' names as a QDataStream-encoded string list under DragMimeType.
 */
#include "ui/monitor_model.h"

#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "platform/version.h"
#include "sessions/price_format.h"
#include "sessions/time_text.h"
#include "sessions/vorn_client.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <memory>
#include <set>

namespace lanora::ui {

using sessions::TVornClient;
using enum net::TClientState;
using enum sessions::TClientIcon;

// Built once on the first call and indexed by MonitorColumn, so the entries must stay in the
// enum's order; a new column needs an entry at the same position.
const std::array<ColumnInfo, MonitorColumnCount>& monitorColumns() {
    static const std::array<ColumnInfo, MonitorColumnCount> columns{{
        {"Host", 200},
        {"User", 200},
        {"IP", 150},
        {"Start Time", 100},
        {"End Time", 100},
        {"Remaining Time", 100},
        {"Used Time", 100},
        {"Usage Cost", 200},
        {"Application", 0},
        {"Title", 0},
        {"MAC Address", 100},
        {"OS", 100},
        {"Version", 75},
    }};
    return columns;
}

// colEndTime and colRemainingTime share key 4, so every later column's key is one below its index:
// colUsedTime (6) gives 5 and colVersion (12) gives 11. An unknown column falls back to key 0, the
// host.
int sortKeyOfColumn(int column) {
    switch (column) {
    case colHost:
        return 0;
    case colUser:
        return 1;
    case colIp:
        return 2;
    case colStartTime:
        return 3;
    case colEndTime: // the end follows the remaining time
    case colRemainingTime:
        return 4;
    case colUsedTime:
        return 5;
    case colUsageCost:
        return 6;
    case colApplication:
        return 7;
    case colTitle:
        return 8;
    case colMacAddress:
        return 9;
    case colOs:
        return 10;
    case colVersion:
        return 11;
    default:
        return 0;
    }
}

// The direction is the opposite of colSort's sign: a negative colSort gives 1, and anything else,
// 0 included, gives -1. For example, clicking Version while colSort is 1 gives {11, -1}.
SortOrder clickedSort(int column, int colSort) {
    return {sortKeyOfColumn(column), colSort < 0 ? 1 : -1};
}

// With 5 rows, row 4 gives 9 (odd, first pair) and row 3 gives 8 (second pair). With 4 rows, row 3
// gives 7, so the first pair again lands on the last row.
bool zebraFirstPair(int row, int rowCount) {
    return (row + rowCount) % 2 != 0;
}

// When any high-byte bit is set, only the low byte is checked: 8 selects the palette's Text colour
// and every other value selects Base. Otherwise the bytes are read from the bottom as red, green
// and blue, so 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor settingColor(qint32 value, const QPalette& palette) {
    const quint32 bits = quint32(value);
    if (bits & 0xFF000000u)
        return palette.color((bits & 0xFF) == 8 ? QPalette::Text : QPalette::Base);
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

namespace {

// Older client programs do not report the foreground application, and a PC without a
// session has none worth showing.
bool showsApplication(const TVornClient& client) {
    return !platform::versionBelow(client.Version(), QStringLiteral("1.1.15")) &&
           (client.Status() == csRunning || client.Status() == csRunningVariant);
}

QString labelled(const char* label, const QString& value) {
    return QStringLiteral("%1: %2").arg(lang::Translate(QLatin1String(label)), value);
}

} // namespace

// The checks run in order and the first failure decides. Identity is compared by address, so
// dropping a client on itself is refused before any status check. The first two texts name the
// source host and the rest name the target.
QString changePcDropRefusal(TVornClient& from, TVornClient& to) {
    const auto why = [](const char* text, const QString& host) {
        return lang::Translate(QLatin1String(text)).arg(host);
    };
    if (&from == &to)
        return why("%1 cannot take over its own session", from.Host());
    if (from.Status() != csRunning)
        return why("%1 has no running session to move", from.Host());
    if (to.Status() != csFree || to.Icon() != icFree)
        return why("%1 is not idle", to.Host());
    if (to.Price() != 0 || to.RemainMinutes() != 0)
        return why("%1 still has money owed or time left on it", to.Host());
    return {};
}

// Application and Title show an untranslated "NA" when showsApplication refuses; the file name is
// lowercased. An unknown column gives an empty string.
QString cellText(TVornClient& client, int column, const net::TCurrencyInfo& currency) {
    switch (column) {
    case colHost:
        return client.Host();
    case colUser:
        return client.User();
    case colIp:
        return client.Ip();
    case colStartTime:
        return platform::formatHhNnSs(client.StartTime());
    case colEndTime:
        return client.GetEndTimeStr();
    case colRemainingTime:
        return client.RemainSecStr();
    case colUsedTime:
        return client.UsedSecStr();
    case colUsageCost:
        return sessions::FormatPrice(client, currency);
    case colApplication:
        return showsApplication(client) ? client.RunningApp().FileName.text().toLower()
                                        : QStringLiteral("NA");
    case colTitle:
        return showsApplication(client) ? client.RunningApp().Text.utf8() : QStringLiteral("NA");
    case colMacAddress:
        return client.MacAddr();
    case colOs:
        return client.OS();
    case colVersion:
        return client.Version();
    default:
        return {};
    }
}

// Application and Title go through cellText, so the tip shows "NA" under the same rule as the
// cells. The Session line is added only when the session has a name.
QString infoTip(TVornClient& client, const net::TCurrencyInfo& currency) {
    QStringList lines{
        labelled("Username", client.User()),
        labelled("Hostname", client.Host()),
        labelled("IP", client.Ip()),
        labelled("Start Time", platform::formatHhNnSs(client.StartTime())),
        labelled("Used Time", sessions::GetAsTime(client.UsedTime())),
        labelled("Remaining Time", sessions::GetAsTime(client.RemainTime())),
        labelled("Hour Price", sessions::FormatMoney(client.HourPrice(), currency)),
        labelled("Usage Cost", sessions::FormatPrice(client, currency)),
    };
    if (!client.SessionName().isEmpty())
        lines << labelled("Session", client.SessionName());
    lines << labelled("Application", cellText(client, colApplication, currency))
          << labelled("Title", cellText(client, colTitle, currency))
          << labelled("Version", client.Version());
    return lines.join(QLatin1Char('\n'));
}

// shownRows_ starts at the list's current count, so the first rowCount matches the list. Later
// changes in the count reach the view only through flush.
MonitorModel::MonitorModel(sessions::TVornClients& clients, const net::TCurrencyInfo& currency,
                           QObject* parent)
    : QAbstractTableModel(parent), clients_(clients), currency_(currency),
      shownRows_(clients.Count()) {
    // Single-shot, and schedule starts it only when it is idle. The first mark of a burst
    // therefore fixes the flush 100 ms later, and later marks do not push it back; a steady stream
    // still flushes every interval.
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(CoalesceMs);
    connect(&coalesce_, &QTimer::timeout, this, &MonitorModel::flush);
}

int MonitorModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int MonitorModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : MonitorColumnCount;
}

// Bounded by shownRows_ rather than the list's count, so clients added since the last flush have
// no row yet.
TVornClient* MonitorModel::clientAt(int row) const {
    return row < shownRows_ ? clients_.GetItem(row) : nullptr;
}

// A linear scan that compares pointers over the shown rows only; a null client gives -1.
int MonitorModel::rowOf(const TVornClient* client) const {
    if (!client)
        return -1;
    for (int row = 0; row < shownRows_; ++row)
        if (clients_.GetItem(row) == client)
            return row;
    return -1;
}

QVariant MonitorModel::data(const QModelIndex& index, int role) const {
    // Between a removal and the next flush a row may have no client: it shows nothing.
    TVornClient* client = index.isValid() ? clientAt(index.row()) : nullptr;
    if (!client)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(*client, index.column(), currency_);
    case Qt::DecorationRole:
        if (index.column() == colHost)
            return icons_.icon(client->Icon());
        return {};
    case Qt::ToolTipRole:
        return infoTip(*client, currency_);
    case IconCodeRole:
        return int(client->Icon());
    case Qt::BackgroundRole:
        // Background and foreground use the same parity test, so each row's fill and text colours
        // stay paired. With zebra off nothing is returned, and the view's palette applies.
        if (zebra_.on)
            return zebraFirstPair(index.row(), shownRows_) ? zebra_.color1 : zebra_.color2;
        return {};
    case Qt::ForegroundRole:
        if (zebra_.on)
            return zebraFirstPair(index.row(), shownRows_) ? zebra_.font1 : zebra_.font2;
        return {};
    default:
        return {};
    }
}

QVariant MonitorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range check guards the index into monitorColumns(); vertical headers get nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= MonitorColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return lang::Translate(QLatin1String(monitorColumns()[size_t(section)].title));
    return {};
}

// Every valid cell is both a drag source and a drop target. The invalid root index, used for a
// drop between rows, keeps only the base flags.
Qt::ItemFlags MonitorModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return flags;
}

QStringList MonitorModel::mimeTypes() const {
    return {DragMimeType};
}

// The indexes hold one entry per selected cell, up to 13 per row. The set keeps each row once and
// sorted, so the hosts come out in row order. Rows with no client are skipped.
QMimeData* MonitorModel::mimeData(const QModelIndexList& indexes) const {
    std::set<int> rows;
    for (const QModelIndex& index : indexes)
        rows.insert(index.row());
    QStringList hosts;
    for (const int row : rows)
        if (const TVornClient* client = clientAt(row))
            hosts << client->Host();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << hosts;
    auto data = std::make_unique<QMimeData>();
    data->setData(DragMimeType, bytes);
    // release hands the object to the caller; the unique_ptr only guards it until here.
    return data.release(); // the drag owns it
}

QStringList MonitorModel::draggedHosts(const QMimeData* data) {
    QStringList hosts;
    // A truncated or foreign payload leaves the stream in a non-Ok status, and the list is cleared
    // rather than returned partly read.
    if (data && data->hasFormat(DragMimeType)) {
        QDataStream in(data->data(DragMimeType));
        in >> hosts;
        if (in.status() != QDataStream::Ok)
            hosts.clear();
    }
    return hosts;
}

void MonitorModel::setZebra(const ZebraColors& zebra) {
    zebra_ = zebra;
    // Goes through the coalescing path like any other repaint, so several setting changes produce
    // one dataChanged.
    repaintDue();
}

void MonitorModel::clientUpdated(TVornClient* client, bool force) {
    (void)client;
    // A count change takes precedence over force, because flush will reset the whole model anyway.
    // A non-forced update with an unchanged count marks nothing; schedule then starts the timer
    // only if an earlier mark is still pending.
    if (clients_.Count() != shownRows_)
        countDue_ = true;
    else if (force)
        repaintDue_ = true;
    schedule();
}

void MonitorModel::repaintDue() {
    repaintDue_ = true;
    schedule();
}

void MonitorModel::schedule() {
    if (pending() && !coalesce_.isActive())
        coalesce_.start();
}

void MonitorModel::flush() {
    // Stopped first so that a direct call does not leave the timer to run an empty flush later.
    coalesce_.stop();
    // A changed count rebuilds every row, which also repaints them all, so both flags are cleared.
    // rowsReset is emitted only after endResetModel, when the new row count is in place.
    if (clients_.Count() != shownRows_) {
        beginResetModel();
        shownRows_ = clients_.Count();
        endResetModel();
        countDue_ = repaintDue_ = false;
        Q_EMIT rowsReset();
        return;
    }
    countDue_ = false;
    // One dataChanged spans all columns of every row; nothing is emitted when there are no rows.
    if (repaintDue_ && shownRows_ > 0)
        Q_EMIT dataChanged(index(0, 0), index(shownRows_ - 1, MonitorColumnCount - 1));
    repaintDue_ = false;
}

} // namespace lanora::ui
