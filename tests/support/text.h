#pragma once

#include <QString>

namespace lanora::test {

// A QString of UTF-8 source text, short enough for tables of cases.
inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace lanora::test
