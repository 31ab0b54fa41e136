#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace lanora::ui {

// Reads a picture a PC sent (BMP, PNG or ICO, told apart by their contents) without trusting
// it: a file that does not decode, or whose size is beyond what the reader may allocate or
// beyond `largest` (when given), gives a null image.
QImage readPicture(const QByteArray& bytes, QSize largest = {});

// The most memory one picture may take: a screen of a large multi-monitor PC fits.
constexpr int PictureAllocationLimitMb = 256;
// The largest icon an application or program list holds.
inline constexpr QSize LargestIcon{256, 256};

} // namespace lanora::ui
