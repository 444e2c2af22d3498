// Row conversions from 32-bit ARGB pixels (blue in the low byte) into the
// display's pixel formats. Pure functions: they read `width` source pixels
// and write exactly `width` pixels at `destination`, which needs no alignment.
//
// The scalar rows below are the portable reference. On x86 the same
// conversions also come in vector variants (rows_x86.h and its files), on
// 64-bit ARM in a NEON variant (rows_neon.cpp), whose output is
// byte-identical; rowConverterFor picks the best one the processor runs.
#pragma once

#include <cstddef>
#include <cstdint>

using RowConverter = void (*)(const std::uint32_t* source, std::uint8_t* destination,
                              std::int32_t width);

// Depth 32: the source values unchanged (bytes B, G, R, A).
void rowTo32(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
// Depth 24: the bytes B, G, R; alpha dropped.
void rowTo24(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);
// Depth 16: little-endian 5:6:5 values, low colour bits dropped.
void rowTo16(const std::uint32_t* source, std::uint8_t* destination, std::int32_t width);

// The implementations of the 24 and 16 bpp rows. Depth 32 is a memcpy in
// every variant. The AVX-512 variants need AVX-512 F, BW and VL; the VBMI
// one also needs VBMI, whose byte permutation packs the 24 bpp rows (at
// 16 bpp it has nothing to add and uses the BW row). Neon is 64-bit ARM's,
// supported by every such processor, and has no streaming rows.
enum class RowVariant { Scalar, Sse2, Ssse3, Avx2, Avx512Bw, Avx512Vbmi, Neon };

// The variant's name, as tests and benchmarks print it.
const char* rowVariantName(RowVariant variant);

// Whether this build and this processor (and its operating system, for the
// AVX registers) can run a variant. Scalar is always supported.
bool rowVariantSupported(RowVariant variant);

// The converter of one variant for a depth of 32, 24 or 16 (any other depth
// is treated as 16, as in rowConverterFor); null if the variant is not
// supported here.
RowConverter rowConverter(std::uint32_t depth, RowVariant variant);

// The converter that blitFrame uses for a depth of 32, 24 or 16: the best
// supported variant, chosen once from the processor's features.
RowConverter rowConverterFor(std::uint32_t depth);

// Streaming rows: the same bytes as the converter of the same depth, but
// whole 64-byte lines of the destination row, aligned to 64 bytes, are
// written with non-temporal stores, which go to memory without first
// reading the line into the caches: at 32 and 16 bpp every such line, at
// 24 bpp those of the 64-pixel blocks that follow the first pixel starting
// on a line boundary. The other bytes are stored as usual. After the last streamed row
// of a frame, and before anyone else may read the destination,
// endStreamedRows must be called.
//
// The streaming converter of a variant for a depth of 32, 24 or 16; null
// when the variant has none at that depth or is not supported here.
RowConverter streamingRowConverter(std::uint32_t depth, RowVariant variant);

// The streaming converter that blitFrame uses for a depth, from the same
// variant as rowConverterFor; null if that variant has none.
RowConverter streamingRowConverterFor(std::uint32_t depth);

// Orders the streamed stores before every later store (a store fence).
void endStreamedRows();

// The data caches a frame can stay in between frames, in bytes; 0 where
// the processor does not say.
struct CacheSizes {
  std::size_t secondLevel;  // the core's own L2
  std::size_t lastLevel;    // the L3 the core shares with its neighbours
};

// This processor's caches, read on first use from its cache description
// (CPUID on x86; nothing elsewhere, where no row streams).
CacheSizes processorCaches();

// Which stores blitFrame writes a frame of so many bytes of source and
// destination with. The destination is a back buffer written every frame
// and read by the display right after, the source an array the program has
// just drawn:
// - ordinary: they fit the core's own cache (1.5 times the L2) and stay
//   there from frame to frame;
// - streaming: they cannot stay even in the L3 (more than half of it, or
//   beyond 1.5 times the L2 where no L3 is known), so they come from memory,
//   and streaming stores save the read of each destination line;
// - timed: between the two they stay in the L3 while nothing else needs it,
//   and whether they do depends on the program and the machine, so the
//   faster of the two, timed on the frames themselves (StoreTiming), wins.
// With no cache known, as for a 1 MiB L2 and no L3.
enum class FrameStores : std::uint8_t { ordinary, streaming, timed };
FrameStores storesForFrame(std::size_t frameBytes, CacheSizes caches);

// The most bytes of source and destination together that a frame may have
// and not always stream: half the L3, or 1.5 times the L2 where that is
// more or no L3 is known.
std::size_t streamingThresholdBytes(CacheSizes caches);

// The choice between ordinary and streaming stores for timed frames: every
// `timedPeriod` frames, four frames are written with ordinary stores and
// four with streaming ones; the fastest of the last two of each four (the
// first two see the caches the other kind left) decides the frames until
// the next comparison.
struct StoreTiming {
  static constexpr std::uint32_t timedPeriod = 512;
  std::uint32_t frame = 0;  // frames since the last comparison began
  // The fastest compared frame of each kind (ordinary, streaming), in
  // nanoseconds per byte.
  double fastest[2] = {0, 0};
  bool streaming = false;
};
// Whether the next timed frame is written with streaming stores.
bool timedFrameStreams(const StoreTiming& timing);
// The timed frame just written took `nanosecondsPerByte`.
void noteTimedFrame(StoreTiming& timing, double nanosecondsPerByte);

// The vector converters, defined in rows_x86.cpp (rows_neon.cpp on 64-bit
// ARM): the converter of a vector variant for depth 24 or 16, or null when
// this build has none. It does not check the processor; rowConverter does.
RowConverter vectorRowConverter(std::uint32_t depth, RowVariant variant);
// The same for the streaming converters, depth 32 included.
RowConverter vectorStreamingRowConverter(std::uint32_t depth, RowVariant variant);
