// NEON variants of rowTo24 and rowTo16 for 64-bit ARM, where NEON is part
// of the architecture: no processor check is needed.
//
// Both rows load pixels with LD4, which splits 16 (or 8) pixels into one
// register per byte of the pixel: blue, green, red, alpha. At 24 bpp ST3
// stores the blue, green and red registers interleaved again, which is the
// packed row itself; at 16 bpp the 5:6:5 values are assembled from the
// three registers with widening shifts and shift-right-and-insert. Blocks of
// 16 pixels, then one of 8, then the scalar row for the last 0 to 7 pixels,
// so the output is the scalar row's, byte for byte. The structure loads and
// stores need no alignment, and none reaches past its row.
//
// 32 bpp stays a memcpy and there is no streaming row: ARM has no store
// that skips reading the line into the cache the way x86's non-temporal
// stores do (STNP is only a hint), and its cores detect whole-line writes
// by themselves.
#include "rows.h"

#if defined(__aarch64__) && defined(__ARM_NEON)

#include <arm_neon.h>

#include <cstdint>

namespace {

const std::uint8_t* bytesOf(const std::uint32_t* pixels) {
  return reinterpret_cast<const std::uint8_t*>(pixels);
}

void rowTo24Neon(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width) {
  std::int32_t x = 0;
  for (; width - x >= 16; x += 16, destination += 48) {
    const uint8x16x4_t bgra = vld4q_u8(bytesOf(source + x));
    vst3q_u8(destination, uint8x16x3_t{{bgra.val[0], bgra.val[1], bgra.val[2]}});
  }
  if (width - x >= 8) {
    const uint8x8x4_t bgra = vld4_u8(bytesOf(source + x));
    vst3_u8(destination, uint8x8x3_t{{bgra.val[0], bgra.val[1], bgra.val[2]}});
    x += 8;
    destination += 24;
  }
  rowTo24(source + x, destination, width - x);
}

// Eight 5:6:5 values from eight pixels' blue, green and red bytes: red's
// top five bits at the top, green's top six below them, blue's top five at
// the bottom.
uint16x8_t to565(uint8x8_t blue, uint8x8_t green, uint8x8_t red) {
  const uint16x8_t redGreen = vsriq_n_u16(vshll_n_u8(red, 8), vshll_n_u8(green, 8), 5);
  return vsriq_n_u16(redGreen, vshll_n_u8(blue, 8), 11);
}

// The values' bytes in memory order (the little-endian order of the lanes).
void store565(std::uint8_t* destination, uint16x8_t values) {
  vst1q_u8(destination, vreinterpretq_u8_u16(values));
}

void rowTo16Neon(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width) {
  std::int32_t x = 0;
  for (; width - x >= 16; x += 16, destination += 32) {
    const uint8x16x4_t bgra = vld4q_u8(bytesOf(source + x));
    store565(destination, to565(vget_low_u8(bgra.val[0]), vget_low_u8(bgra.val[1]),
                                vget_low_u8(bgra.val[2])));
    store565(destination + 16, to565(vget_high_u8(bgra.val[0]), vget_high_u8(bgra.val[1]),
                                     vget_high_u8(bgra.val[2])));
  }
  if (width - x >= 8) {
    const uint8x8x4_t bgra = vld4_u8(bytesOf(source + x));
    store565(destination, to565(bgra.val[0], bgra.val[1], bgra.val[2]));
    x += 8;
    destination += 16;
  }
  rowTo16(source + x, destination, width - x);
}

}  // namespace

RowConverter vectorRowConverter(std::uint32_t depth, RowVariant variant) {
  if (variant != RowVariant::Neon) {
    return nullptr;
  }
  return depth == 24 ? rowTo24Neon : rowTo16Neon;
}

RowConverter vectorStreamingRowConverter(std::uint32_t, RowVariant) { return nullptr; }

void endStreamedRows() {}

#endif
