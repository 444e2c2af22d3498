// Nearest-neighbour scaling of a picture into a buffer of another size,
// where the platform shows the picture scaled and leaves the scaling to the
// library: by a whole multiple, or resampled to any size. Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform.h"

// Nearest-neighbour widening of one row: each of the `width` source pixels
// is written `scale` times in a row.
void widenRow32(const std::uint32_t* source, std::uint32_t* target, std::uint32_t width,
                std::uint32_t scale);
void widenRow16(const std::uint16_t* source, std::uint16_t* target, std::uint32_t width,
                std::uint32_t scale);

// Scales a picture of `width` x `height` pixels of `bytesPerPixel` (2 or 4)
// by `scale` into `target`: every row widened once, then copied to the
// scale - 1 rows below it.
void scalePicture(const std::uint8_t* source, std::ptrdiff_t sourcePitch, std::uint8_t* target,
                  std::ptrdiff_t targetPitch, std::uint32_t width, std::uint32_t height,
                  std::uint32_t bytesPerPixel, std::uint32_t scale);

// Nearest-neighbour resampling to any size. Target pixel x takes source
// pixel ((2x + 1) * sourceSize) / (2 * targetSize): the one under its
// centre. `columns` gets `targetWidth` byte offsets into a source row.
void nearestColumns(std::uint32_t sourceWidth, std::uint32_t targetWidth,
                    std::uint32_t bytesPerPixel, std::uint32_t* columns);
std::uint32_t nearestSource(std::uint32_t target, std::uint32_t sourceSize,
                            std::uint32_t targetSize);

// Resamples a picture of `sourceHeight` rows into `targetWidth` x
// `targetHeight` pixels of `bytesPerPixel` (2, 3 or 4), the columns picked
// by `columns` (from nearestColumns): each target row whose source row is
// the row above's is a copy of it, the others are gathered.
void resamplePicture(const std::uint8_t* source, std::ptrdiff_t sourcePitch,
                     std::uint32_t sourceHeight, std::uint8_t* target, std::ptrdiff_t targetPitch,
                     std::uint32_t targetWidth, std::uint32_t targetHeight,
                     std::uint32_t bytesPerPixel, const std::uint32_t* columns);

// The source columns of a resampling, kept from frame to frame, and the
// sizes they were made for.
struct ScaleColumns {
  std::vector<std::uint32_t> offsets;
  std::uint32_t sourceWidth = 0;
  std::uint32_t targetWidth = 0;
  std::uint32_t bytesPerPixel = 0;
};

// Scales `job`'s picture into its target: by a whole multiple when the
// sizes are one, else resampled through `columns`, made anew when the
// job's sizes are not theirs.
void scaleInto(const ScaleJob& job, ScaleColumns& columns);
