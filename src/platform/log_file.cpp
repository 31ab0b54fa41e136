/*
 * Appends one line as UTF-8 plus "\r\n", opening the file in append mode and closing it again on
 * each call.
 */
#include "platform/log_file.h"

#include <QFile>

namespace lanora::platform {

bool appendLogLine(const QString& path, const QString& line) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = line.toUtf8() + "\r\n";
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // Closing flushes the buffer, so checking error() after close() also catches a failed flush.
    return written && file.error() == QFileDevice::NoError;
}

} // namespace lanora::platform
