#pragma once

#include "net/wire.h"

#include <QByteArray>
#include <QByteArrayView>

namespace lanora::net {

// One line of an order a client PC uploads. An order is a stream of these records.
struct TOrderLine {
    static constexpr int RecordSize = 176;
    static constexpr int QtyAt = 0, ItemAt = 4, TotalAt = 156;

    qint32 Qty = 0;
    ShortString<151> Item;
    double Total = 0; // what the PC claims the line costs

    static TOrderLine decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TOrderLine::ItemAt + 152 == TOrderLine::TotalAt);
static_assert(TOrderLine::TotalAt + 8 <= TOrderLine::RecordSize);

} // namespace lanora::net
