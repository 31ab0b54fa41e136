/*
 * Turns level masks into per-flag byte arrays and back, and builds the editor's caption lists from
 * the same X-macro tables that define the Right and Window enums. Decoding copies bit i into flag
 * i; encoding sets bit i for each nonzero flag, then keeps only the bits a list offers, which for
 * windows drops the reserved ones.
 */
#include "operators/rights.h"

#include <cmath>

namespace lanora::operators {

const std::array<FlagCaption, RightCount>& rightCaptions() {
#define LANORA_FLAG_CAPTION(bit, name, caption) FlagCaption{bit, caption},
    static const std::array<FlagCaption, RightCount> captions{LANORA_RIGHTS(LANORA_FLAG_CAPTION)};
    return captions;
}

const std::array<FlagCaption, 16>& windowCaptions() {
    static const std::array<FlagCaption, 16> captions{LANORA_WINDOWS(LANORA_FLAG_CAPTION)};
    return captions;
#undef LANORA_FLAG_CAPTION
}

namespace {

template <std::size_t N> std::array<quint8, N> decode(qint64 mask) {
    std::array<quint8, N> flags{};
    for (std::size_t i = 0; i < N; ++i)
        flags[i] = quint8((quint64(mask) >> i) & 1u);
    return flags;
}

template <std::size_t N> qint64 encode(const std::array<quint8, N>& flags, quint64 offered) {
    quint64 mask = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (flags[i] != 0)
            mask |= quint64(1) << i;
    // Example: window flags set at 1 and 13 give 8194, and the offered window mask clears bit 13,
    // leaving 2.
    return qint64(mask & offered);
}

// Built from the caption list, so a window added to the table is offered without further changes
// here.
quint64 offeredWindowBits() {
    quint64 bits = 0;
    for (const FlagCaption& c : windowCaptions())
        bits |= quint64(1) << c.bit;
    return bits;
}

} // namespace

TRestrictionData decodeRestrictions(qint64 mask) {
    return decode<RightCount>(mask);
}

TWindowsData decodeWindows(qint64 mask) {
    return decode<WindowCount>(mask);
}

qint64 restrictionsMask(const TRestrictionData& flags) {
    return encode(flags, ~quint64(0));
}

qint64 windowsMask(const TWindowsData& flags) {
    return encode(flags, offeredWindowBits());
}

qint64 readMask(const QVariant& field) {
    if (field.isNull())
        return 0;
    const int type = field.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double value = field.toDouble();
        // 2^63 is the first double outside qint64.
        if (!std::isfinite(value) || std::fabs(value) >= 9223372036854775808.0 ||
            value != std::trunc(value))
            return 0;
        return qint64(value);
    }
    bool ok = false;
    // Integers and text go through their string form, so a mask stored as text such as " 42 "
    // reads as 42; anything unparsable gives 0.
    const qint64 value = field.toString().trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace lanora::operators
