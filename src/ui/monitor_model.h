#pragma once

#include "net/payloads.h"
#include "sessions/vorn_clients.h"
#include "ui/pc_icons.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPalette>
#include <QTimer>

#include <array>

namespace lanora::ui {

// The columns of the detailed monitoring view, in display order.
enum MonitorColumn {
    colHost,
    colUser,
    colIp,
    colStartTime,
    colEndTime,
    colRemainingTime,
    colUsedTime,
    colUsageCost,
    colApplication,
    colTitle,
    colMacAddress,
    colOs,
    colVersion,
    MonitorColumnCount
};

struct ColumnInfo {
    const char* title; // base text, translated where it is shown
    int width;         // pixels; 0 keeps the view's default
};
const std::array<ColumnInfo, MonitorColumnCount>& monitorColumns();

// The client list sorts by its own keys (host, user, IP, start, remaining, used, price,
// application, title, MAC, OS, version); a column of the view names the key it shows, so
// that a click on "Version" sorts by version and not by whatever key has that number.
int sortKeyOfColumn(int column);

// What a click on a column header sets: the sort key and the reversed direction.
struct SortOrder {
    int columnToSort;
    int colSort;
};
SortOrder clickedSort(int column, int colSort);

// The zebra rule: the row whose index plus the row count is odd gets the first colour pair,
// so the last row always has it whatever the number of rows.
bool zebraFirstPair(int row, int rowCount);

// A stored colour number (0x00BBGGRR) as a colour; numbers with the high byte set name the
// system's window colours and come from the palette.
QColor settingColor(qint32 value, const QPalette& palette);

struct ZebraColors {
    bool on = false;
    QColor color1, font1, color2, font2;
};

// Why a session may not be dragged from one PC onto another, or empty when it may: only a
// running session moves, and only onto a PC that is free, shows the free icon and owes
// nothing and has no time left on it.
QString changePcDropRefusal(sessions::TVornClient& from, sessions::TVornClient& to);

// The texts of a client's cells: the texts of the monitoring view, also what its tip and the
// icon view show.
QString cellText(sessions::TVornClient& client, int column, const net::TCurrencyInfo& currency);
QString infoTip(sessions::TVornClient& client, const net::TCurrencyInfo& currency);

// One row per client of the hub's list, in list order, as the virtual list view of the front
// desk: the model holds no copy of the clients, it asks them when a row is painted. Updates
// from the hub arrive per datagram; they only mark the model dirty, and a short single-shot
// timer turns any number of them into one change notice, so a room of thousands of PCs
// costs one repaint per interval rather than one per datagram.
class MonitorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int CoalesceMs = 100;
    static constexpr int IconCodeRole = Qt::UserRole + 1;
    // What a drag from the view carries: the host names of the dragged rows.
    static inline const QString DragMimeType = QStringLiteral("application/x-lanora-pcs");

    MonitorModel(sessions::TVornClients& clients, const net::TCurrencyInfo& currency,
                 QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // The hosts a drag carries; empty for anything not dragged from the view.
    static QStringList draggedHosts(const QMimeData* data);

    sessions::TVornClient* clientAt(int row) const;
    int rowOf(const sessions::TVornClient* client) const; // -1 when not shown

    void setZebra(const ZebraColors& zebra);
    PcIcons& icons() { return icons_; }

    // The hub's OnUpdate: a changed client count always shows; otherwise only a forced
    // update repaints.
    void clientUpdated(sessions::TVornClient* client, bool force);
    // Anything that changes what a row shows (state, icon, the one-second tick).
    void repaintDue();
    // Applies what is pending now; the coalescing timer calls it.
    void flush();
    bool pending() const { return countDue_ || repaintDue_; }

Q_SIGNALS:
    // The rows were rebuilt (the count changed); selections by row are gone.
    void rowsReset();

private:
    void schedule();

    sessions::TVornClients& clients_;
    const net::TCurrencyInfo& currency_;
    mutable PcIcons icons_;
    ZebraColors zebra_;
    int shownRows_ = 0;
    bool countDue_ = false;
    bool repaintDue_ = false;
    QTimer coalesce_;
};

} // namespace lanora::ui
