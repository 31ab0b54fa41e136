#pragma once

#include "platform/ansi.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

namespace lanora::net {

// A short string of declared length N: one length byte, then N character bytes on the wire.
// Held as the raw bytes, so decoding a datagram never converts text; text() and fromText()
// are the one place where the ANSI code page comes in.
template <int N> class ShortString {
    static_assert(N > 0 && N < 256);

public:
    static constexpr int Capacity = N;
    static constexpr int WireSize = N + 1;

    ShortString() = default;

    // Longer input keeps its first N bytes, as assigning to a short string does.
    static ShortString fromBytes(QByteArrayView bytes) {
        ShortString s;
        s.m_size = quint8(std::min<qsizetype>(bytes.size(), N));
        std::copy_n(bytes.data(), s.m_size, s.m_chars.begin());
        return s;
    }
    static ShortString fromText(const QString& text) {
        return fromBytes(platform::toAnsi(text.left(N)));
    }
    // For the few fields that carry UTF-8: cut at a character boundary, never inside one.
    static ShortString fromUtf8(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        qsizetype n = std::min<qsizetype>(utf8.size(), N);
        if (n < utf8.size())
            while (n > 0 && (uchar(utf8[n]) & 0xC0) == 0x80)
                --n;
        return fromBytes(QByteArrayView(utf8.constData(), n));
    }

    QByteArrayView bytes() const { return QByteArrayView(m_chars.data(), m_size); }
    QString text() const { return platform::fromAnsi(bytes()); }
    QString utf8() const { return QString::fromUtf8(bytes()); }
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // Length and characters; bytes after the length do not count.
    friend bool operator==(const ShortString& a, const ShortString& b) {
        return a.bytes() == b.bytes();
    }

private:
    quint8 m_size = 0;
    std::array<char, N> m_chars{};
};

// Reads little-endian values at fixed offsets. Bytes beyond the end of the view read as zero,
// so a short or hostile buffer can never make a decoder read outside it.
class WireReader {
public:
    explicit WireReader(QByteArrayView bytes) : m_bytes(bytes) {}

    template <typename T> T get(qsizetype offset) const {
        if constexpr (std::is_same_v<T, bool>) {
            return get<quint8>(offset) != 0;
        } else if constexpr (std::is_enum_v<T>) {
            return T(get<std::underlying_type_t<T>>(offset));
        } else if constexpr (std::is_same_v<T, double>) {
            return std::bit_cast<double>(get<quint64>(offset));
        } else {
            static_assert(std::is_integral_v<T>);
            std::array<uchar, sizeof(T)> raw{};
            copyOut(offset, reinterpret_cast<char*>(raw.data()), qsizetype(raw.size()));
            return qFromLittleEndian<T>(raw.data());
        }
    }

    template <int N> ShortString<N> shortString(qsizetype offset) const {
        const int size = std::min<int>(get<quint8>(offset), N);
        std::array<char, N> chars{};
        copyOut(offset + 1, chars.data(), size);
        return ShortString<N>::fromBytes(QByteArrayView(chars.data(), size));
    }

    template <std::size_t Size> std::array<char, Size> bytes(qsizetype offset) const {
        std::array<char, Size> out{};
        copyOut(offset, out.data(), qsizetype(Size));
        return out;
    }

    // Text padded with zero bytes in a fixed area of `size` bytes: up to the first zero.
    QByteArrayView zeroPadded(qsizetype offset, qsizetype size) const {
        const QByteArrayView area = slice(offset, size);
        const qsizetype end = area.indexOf('\0');
        return end < 0 ? area : area.first(end);
    }

    // The part of [offset, offset + size) that lies inside the view.
    QByteArrayView slice(qsizetype offset, qsizetype size) const {
        if (offset < 0 || offset >= m_bytes.size() || size <= 0)
            return {};
        return m_bytes.sliced(offset, std::min(size, m_bytes.size() - offset));
    }

private:
    void copyOut(qsizetype offset, char* out, qsizetype size) const {
        const QByteArrayView part = slice(offset, size);
        if (!part.isEmpty())
            std::memcpy(out, part.data(), size_t(part.size()));
    }

    QByteArrayView m_bytes;
};

// Builds a record of a fixed size, zero-filled first, as every record the server sends is.
// Offsets come from the layout constants, which are checked against the size at compile time.
class WireWriter {
public:
    explicit WireWriter(qsizetype size) : m_bytes(size, '\0') {}

    template <typename T> void put(qsizetype offset, T value) {
        if constexpr (std::is_same_v<T, bool>) {
            put<quint8>(offset, value ? 1 : 0);
        } else if constexpr (std::is_enum_v<T>) {
            put<std::underlying_type_t<T>>(offset, std::underlying_type_t<T>(value));
        } else if constexpr (std::is_same_v<T, double>) {
            put<quint64>(offset, std::bit_cast<quint64>(value));
        } else {
            static_assert(std::is_integral_v<T>);
            std::array<uchar, sizeof(T)> raw{};
            qToLittleEndian<T>(value, raw.data());
            putBytes(offset, QByteArrayView(reinterpret_cast<const char*>(raw.data()),
                                            qsizetype(raw.size())));
        }
    }

    template <int N> void put(qsizetype offset, const ShortString<N>& s) {
        put<quint8>(offset, quint8(s.size()));
        putBytes(offset + 1, s.bytes());
    }

    // Writes nothing outside the record: a layout mistake shows in the tests, never as an overrun.
    void putBytes(qsizetype offset, QByteArrayView bytes) {
        Q_ASSERT(offset >= 0 && offset + bytes.size() <= m_bytes.size());
        if (offset < 0 || offset >= m_bytes.size())
            return;
        const qsizetype n = std::min(bytes.size(), m_bytes.size() - offset);
        if (n > 0)
            std::memcpy(m_bytes.data() + offset, bytes.data(), size_t(n));
    }

    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

} // namespace lanora::net
