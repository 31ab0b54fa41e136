/*
 * Converts one order line to and from its fixed 176-byte record, each field at a constant offset.
 */
#include "net/order_line.h"

namespace lanora::net {

TOrderLine TOrderLine::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TOrderLine line;
    line.Qty = r.get<qint32>(QtyAt);
    line.Item = r.shortString<151>(ItemAt);
    line.Total = r.get<double>(TotalAt);
    return line;
}

QByteArray TOrderLine::encode() const {
    WireWriter w(RecordSize);
    w.put(QtyAt, Qty);
    w.put(ItemAt, Item);
    w.put(TotalAt, Total);
    return w.take();
}

} // namespace lanora::net
