/*
 * Reads the string table of a Windows program's version resource without trusting any offset found
 * in the bytes. PeImage walks the DOS and PE headers to the resource section's root directory and
 * records the section table, so resource addresses can be turned into file offsets. It then
 * follows the three resource levels (type, name, language) to the first version resource.
 * readBlock turns those bytes into a tree of keyed blocks, firstTranslation picks the string-table
 * key from VarFileInfo, and parse copies that one table's values under upper-case names. Every
 * read goes through Bytes, so a malformed or truncated file ends in an empty result.
 */
#include "platform/version_resource.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <optional>

namespace lanora::platform {

namespace {

constexpr quint32 VersionResourceType = 16;
constexpr quint32 SubdirectoryFlag = 0x80000000u;
constexpr int ResourceDirectoryIndex = 2;
const QString DefaultTable = QStringLiteral("040904E4");

// Little-endian reads that fail instead of reading outside the bytes.
class Bytes {
public:
    explicit Bytes(QByteArrayView bytes) : bytes_(bytes) {}

    std::optional<quint16> u16(qint64 at) const {
        if (!fits(at, 2))
            return std::nullopt;
        return qFromLittleEndian<quint16>(bytes_.data() + at);
    }
    std::optional<quint32> u32(qint64 at) const {
        if (!fits(at, 4))
            return std::nullopt;
        return qFromLittleEndian<quint32>(bytes_.data() + at);
    }
    // Size is compared with the room left after at, so at + size is never formed and cannot
    // overflow. With 12 bytes, at 10 and size 4 fail because only 2 bytes remain.
    bool fits(qint64 at, qint64 size) const {
        return at >= 0 && size >= 0 && at <= bytes_.size() && size <= bytes_.size() - at;
    }
    QByteArrayView slice(qint64 at, qint64 size) const {
        // An out-of-range slice is empty, so a short file simply fails comparisons such as the
        // "MZ" check.
        return fits(at, size) ? bytes_.sliced(at, size) : QByteArrayView();
    }
    qint64 size() const { return bytes_.size(); }

private:
    QByteArrayView bytes_;
};

// Where the resource section of a PE file starts, and how its addresses map to file offsets.
class PeImage {
public:
    // readHeaders fills sections_ while root_ is being initialised, so file_ and sections_ must
    // stay declared before root_.
    explicit PeImage(QByteArrayView file) : file_(file), root_(readHeaders()) {}

    // The bytes of the first version resource, or nothing.
    std::optional<QByteArrayView> versionResource() const {
        const auto& root = root_;
        if (!root)
            return std::nullopt;
        // Three levels, each read once: type, name, language. No loop can form.
        const auto names = subdirectory(*root, *root, VersionResourceType);
        const auto languages = names ? firstSubdirectory(*root, *names) : std::nullopt;
        const auto leaf = languages ? firstTarget(*languages) : std::nullopt;
        // The language level must end in a data entry; a target still flagged as a subdirectory is
        // refused instead of being walked further.
        if (!leaf || (*leaf & SubdirectoryFlag))
            return std::nullopt;
        // The data entry holds the resource's address, which is not a file offset, and its size;
        // the address goes through the section table before any byte is sliced.
        const auto rva = file_.u32(*root + *leaf);
        const auto size = file_.u32(*root + *leaf + 4);
        const auto at = rva ? offsetOf(*rva) : std::nullopt;
        if (!at || !size || !file_.fits(*at, *size))
            return std::nullopt;
        return file_.slice(*at, *size);
    }

private:
    struct Section {
        quint32 address, size, rawAt, rawSize;
    };

    // The file offset of the resource section's root directory; the section table on the way.
    std::optional<qint64> readHeaders() {
        if (file_.slice(0, 2) != "MZ")
            return std::nullopt;
        // Offset 0x3C of the DOS header gives the file offset of the "PE\0\0" signature. The
        // 20-byte COFF header follows it, and the optional header follows that.
        const auto pe = file_.u32(0x3C);
        if (!pe || file_.slice(*pe, 4) != QByteArrayView("PE\0\0", 4))
            return std::nullopt;
        const qint64 coff = qint64(*pe) + 4;
        const auto sectionCount = file_.u16(coff + 2);
        const auto optionalSize = file_.u16(coff + 16);
        const qint64 optional = coff + 20;
        const auto magic = file_.u16(optional);
        // 0x10B marks a PE32 optional header and 0x20B a PE32+ one; the latter has 16 more bytes
        // before the data directories, hence wide.
        if (!sectionCount || !optionalSize || !magic || (*magic != 0x10B && *magic != 0x20B))
            return std::nullopt;
        const qint64 wide = *magic == 0x20B ? 16 : 0;
        const auto directories = file_.u32(optional + 92 + wide);
        // The data-directory count must reach past the resource entry at index 2, and that entry
        // must lie within the optional-header size the COFF header declares.
        if (!directories || *directories <= quint32(ResourceDirectoryIndex))
            return std::nullopt;
        const qint64 directory = optional + 96 + wide + ResourceDirectoryIndex * 8;
        if (directory + 8 > optional + *optionalSize)
            return std::nullopt;
        const auto rva = file_.u32(directory);
        // The section table starts right after the optional header, at its declared size. Each
        // 40-byte entry gives virtual size, address, raw size and raw offset, and one unreadable
        // entry rejects the whole image.
        const qint64 table = optional + *optionalSize;
        for (int i = 0; i < *sectionCount; ++i) {
            const qint64 at = table + qint64(i) * 40;
            const auto size = file_.u32(at + 8), address = file_.u32(at + 12),
                       rawSize = file_.u32(at + 16), rawAt = file_.u32(at + 20);
            if (!size || !address || !rawSize || !rawAt)
                return std::nullopt;
            sections_.append({*address, *size, *rawAt, *rawSize});
        }
        // A zero resource address means the image has no resources.
        return rva && *rva ? offsetOf(*rva) : std::nullopt;
    }

    std::optional<qint64> offsetOf(quint32 rva) const {
        for (const Section& s : sections_) {
            const quint32 span = std::max(s.size, s.rawSize);
            // Only addresses backed by raw bytes in the file map. Example: a section at 0x2000
            // with raw bytes at 0x400 maps 0x2010 to 0x410, while an address past its raw size
            // maps to nothing.
            if (rva >= s.address && rva - s.address < span && rva - s.address < s.rawSize)
                return qint64(s.rawAt) + (rva - s.address);
        }
        return std::nullopt;
    }

    // A resource directory's entries: named ones first, then those with numbers.
    std::optional<qint64> subdirectory(qint64 root, qint64 directory, quint32 id) const {
        // The entry count is the named count plus the numbered count; entries start 16 bytes in, 8
        // bytes each. Targets are offsets from the resource root, with the high bit marking a
        // subdirectory.
        const auto named = file_.u16(directory + 12), numbered = file_.u16(directory + 14);
        if (!named || !numbered)
            return std::nullopt;
        for (int i = 0; i < *named + *numbered; ++i) {
            const qint64 entry = directory + 16 + qint64(i) * 8;
            const auto name = file_.u32(entry), target = file_.u32(entry + 4);
            if (!name || !target)
                return std::nullopt;
            // Named entries carry the high bit in their name field, so an id such as 16 only
            // matches a numbered entry.
            if (*name == id && (*target & SubdirectoryFlag))
                return root + (*target & ~SubdirectoryFlag);
        }
        return std::nullopt;
    }

    // The first entry's target: a subdirectory (flag set) or a data entry, from the root.
    std::optional<quint32> firstTarget(qint64 directory) const {
        const auto named = file_.u16(directory + 12), numbered = file_.u16(directory + 14);
        if (!named || !numbered || *named + *numbered == 0)
            return std::nullopt;
        // Only the first entry's target is read, at offset 4 of the entry that starts 16 bytes
        // into the directory. An empty directory gives nothing.
        return file_.u32(directory + 16 + 4);
    }

    std::optional<qint64> firstSubdirectory(qint64 root, qint64 directory) const {
        const auto target = firstTarget(directory);
        if (!target || !(*target & SubdirectoryFlag))
            return std::nullopt;
        return root + (*target & ~SubdirectoryFlag);
    }

    Bytes file_;
    QList<Section> sections_;
    std::optional<qint64> root_;
};

// One block of the version resource: a length, a value, a key, and blocks inside it.
struct Block {
    QString key;
    QByteArrayView value;
    bool text = false;
    QList<Block> children;
};

qint64 aligned(qint64 at) {
    // Rounds up to the next multiple of 4, where blocks and values start: 13 and 16 both give 16.
    return (at + 3) & ~qint64(3);
}

// Zero-terminated UTF-16 from `at` within `bytes`; `end` gets the offset after the zero.
QString wideString(const Bytes& bytes, qint64 at, qint64 limit, qint64* end) {
    QString text;
    // The loop stops at limit or at an unreadable unit. Without a terminator, *end becomes limit,
    // so that block's value and children come out empty.
    for (qint64 i = at; i + 2 <= limit; i += 2) {
        const auto unit = bytes.u16(i);
        if (!unit)
            break;
        if (*unit == 0) {
            *end = i + 2;
            return text;
        }
        text.append(QChar(char16_t(*unit)));
    }
    *end = limit;
    return text;
}

std::optional<Block> readBlock(const Bytes& bytes, qint64 at, qint64 limit, int depth) {
    // A block starts with its total length, value length and type. The length must cover these 6
    // bytes and stay inside the parent, and depth beyond 4 is refused, so nesting cannot recurse
    // without bound.
    const auto length = bytes.u16(at), valueLength = bytes.u16(at + 2), type = bytes.u16(at + 4);
    if (!length || !valueLength || !type || *length < 6 || at + *length > limit || depth > 4)
        return std::nullopt;
    const qint64 end = at + *length;
    Block block;
    qint64 next = 0;
    block.key = wideString(bytes, at + 6, end, &next);
    block.text = *type == 1;
    const qint64 valueAt = aligned(next);
    // A text value's length counts UTF-16 units and is doubled to bytes. Any value is clamped to
    // what remains of the block: 10 declared units with 12 bytes left give 12 bytes.
    const qint64 valueSize = std::min<qint64>(block.text ? *valueLength * 2 : *valueLength,
                                              std::max<qint64>(0, end - valueAt));
    block.value = bytes.slice(valueAt, valueSize);
    // Children start at the next 4-byte boundary after the value. A child that does not parse ends
    // the list, keeping those read before it.
    for (qint64 child = aligned(valueAt + valueSize); child + 6 <= end;) {
        const auto inner = readBlock(bytes, child, end, depth + 1);
        if (!inner)
            break;
        // The length is readable because readBlock just succeeded at child, and it is at least 6,
        // so child always moves forward.
        const qint64 size = *bytes.u16(child);
        block.children.append(*inner);
        child = aligned(child + size);
    }
    return block;
}

QString textValue(QByteArrayView value) {
    const Bytes bytes(value);
    qint64 end = 0;
    // The value is read up to its first zero unit, or to the end of its bytes.
    return wideString(bytes, 0, value.size(), &end);
}

// "\VarFileInfo\Translation"'s first language and code page as eight hex digits.
QString firstTranslation(const Block& root) {
    for (const Block& info : root.children) {
        if (info.key != QLatin1String("VarFileInfo"))
            continue;
        for (const Block& var : info.children) {
            const Bytes value(var.value);
            // Only the first language and code-page pair of a Translation value counts, and a
            // value shorter than 4 bytes is passed over. Example: language 0x1A and code page
            // 0x3A4 give "001A03A4".
            const auto language = value.u16(0), codePage = value.u16(2);
            if (var.key == QLatin1String("Translation") && language && codePage)
                return QStringLiteral("%1%2")
                    .arg(*language, 4, 16, QLatin1Char('0'))
                    .arg(*codePage, 4, 16, QLatin1Char('0'))
                    .toUpper();
        }
    }
    // DefaultTable is used when there is no VarFileInfo block or no readable Translation.
    return DefaultTable;
}

} // namespace

TVersionObject TVersionObject::parse(QByteArrayView file) {
    TVersionObject object;
    const auto resource = PeImage(file).versionResource();
    if (!resource)
        return object;
    const Bytes bytes(*resource);
    const auto root = readBlock(bytes, 0, bytes.size(), 0);
    if (!root)
        return object;
    const QString table = firstTranslation(*root);
    for (const Block& info : root->children) {
        if (info.key != QLatin1String("StringFileInfo"))
            continue;
        for (const Block& strings : info.children) {
            // Keys are compared without case because the formatted translation is upper-case,
            // while the resource may spell its hex digits in lower case.
            if (strings.key.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            for (const Block& value : strings.children)
                object.values_.insert(value.key.toUpper(), textValue(value.value));
            // Only the first matching table is read. If none matches, the object stays empty even
            // when other tables exist.
            return object;
        }
    }
    return object;
}

TVersionObject TVersionObject::read(const QString& fileName) {
    QFile file(fileName);
    // A file that cannot be opened, or one over MaxFileSize, gives an empty object before anything
    // is read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return {};
    return parse(file.readAll());
}

QString TVersionObject::value(const QString& name) const {
    // parse stores names upper-case, so the lookup upper-cases too.
    return values_.value(name.toUpper());
}

} // namespace lanora::platform
