#include "ui/remote/picture_reader.h"

#include <QBuffer>
#include <QImageReader>

namespace lanora::ui {

QImage readPicture(const QByteArray& bytes, QSize largest) {
    if (bytes.isEmpty())
        return {};
    // The limit is the reader's one setting for the whole program; set before every read so
    // no other part can have widened it.
    QImageReader::setAllocationLimit(PictureAllocationLimitMb);
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (largest.isValid()) {
        // The header's size, before any pixel is allocated.
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > largest.width() || size.height() > largest.height())
            return {};
    }
    return reader.read();
}

} // namespace lanora::ui
