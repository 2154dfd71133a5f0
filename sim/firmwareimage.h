#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

// How the simulated controller learns its firmware version from an image: the
// first "KVFW" in the image, followed by the version as a little-endian
// signed 16-bit number in hundredths (123 is 1.23), the value ":U04#" then
// reports. An image without the marker leaves the version the simulator was
// started with.
namespace firmwareimage {

inline constexpr char kMarker[] = "KVFW";
inline constexpr qsizetype kMarkerOffset = 0x100; // where make() puts it

// An image of exactly `size` bytes: a Cortex-M vector table (stack, entry),
// the marker and version at kMarkerOffset when the image is long enough, and
// a pattern that differs from page to page, so that a page written to the
// wrong place shows in a comparison.
QByteArray make(int16_t version, qsizetype size);

std::optional<int16_t> versionOf(QByteArrayView image);

} // namespace firmwareimage
