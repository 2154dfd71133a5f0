#include "sim/firmwareimage.h"

namespace firmwareimage {

namespace {

constexpr qsizetype kMarkerSize = sizeof(kMarker) - 1;
// The top of the smallest SRAM of the family (16 KB on the SAM3N2B), so the
// image starts on every processor.
constexpr uint32_t kStackTop = 0x20004000;
constexpr uint32_t kFlashBase = 0x00400000;
// The reset handler: Thumb code after the marker, or right after the vector
// table in an image too short for that, so it lies inside the image.
constexpr uint32_t kEntryOffset = 0x200;
constexpr uint32_t kShortEntryOffset = 8;

void putWord(QByteArray &image, qsizetype at, uint32_t value)
{
    for (int k = 0; k < 4 && at + k < image.size(); ++k)
        image[at + k] = char((value >> (8 * k)) & 0xFF);
}

} // namespace

QByteArray make(int16_t version, qsizetype size)
{
    QByteArray image(size, '\0');
    // Steps of 13 never spell the marker (its letters are 11, 16 and 17 apart).
    for (qsizetype k = 0; k < size; ++k)
        image[k] = char(uint8_t(k * 13 + (k >> 9)));
    putWord(image, 0, kStackTop);
    const uint32_t entry = size > qsizetype(kEntryOffset + 1) ? kEntryOffset : kShortEntryOffset;
    putWord(image, 4, (kFlashBase + entry) | 1);
    if (size >= kMarkerOffset + kMarkerSize + 2) {
        std::copy_n(kMarker, kMarkerSize, image.begin() + kMarkerOffset);
        image[kMarkerOffset + kMarkerSize] = char(uint16_t(version) & 0xFF);
        image[kMarkerOffset + kMarkerSize + 1] = char(uint16_t(version) >> 8);
    }
    return image;
}

std::optional<int16_t> versionOf(QByteArrayView image)
{
    const qsizetype at = image.indexOf(QByteArrayView(kMarker, kMarkerSize));
    if (at < 0 || at + kMarkerSize + 2 > image.size())
        return std::nullopt;
    const auto low = uint8_t(image[at + kMarkerSize]);
    const auto high = uint8_t(image[at + kMarkerSize + 1]);
    return int16_t(uint16_t(low | high << 8));
}

} // namespace firmwareimage
