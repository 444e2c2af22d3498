// The x86 vector rows' shared parts: the target attributes of their entry
// points and steps, the steps that several files use, and the entry points
// themselves (rows_x86.cpp: SSE2, SSSE3 and AVX2; rows_avx512.cpp;
// rows_stream.cpp: the streaming rows).
//
// Each entry point carries its own target attribute instead of a global -m
// flag, so these files build with the project's baseline flags and the
// binaries still start on any x86; rowConverter hands one out only after
// rows.cpp has seen the processor support it. Every variant converts whole
// blocks with vector code, then finishes the last pixels of a row with the
// scalar row (the AVX-512 rows with masked loads and stores), so the output
// is the scalar row's, byte for byte. Loads and stores are the unaligned
// forms, except the streamed stores: rows start anywhere. No load reaches
// past the source row and no store past the destination row (masked-off
// elements are neither read nor written).
//
// Stack alignment:
// - 32-bit x86 (i686 Windows): callers outside our code, the JVM's threads
//   among them, guarantee a 4-byte aligned stack, while GCC assumes 16 bytes
//   for i686. Every entry point is marked force_align_arg_pointer: it
//   realigns its own frame on entry, and 32-bit GCC can realign to whatever
//   its vector spill slots need (16 or 32 bytes), so AVX2 is safe there too.
// - 64-bit Windows guarantees 16 bytes, and GCC cannot realign a frame to 32
//   or 64 bytes under SEH: an aligned 32- or 64-byte spill could fault. The
//   AVX2 and AVX-512 kernels keep all their values in registers (x86-64 has
//   sixteen ymm and thirty-two zmm), which holds in optimised builds (the
//   win64 DLL's code has no ymm or zmm access relative to rsp or rbp); an
//   unoptimised build keeps every vector in a stack slot, so it does without
//   AVX2 and AVX-512 on 64-bit Windows.
#pragma once

#include "rows.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)

// GCC 12's AVX-512 intrinsics start some results from an undefined value
// written as `__m512i __Y = __Y;`, which -Wmaybe-uninitialized reports
// wherever they are inlined (GCC bug 105593, fixed in GCC 13). The warning
// is located in the header, so it is turned off for the header only.
#if defined(__clang__)
#include <immintrin.h>
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#include <cstdint>
#include <cstring>

#if defined(_WIN64) && !defined(__OPTIMIZE__)
#define CORVANE_ROWS_WIDE 0
#else
#define CORVANE_ROWS_WIDE 1
#endif

#define AVX512_BW "avx2,avx512f,avx512bw,avx512vl"
#define AVX512_VBMI "avx2,avx512f,avx512bw,avx512vl,avx512vbmi"

#if defined(__i386__)
#define ROW_ENTRY(features) __attribute__((target(features), force_align_arg_pointer))
#else
#define ROW_ENTRY(features) __attribute__((target(features)))
#endif
#define ROW_STEP(features) __attribute__((target(features), always_inline)) inline

namespace rowsx86 {

ROW_STEP("sse2") __m128i load4(const std::uint32_t* source) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
}

ROW_STEP("sse2") void store16(std::uint8_t* destination, __m128i bytes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), bytes);
}

// Twelve bytes: the low eight, then the next four.
ROW_STEP("sse2") void store12(std::uint8_t* destination, __m128i bytes) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(destination), bytes);
  const std::int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8));
  std::memcpy(destination + 8, &last, sizeof last);
}

#if CORVANE_ROWS_WIDE

ROW_STEP("avx2") __m256i load8(const std::uint32_t* source) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
}

// Eight pixels' B, G, R bytes packed within each 128-bit lane: dwords 0..2
// and 4..6 hold the colour, dwords 3 and 7 are zero.
ROW_STEP("avx2") __m256i packLanes24(__m256i pixels) {
  const __m256i select =
      _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                       0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  return _mm256_shuffle_epi8(pixels, select);
}

// A 32-pixel block gives three 32-byte outputs. Numbering the colour dwords
// of a lane-packed input 0,1,2,4,5,6, one dword permutation per input puts
// each of its pieces where its outputs want them, and dword blends join
// neighbours:
//   out0 = A's six dwords, B's first two;   out1 = B's last four, C's first four;
//   out2 = C's last two, D's six.
struct Block24 {
  __m256i a, b, c, d;
};

ROW_STEP("avx2") Block24 gather24(const std::uint32_t* source) {
  const __m256i placeA = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
  const __m256i placeB = _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 1);
  const __m256i placeC = _mm256_setr_epi32(5, 6, 0, 0, 0, 1, 2, 4);
  const __m256i placeD = _mm256_setr_epi32(0, 0, 0, 1, 2, 4, 5, 6);
  return {_mm256_permutevar8x32_epi32(packLanes24(load8(source)), placeA),
          _mm256_permutevar8x32_epi32(packLanes24(load8(source + 8)), placeB),
          _mm256_permutevar8x32_epi32(packLanes24(load8(source + 16)), placeC),
          _mm256_permutevar8x32_epi32(packLanes24(load8(source + 24)), placeD)};
}

// Streamed stores (for the streaming rows) need 32-byte alignment.
ROW_STEP("avx2") void store32(std::uint8_t* destination, __m256i bytes, bool streamed) {
  auto* const at = reinterpret_cast<__m256i*>(destination);
  if (streamed) {
    _mm256_stream_si256(at, bytes);
  } else {
    _mm256_storeu_si256(at, bytes);
  }
}

ROW_STEP("avx2")
void store24(std::uint8_t* destination, const Block24& block, bool streamed = false) {
  store32(destination, _mm256_blend_epi32(block.a, block.b, 0xC0), streamed);
  store32(destination + 32, _mm256_blend_epi32(block.b, block.c, 0xF0), streamed);
  store32(destination + 64, _mm256_blend_epi32(block.c, block.d, 0xFC), streamed);
}

ROW_STEP("avx2") __m256i values565Avx2(__m256i pixels) {
  const __m256i masked = _mm256_and_si256(pixels, _mm256_set1_epi32(0x00F8FCF8));
  const __m256i times8 = _mm256_madd_epi16(
      _mm256_maddubs_epi16(masked, _mm256_set1_epi32(0x00014001)), _mm256_set1_epi32(0x08000001));
  return _mm256_srli_epi32(times8, 3);
}

ROW_STEP(AVX512_BW) __m512i load16(const std::uint32_t* source) {
  return _mm512_loadu_si512(source);
}

ROW_STEP(AVX512_BW) __m512i values565Avx512(__m512i pixels) {
  const __m512i masked = _mm512_and_si512(pixels, _mm512_set1_epi32(0x00F8FCF8));
  const __m512i times8 = _mm512_madd_epi16(
      _mm512_maddubs_epi16(masked, _mm512_set1_epi32(0x00014001)), _mm512_set1_epi32(0x08000001));
  return _mm512_srli_epi32(times8, 3);
}

// Thirty-two pixels' values: the pack works per 128-bit lane, giving the
// quarters of the two halves interleaved; vpermq puts them in order.
ROW_STEP(AVX512_BW) __m512i pack565Avx512(__m512i first, __m512i second) {
  const __m512i packed = _mm512_packus_epi32(values565Avx512(first), values565Avx512(second));
  return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), packed);
}

#endif  // CORVANE_ROWS_WIDE

// The entry points, each with the signature of a RowConverter.
ROW_ENTRY("sse2")
void rowTo24Sse2(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY("ssse3")
void rowTo24Ssse3(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY("sse2")
void rowTo16Sse2(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY("ssse3")
void rowTo16Ssse3(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY("sse2")
void streamTo32Sse2(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
__attribute__((target("sse2"))) void fenceStreamedStores();
#if CORVANE_ROWS_WIDE
ROW_ENTRY("avx2")
void rowTo24Avx2(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY("avx2")
void rowTo16Avx2(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY(AVX512_VBMI)
void rowTo24Avx512Vbmi(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY(AVX512_BW)
void rowTo24Avx512Bw(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY(AVX512_BW)
void rowTo16Avx512(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY("avx2")
void streamTo16Avx2(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY(AVX512_BW)
void streamTo16Avx512(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
ROW_ENTRY("avx2")
void streamTo24Avx2(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
#endif

}  // namespace rowsx86

#endif
