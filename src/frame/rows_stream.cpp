// The streaming rows: the same bytes as the ordinary rows, whole 64-byte
// lines of the destination written with non-temporal stores.
#include "rows_x86.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)

#include <cstdint>
#include <cstring>

namespace rowsx86 {

// ------------------------------------------------------- streaming rows
//
// On Zen 4, rows that miss the caches run faster with 256-bit loads and
// streamed stores than with 512-bit ones (BENCHMARKS.md), so the AVX-512
// streaming rows move memory in halves.
//
// A streaming row finds the first 64-byte boundary in its destination row,
// writes the bytes before it with the ordinary row, every whole line from
// there with non-temporal stores (which need the alignment), and the bytes
// after the last whole line with the ordinary row again.

struct StreamedLines {
  std::size_t start;  // bytes into the row where the first whole line begins
  std::size_t end;    // where the last whole line ends; start == end if none
};

StreamedLines streamedLines(const std::uint8_t* destination, std::size_t rowBytes) {
  const std::size_t start = (64 - reinterpret_cast<std::uintptr_t>(destination) % 64) % 64;
  if (start + 64 > rowBytes) {
    return {0, 0};
  }
  return {start, start + (rowBytes - start) / 64 * 64};
}

// Streaming rows run only where SSE2 does, so the fence is always there
// when it is needed.
__attribute__((target("sse2"))) void fenceStreamedStores() { _mm_sfence(); }

ROW_ENTRY("sse2")
void streamTo32Sse2(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width) {
  if (width <= 0) {
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(source);
  const StreamedLines lines = streamedLines(destination, rowBytes);
  std::memcpy(destination, bytes, lines.start);
  for (std::size_t at = lines.start; at < lines.end; at += 64) {
    const auto* from = reinterpret_cast<const __m128i*>(bytes + at);
    auto* to = reinterpret_cast<__m128i*>(destination + at);
    const __m128i a = _mm_loadu_si128(from);
    const __m128i b = _mm_loadu_si128(from + 1);
    const __m128i c = _mm_loadu_si128(from + 2);
    const __m128i d = _mm_loadu_si128(from + 3);
    _mm_stream_si128(to, a);
    _mm_stream_si128(to + 1, b);
    _mm_stream_si128(to + 2, c);
    _mm_stream_si128(to + 3, d);
  }
  std::memcpy(destination + lines.end, bytes + lines.end, rowBytes - lines.end);
}

#if CORVANE_ROWS_WIDE

// At 16 bpp a line holds 32 whole pixels when the row starts on an even
// address, as surface rows do; a row on an odd one is not streamed.
ROW_ENTRY("avx2")
void streamTo16Avx2(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width) {
  const StreamedLines lines =
      streamedLines(destination, static_cast<std::size_t>(width < 0 ? 0 : width) * 2);
  if (lines.start == lines.end || lines.start % 2 != 0) {
    rowTo16Avx2(source, destination, width);
    return;
  }
  rowTo16Avx2(source, destination, static_cast<std::int32_t>(lines.start / 2));
  for (std::size_t at = lines.start; at < lines.end; at += 64) {
    const std::uint32_t* const pixels = source + at / 2;
    for (std::size_t half = 0; half < 2; ++half) {
      const __m256i low = values565Avx2(load8(pixels + 16 * half));
      const __m256i high = values565Avx2(load8(pixels + 16 * half + 8));
      _mm256_stream_si256(reinterpret_cast<__m256i*>(destination + at + 32 * half),
                          _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8));
    }
  }
  const auto done = static_cast<std::int32_t>(lines.end / 2);
  rowTo16Avx2(source + done, destination + lines.end, width - done);
}

ROW_STEP(AVX512_BW) __m512i load16Halves(const std::uint32_t* source) {
  return _mm512_inserti64x4(
      _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source))),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 8)), 1);
}

// 64 bytes to a 64-byte aligned line, with non-temporal stores.
ROW_STEP(AVX512_BW) void streamLine(std::uint8_t* destination, __m512i bytes) {
  auto* const at = reinterpret_cast<__m256i*>(destination);
  _mm256_stream_si256(at, _mm512_castsi512_si256(bytes));
  _mm256_stream_si256(at + 1, _mm512_extracti64x4_epi64(bytes, 1));
}

ROW_ENTRY(AVX512_BW)
void streamTo16Avx512(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width) {
  const StreamedLines lines =
      streamedLines(destination, static_cast<std::size_t>(width < 0 ? 0 : width) * 2);
  if (lines.start == lines.end || lines.start % 2 != 0) {
    rowTo16Avx512(source, destination, width);
    return;
  }
  rowTo16Avx512(source, destination, static_cast<std::int32_t>(lines.start / 2));
  for (std::size_t at = lines.start; at < lines.end; at += 64) {
    const std::uint32_t* const pixels = source + at / 2;
    streamLine(destination + at, pack565Avx512(load16Halves(pixels), load16Halves(pixels + 16)));
  }
  const auto done = static_cast<std::int32_t>(lines.end / 2);
  rowTo16Avx512(source + done, destination + lines.end, width - done);
}

// 24 bpp rows stream whole 64-pixel blocks: 192 bytes, three lines, from
// the first pixel that starts on a 64-byte boundary. That is pixel k with
// 3k = -address (mod 64); as 3 x 43 = 1 (mod 64), k = -address x 43
// (mod 64). Up to 63 pixels before it and the last few after the last
// block are stored as usual.
std::int32_t firstAlignedPixel24(const std::uint8_t* destination) {
  return static_cast<std::int32_t>((64 - reinterpret_cast<std::uintptr_t>(destination) % 64) * 43 %
                                   64);
}

ROW_ENTRY("avx2")
void streamTo24Avx2(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width) {
  const std::int32_t first = firstAlignedPixel24(destination);
  if (width - first < 64) {
    rowTo24Avx2(source, destination, width);
    return;
  }
  rowTo24Avx2(source, destination, first);
  std::int32_t x = first;
  for (; width - x >= 64; x += 64) {
    std::uint8_t* const at = destination + 3 * static_cast<std::size_t>(x);
    store24(at, gather24(source + x), true);
    store24(at + 96, gather24(source + x + 32), true);
  }
  rowTo24Avx2(source + x, destination + 3 * static_cast<std::size_t>(x), width - x);
}

#endif  // CORVANE_ROWS_WIDE

}  // namespace rowsx86

#endif
