#include "logic.h"

#include "screen/placement.h"

#include <algorithm>
#include <cstring>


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

Showing showingOf(const TitledWindow& window) {
  if (window.inputOnly) return Showing::never;
  if (window.viewable || window.managedState == 1 || window.managedState == 3) {
    return Showing::shown;
  }
  if (window.width <= 1 && window.height <= 1) return Showing::never;
  return Showing::pending;
}

TitledChoice chooseTitledWindow(const TitledWindow* windows, std::size_t count) {
  TitledChoice choice{count, false};
  for (std::size_t i = 0; i < count; ++i) {
    const Showing showing = showingOf(windows[i]);
    if (showing == Showing::shown) {
      choice.index = i;
      return choice;
    }
    choice.pending = choice.pending || showing == Showing::pending;
  }
  return choice;
}

Placement placePicture(std::uint32_t modeWidth, std::uint32_t modeHeight, std::uint32_t screenWidth,
                       std::uint32_t screenHeight) {
  if (modeWidth == 0 || modeHeight == 0 || modeWidth > screenWidth || modeHeight > screenHeight) {
    return {0, 0, 0};
  }
  const std::uint32_t across = screenWidth / modeWidth;
  const std::uint32_t down = screenHeight / modeHeight;
  const std::uint32_t scale = across < down ? across : down;
  return {scale, static_cast<std::int32_t>((screenWidth - scale * modeWidth) / 2),
          static_cast<std::int32_t>((screenHeight - scale * modeHeight) / 2)};
}

Placement followPicture(std::uint32_t modeWidth, std::uint32_t modeHeight,
                        std::uint32_t screenWidth, std::uint32_t screenHeight) {
  Placement placement = placePicture(modeWidth, modeHeight, screenWidth, screenHeight);
  if (placement.scale != 0) return placement;
  // Division truncates towards zero: a negative margin cuts the smaller half
  // on the left and at the top.
  const auto margin = [](std::uint32_t screen, std::uint32_t mode) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(screen) - mode) / 2);
  };
  return {1, margin(screenWidth, modeWidth), margin(screenHeight, modeHeight)};
}

Fit fitOfPlacement(const Placement& placement, std::uint32_t width, std::uint32_t height) {
  return {placement.left, placement.top, placement.scale * width, placement.scale * height};
}

Fit fitPicture(std::uint32_t width, std::uint32_t height, std::uint32_t areaWidth,
               std::uint32_t areaHeight, Scaling scaling) {
  if (width == 0 || height == 0 || areaWidth == 0 || areaHeight == 0) return {0, 0, 0, 0};
  const PicturePlacement placed = placeInClientArea(width, height, areaWidth, areaHeight, scaling);
  if (placed.target.width == 0 || placed.target.height == 0) return {0, 0, 0, 0};
  // A picture cut to the area (whole-number scaling into a smaller area) is
  // the whole picture at scale 1, placed so that the shown part lands on
  // the target: the parts cut off lie outside the area.
  Fit fit{placed.target.left, placed.target.top, placed.target.width, placed.target.height};
  if (placed.source.width < width) {
    fit.left -= placed.source.left;
    fit.width = width;
  }
  if (placed.source.height < height) {
    fit.top -= placed.source.top;
    fit.height = height;
  }
  return fit;
}

std::size_t monitorHolding(const Area* monitors, std::size_t count, const Area& window) {
  const std::int64_t centreX = window.x + static_cast<std::int64_t>(window.width / 2);
  const std::int64_t centreY = window.y + static_cast<std::int64_t>(window.height / 2);
  std::size_t best = 0;
  std::int64_t bestOverlap = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Area& m = monitors[i];
    const std::int64_t right = m.x + static_cast<std::int64_t>(m.width);
    const std::int64_t bottom = m.y + static_cast<std::int64_t>(m.height);
    if (centreX >= m.x && centreX < right && centreY >= m.y && centreY < bottom) return i;
    const std::int64_t across =
        std::min<std::int64_t>(right, window.x + static_cast<std::int64_t>(window.width)) -
        std::max<std::int64_t>(m.x, window.x);
    const std::int64_t down =
        std::min<std::int64_t>(bottom, window.y + static_cast<std::int64_t>(window.height)) -
        std::max<std::int64_t>(m.y, window.y);
    if (across > 0 && down > 0 && across * down > bestOverlap) {
      best = i;
      bestOverlap = across * down;
    }
  }
  return best;
}

double modeRefreshRate(unsigned long dotClock, unsigned totalWidth, unsigned totalHeight,
                       bool interlaced, bool doubleScan) {
  if (dotClock == 0 || totalWidth == 0 || totalHeight == 0) return 0;
  double rate = static_cast<double>(dotClock) /
                (static_cast<double>(totalWidth) * static_cast<double>(totalHeight));
  if (interlaced) rate *= 2;
  if (doubleScan) rate /= 2;
  return rate;
}

}  // namespace x11
