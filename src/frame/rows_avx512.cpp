// The AVX-512 rows: BW for 24 and 16 bpp, VBMI's byte permutation for 24.
#include "rows_x86.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)

#include <cstdint>
#include <cstring>

namespace rowsx86 {

#if CORVANE_ROWS_WIDE

// Byte selections for vpermt2b, which picks each output byte from the 128
// bytes of two sources by its index (0..63 the first, 64..127 the second).
struct ByteTable {
  alignas(64) std::uint8_t bytes[64];
};

// The 64 bytes that start `start` bytes into the B, G, R bytes of a run of
// pixels, picked from a first source holding 16 pixels from pixel `first`
// of the run and a second holding 16 from pixel `second`.
constexpr ByteTable pack24Table(int start, int first, int second) {
  ByteTable table{};
  for (int i = 0; i < 64; ++i) {
    const int pixel = (start + i) / 3;
    const int colour = (start + i) % 3;
    table.bytes[i] = static_cast<std::uint8_t>(
        pixel < first + 16 ? (pixel - first) * 4 + colour : 64 + (pixel - second) * 4 + colour);
  }
  return table;
}

// A 64-pixel block as four 16-pixel sources a, b, c, d: its 192 bytes are
// (a, b), (b, c) and (c, d) permuted. The first also packs 16 pixels from a
// alone into its first 48 bytes.
constexpr ByteTable blockTables24[3] = {pack24Table(0, 0, 16), pack24Table(64, 16, 32),
                                        pack24Table(128, 32, 48)};

ROW_STEP(AVX512_BW) __m512i table(const ByteTable& selection) {
  return _mm512_load_si512(selection.bytes);
}

// The first `count` (0..15) pixels only; the rest read as zero and are not
// touched in memory.
ROW_STEP(AVX512_BW) __m512i loadFirst(const std::uint32_t* source, std::int32_t count) {
  return _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << count) - 1), source);
}

ROW_STEP(AVX512_BW)
void storeFirstBytes(std::uint8_t* destination, __m512i bytes, std::int32_t count) {
  _mm512_mask_storeu_epi8(destination, (std::uint64_t{1} << count) - 1, bytes);
}

ROW_ENTRY(AVX512_VBMI)
void rowTo24Avx512Vbmi(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width) {
  const __m512i first = table(blockTables24[0]);
  const __m512i second = table(blockTables24[1]);
  const __m512i third = table(blockTables24[2]);
  std::int32_t x = 0;
  for (; width - x >= 64; x += 64, destination += 192) {
    const __m512i a = load16(source + x);
    const __m512i b = load16(source + x + 16);
    const __m512i c = load16(source + x + 32);
    const __m512i d = load16(source + x + 48);
    _mm512_storeu_si512(destination, _mm512_permutex2var_epi8(a, first, b));
    _mm512_storeu_si512(destination + 64, _mm512_permutex2var_epi8(b, second, c));
    _mm512_storeu_si512(destination + 128, _mm512_permutex2var_epi8(c, third, d));
  }
  // Then 16 pixels at a time, and the last few through masks: 48 bytes or
  // fewer of each permutation are stored.
  for (; width - x >= 16; x += 16, destination += 48) {
    storeFirstBytes(destination, _mm512_permutexvar_epi8(first, load16(source + x)), 48);
  }
  if (x < width) {
    const std::int32_t count = width - x;
    storeFirstBytes(destination, _mm512_permutexvar_epi8(first, loadFirst(source + x, count)),
                    3 * count);
  }
}

// Without VBMI: pshufb packs each 128-bit lane's four pixels into its low
// twelve bytes (dwords 0..2 of the lane), then vpermt2d gathers the colour
// dwords (0, 1, 2, 4, 5, 6, 8, ...) of two sources into whole outputs.
ROW_STEP(AVX512_BW) __m512i packLanes24Avx512(__m512i pixels) {
  const __m512i select =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  return _mm512_shuffle_epi8(pixels, select);
}

// Of (a, b): a's twelve colour dwords, b's first four.
ROW_STEP(AVX512_BW) __m512i firstOf24Avx512() {
  return _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20);
}

// 64 pixels into 192 bytes.
ROW_STEP(AVX512_BW) void block24Avx512Bw(const std::uint32_t* source, std::uint8_t* destination) {
  // Of (b, c): b's last eight, c's first eight.
  const __m512i second =
      _mm512_setr_epi32(5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25);
  // Of (c, d): c's last four, d's twelve.
  const __m512i third =
      _mm512_setr_epi32(10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30);
  const __m512i a = packLanes24Avx512(load16(source));
  const __m512i b = packLanes24Avx512(load16(source + 16));
  const __m512i c = packLanes24Avx512(load16(source + 32));
  const __m512i d = packLanes24Avx512(load16(source + 48));
  _mm512_storeu_si512(destination, _mm512_permutex2var_epi32(a, firstOf24Avx512(), b));
  _mm512_storeu_si512(destination + 64, _mm512_permutex2var_epi32(b, second, c));
  _mm512_storeu_si512(destination + 128, _mm512_permutex2var_epi32(c, third, d));
}

ROW_ENTRY(AVX512_BW)
void rowTo24Avx512Bw(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width) {
  std::int32_t x = 0;
  for (; width - x >= 64; x += 64, destination += 192) {
    block24Avx512Bw(source + x, destination);
  }
  const __m512i first = firstOf24Avx512();
  for (; width - x >= 16; x += 16, destination += 48) {
    storeFirstBytes(destination,
                    _mm512_permutexvar_epi32(first, packLanes24Avx512(load16(source + x))), 48);
  }
  if (x < width) {
    const std::int32_t count = width - x;
    const __m512i pixels = packLanes24Avx512(loadFirst(source + x, count));
    storeFirstBytes(destination, _mm512_permutexvar_epi32(first, pixels), 3 * count);
  }
}

// 16 bpp: the AVX2 arithmetic on sixteen pixels at a time.
ROW_ENTRY(AVX512_BW)
void rowTo16Avx512(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width) {
  std::int32_t x = 0;
  for (; width - x >= 32; x += 32, destination += 64) {
    _mm512_storeu_si512(destination, pack565Avx512(load16(source + x), load16(source + x + 16)));
  }
  if (width - x >= 16) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination),
                        _mm512_cvtepi32_epi16(values565Avx512(load16(source + x))));
    x += 16;
    destination += 32;
  }
  if (x < width) {
    const std::int32_t count = width - x;
    _mm256_mask_storeu_epi16(destination, static_cast<__mmask16>((1u << count) - 1),
                             _mm512_cvtepi32_epi16(values565Avx512(loadFirst(source + x, count))));
  }
}

#endif  // CORVANE_ROWS_WIDE

}  // namespace rowsx86

#endif
