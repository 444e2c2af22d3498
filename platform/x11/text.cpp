#include "text.h"

namespace x11 {

namespace {

constexpr std::uint32_t replacementCharacter = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one character at text[0 .. length) into `character` and returns
// the bytes it took. A malformed sequence gives U+FFFD and takes its lead
// byte and the continuation bytes that were valid so far.
std::size_t decodeUtf8(const unsigned char* text, std::size_t length, std::uint32_t& character) {
  const unsigned char lead = text[0];
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  std::size_t needed = 0;
  std::uint32_t value = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    character = replacementCharacter;
    return 1;
  }
  std::size_t used = 1;
  for (std::size_t i = 0; i < needed; ++i) {
    if (used >= length) {
      character = replacementCharacter;
      return used;
    }
    const unsigned char next = text[used];
    const bool valid = i == 0 ? (next >= low && next <= high) : isContinuation(next);
    if (!valid) {
      character = replacementCharacter;
      return used;
    }
    value = (value << 6) | (next & 0x3Fu);
    ++used;
  }
  character = value;
  return used;
}

}  // namespace

std::size_t lowBytesOfUtf8(const unsigned char* text, std::size_t length, char* out,
                           std::size_t capacity) {
  std::size_t written = 0;
  std::size_t at = 0;
  while (at < length && written + 1 < capacity) {
    std::uint32_t character = 0;
    at += decodeUtf8(text + at, length - at, character);
    if (character == 0) {
      break;
    }
    if (character > 0xFFFF) {
      // Two UTF-16 code units: the high and the low surrogate.
      const std::uint32_t offset = character - 0x10000;
      const auto highSurrogate = static_cast<unsigned char>((0xD800 + (offset >> 10)) & 0xFF);
      const auto lowSurrogate = static_cast<unsigned char>((0xDC00 + (offset & 0x3FF)) & 0xFF);
      out[written++] = static_cast<char>(highSurrogate);
      if (lowSurrogate == 0 || written + 1 >= capacity) {
        break;
      }
      out[written++] = static_cast<char>(lowSurrogate);
    } else {
      const auto byte = static_cast<unsigned char>(character & 0xFF);
      if (byte == 0) {
        break;  // a zero byte ends the 8-bit title, as it does a Java title's
      }
      out[written++] = static_cast<char>(byte);
    }
  }
  out[written] = '\0';
  return written;
}

std::size_t latin1ToUtf8(const char* text, char* out, std::size_t capacity) {
  std::size_t written = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte < 0x80) {
      if (written + 1 >= capacity) break;
      out[written++] = static_cast<char>(byte);
    } else {
      if (written + 2 >= capacity) break;
      out[written++] = static_cast<char>(0xC0 | (byte >> 6));
      out[written++] = static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  out[written] = '\0';
  return written;
}

}  // namespace x11
