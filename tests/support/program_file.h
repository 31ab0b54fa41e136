/*
 * Assembles, little-endian and byte by byte, a minimal Windows program image whose only content is
 * a version resource, so tests can build such files without shipping binaries. versionResource
 * nests length-prefixed blocks into the resource bytes, and program wraps those bytes in DOS and
 * PE headers with a single resource section.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

namespace lanora::test {

// Builds the few parts of a Windows program file that carry a version resource.
class ProgramFile {
public:
    QByteArray u16(quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    }
    QByteArray u32(quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    }
    static void pad4(QByteArray& b) {
        while (b.size() % 4)
            b.append('\0');
    }
    QByteArray wide(const QString& text) {
        QByteArray b;
        for (QChar c : text)
            b += u16(c.unicode());
        return b + u16(0);
    }

    // A block: length, value length, type, key, value, blocks inside.
    QByteArray block(const QString& key, const QByteArray& value, bool text,
                     const QList<QByteArray>& children = {}) {
        // The length starts as zero and is patched at the end; the value length counts UTF-16
        // units for text and bytes otherwise, and the key is padded to four bytes before the
        // value.
        QByteArray b = u16(0) + u16(quint16(text ? value.size() / 2 : value.size())) +
                       u16(text ? 1 : 0) + wide(key);
        pad4(b);
        b += value;
        for (const QByteArray& child : children) {
            pad4(b);
            b += child;
        }
        // The size is cast to 16 bits, so a block past 65535 bytes would wrap.
        qToLittleEndian(quint16(b.size()), b.data());
        return b;
    }

    QByteArray versionResource(const QString& table, const QList<QPair<QString, QString>>& values,
                               bool translation) {
        QList<QByteArray> strings;
        for (const auto& [name, value] : values)
            strings << block(name, wide(value), true);
        QList<QByteArray> parts{
            block(QStringLiteral("StringFileInfo"), {}, true, {block(table, {}, true, strings)})};
        if (translation)
            parts << block(
                QStringLiteral("VarFileInfo"), {}, true,
                {block(QStringLiteral("Translation"), u16(0x0409) + u16(0x04B0), false)});
        return block(QStringLiteral("VS_VERSION_INFO"), QByteArray(52, '\0'), false, parts);
    }

    // A PE32 file with one resource section at RVA 0x1000, file offset 0x200.
    QByteArray program(const QByteArray& resource) {
        constexpr quint32 Rva = 0x1000, RawAt = 0x200;
        const auto directory = [&](quint32 id, quint32 target) {
            return u32(0) + u32(0) + u16(0) + u16(0) + u16(0) + u16(1) + u32(id) + u32(target);
        };
        // Each directory is a 16-byte header plus one 8-byte entry, so the next tables sit at
        // offsets 24 and 48 and the data entry at 72; that 16-byte entry ends at 88, where the
        // resource bytes begin, hence Rva + 88.
        QByteArray section = directory(16, 0x80000000u | 24) + directory(1, 0x80000000u | 48) +
                             directory(0x0409, 72);
        section += u32(Rva + 88) + u32(quint32(resource.size())) + u32(0) + u32(0);
        section += resource;

        // 2 + 58 bytes bring the next field to offset 0x3C; its value 0x40 points just past it,
        // where the PE signature follows.
        QByteArray file = "MZ" + QByteArray(0x3A, '\0') + u32(0x40);
        file += QByteArray("PE\0\0", 4) + u16(0x14C) + u16(1) + QByteArray(12, '\0') + u16(224) +
                u16(0x102);
        // 2 + 90 + 4 bytes plus 16 directory pairs of 8 bytes give 224, the size written in the
        // header above; slot 2 holds the resource section.
        QByteArray optional = u16(0x10B) + QByteArray(90, '\0') + u32(16);
        for (int i = 0; i < 16; ++i)
            optional += i == 2 ? u32(Rva) + u32(quint32(section.size())) : u32(0) + u32(0);
        file += optional;
        file += QByteArray(".rsrc\0\0\0", 8) + u32(quint32(section.size())) + u32(Rva) +
                u32(quint32(section.size())) + u32(RawAt) + QByteArray(16, '\0');
        // The headers end at 0x160 bytes (0x40 + 4 + 20 + 224 + 40), so zeros fill up to the
        // section's raw offset 0x200.
        file += QByteArray(int(RawAt) - int(file.size()), '\0');
        return file + section;
    }
};

} // namespace lanora::test
