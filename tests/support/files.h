#pragma once

#include <QByteArray>
#include <QString>

namespace lanora::test {

// A file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path);

// Writes `bytes` as the whole file, making its folder first; fails the test when it cannot.
void writeAll(const QString& path, const QByteArray& bytes);

} // namespace lanora::test
