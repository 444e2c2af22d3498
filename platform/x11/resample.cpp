// Nearest-neighbour resampling of a picture to any size: a table of source
// columns, and rows gathered once and copied where the source row repeats.
#include <cstring>

#include "logic.h"

namespace x11 {

std::uint32_t nearestSource(std::uint32_t target, std::uint32_t sourceSize,
                            std::uint32_t targetSize) {
  return static_cast<std::uint32_t>((2 * std::uint64_t{target} + 1) * sourceSize /
                                    (2 * std::uint64_t{targetSize}));
}

void nearestColumns(std::uint32_t sourceWidth, std::uint32_t targetWidth,
                    std::uint32_t bytesPerPixel, std::uint32_t* columns) {
  for (std::uint32_t x = 0; x < targetWidth; ++x) {
    columns[x] = nearestSource(x, sourceWidth, targetWidth) * bytesPerPixel;
  }
}

namespace {

template <typename Pixel>
void gatherRow(const std::uint8_t* from, std::uint8_t* to, std::uint32_t width,
               const std::uint32_t* columns) {
  auto* out = reinterpret_cast<Pixel*>(to);
  for (std::uint32_t x = 0; x < width; ++x) {
    std::memcpy(&out[x], from + columns[x], sizeof(Pixel));
  }
}

void gatherRow24(const std::uint8_t* from, std::uint8_t* to, std::uint32_t width,
                 const std::uint32_t* columns) {
  for (std::uint32_t x = 0; x < width; ++x, to += 3) std::memcpy(to, from + columns[x], 3);
}

}  // namespace

void resamplePicture(const std::uint8_t* source, std::ptrdiff_t sourcePitch,
                     std::uint32_t sourceHeight, std::uint8_t* target, std::ptrdiff_t targetPitch,
                     std::uint32_t targetWidth, std::uint32_t targetHeight,
                     std::uint32_t bytesPerPixel, const std::uint32_t* columns) {
  const std::size_t rowBytes = std::size_t{targetWidth} * bytesPerPixel;
  std::uint32_t previous = 0;
  for (std::uint32_t y = 0; y < targetHeight; ++y) {
    const std::uint32_t from = nearestSource(y, sourceHeight, targetHeight);
    std::uint8_t* to = target + static_cast<std::ptrdiff_t>(y) * targetPitch;
    if (y > 0 && from == previous) {
      std::memcpy(to, to - targetPitch, rowBytes);
      continue;
    }
    previous = from;
    const std::uint8_t* row = source + static_cast<std::ptrdiff_t>(from) * sourcePitch;
    if (bytesPerPixel == 4) {
      gatherRow<std::uint32_t>(row, to, targetWidth, columns);
    } else if (bytesPerPixel == 2) {
      gatherRow<std::uint16_t>(row, to, targetWidth, columns);
    } else {
      gatherRow24(row, to, targetWidth, columns);
    }
  }
}

}  // namespace x11
