// The text of window titles: the library reads a title as 8-bit text, as it
// reads a Java title, and X windows carry theirs as UTF-8 or ISO 8859-1.
// Plain functions without X calls, testable alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace x11 {

// Writes a window title given as UTF-8 as 8-bit text, the way the library
// reads Java titles: the low byte of each UTF-16 code unit, so a character
// beyond U+FFFF gives the low bytes of its surrogate pair. A malformed
// sequence reads as U+FFFD. Stops at a zero character or after capacity - 1
// bytes, always ends `out` with a zero byte, and returns the bytes written
// before it. `capacity` must be at least 1.
std::size_t lowBytesOfUtf8(const unsigned char* text, std::size_t length, char* out,
                           std::size_t capacity);

// Writes 8-bit (ISO 8859-1) text as UTF-8, stopping at its zero byte or when
// `out` is full, ends `out` with a zero byte and returns the bytes before it.
std::size_t latin1ToUtf8(const char* text, char* out, std::size_t capacity);

}  // namespace x11
