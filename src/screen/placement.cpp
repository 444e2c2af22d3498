#include "screen/placement.h"

#include <algorithm>

namespace {

// One axis of a placement: the picture's part [sourceStart, +sourceLength)
// onto the client's [targetStart, +targetLength).
struct Span {
  std::uint32_t sourceStart, sourceLength, targetStart, targetLength;
};

// The whole picture side onto `length` pixels centred in `client`.
Span centred(std::uint32_t picture, std::uint32_t length, std::uint32_t client) {
  return {0, picture, (client - length) / 2, length};
}

// Scale 1 along one side: centred when it fits, else the picture's middle
// over the whole client side.
Span atScaleOne(std::uint32_t picture, std::uint32_t client) {
  if (picture <= client) {
    return centred(picture, picture, client);
  }
  return {(picture - client) / 2, client, 0, client};
}

// picture * numerator / denominator, rounded to the nearest whole number
// (halves up). The products stay far inside 64 bits.
std::uint32_t scaledSide(std::uint32_t picture, std::uint32_t numerator,
                         std::uint32_t denominator) {
  const std::uint64_t product = std::uint64_t{picture} * numerator;
  return static_cast<std::uint32_t>((2 * product + denominator) / (2 * std::uint64_t{denominator}));
}

PicturePlacement fromSpans(const Span& across, const Span& down) {
  PicturePlacement placed{};
  if (across.targetLength == 0 || down.targetLength == 0) {
    return placed;
  }
  placed.source = {static_cast<std::int32_t>(across.sourceStart),
                   static_cast<std::int32_t>(down.sourceStart), across.sourceLength,
                   down.sourceLength};
  placed.target = {static_cast<std::int32_t>(across.targetStart),
                   static_cast<std::int32_t>(down.targetStart), across.targetLength,
                   down.targetLength};
  return placed;
}

}  // namespace

PicturePlacement placeInClientArea(std::uint32_t pictureWidth, std::uint32_t pictureHeight,
                                   std::uint32_t clientWidth, std::uint32_t clientHeight,
                                   Scaling scaling) {
  if (clientWidth == 0 || clientHeight == 0 || pictureWidth == 0 || pictureHeight == 0) {
    return {};
  }
  switch (scaling) {
    case Scaling::stretch:
      return fromSpans({0, pictureWidth, 0, clientWidth}, {0, pictureHeight, 0, clientHeight});
    case Scaling::integer: {
      const std::uint32_t scale = std::min(clientWidth / pictureWidth, clientHeight / pictureHeight);
      if (scale == 0) {
        return fromSpans(atScaleOne(pictureWidth, clientWidth),
                         atScaleOne(pictureHeight, clientHeight));
      }
      return fromSpans(centred(pictureWidth, pictureWidth * scale, clientWidth),
                       centred(pictureHeight, pictureHeight * scale, clientHeight));
    }
    case Scaling::aspect:
      break;
  }
  // Aspect: the side that binds fills the client area, the other follows
  // the picture's ratio.
  const bool widthBinds =
      std::uint64_t{clientWidth} * pictureHeight <= std::uint64_t{clientHeight} * pictureWidth;
  const std::uint32_t width =
      widthBinds ? clientWidth : scaledSide(pictureWidth, clientHeight, pictureHeight);
  const std::uint32_t height =
      widthBinds ? scaledSide(pictureHeight, clientWidth, pictureWidth) : clientHeight;
  return fromSpans(centred(pictureWidth, width, clientWidth),
                   centred(pictureHeight, height, clientHeight));
}

PixelRect wholePictureRect(std::uint32_t pictureWidth, std::uint32_t pictureHeight,
                           std::uint32_t clientWidth, std::uint32_t clientHeight, Scaling scaling) {
  const PicturePlacement placed =
      placeInClientArea(pictureWidth, pictureHeight, clientWidth, clientHeight, scaling);
  if (placed.target.width == 0 || placed.target.height == 0) {
    return {};
  }
  // A cut side is shown at scale 1: the cut parts keep their size beside
  // the target. An uncut side has its source at 0 and its whole length.
  return {placed.target.left - placed.source.left, placed.target.top - placed.source.top,
          placed.target.width + (pictureWidth - placed.source.width),
          placed.target.height + (pictureHeight - placed.source.height)};
}

bool fitsWhole(std::uint32_t pictureWidth, std::uint32_t pictureHeight, std::uint32_t clientWidth,
               std::uint32_t clientHeight) {
  const PicturePlacement placed =
      placeInClientArea(pictureWidth, pictureHeight, clientWidth, clientHeight, Scaling::integer);
  return placed.target.width != 0 && placed.target.height != 0 &&
         placed.source.width == pictureWidth && placed.source.height == pictureHeight;
}

std::size_t barsAround(const PixelRect& target, std::uint32_t clientWidth,
                       std::uint32_t clientHeight, PixelRect bars[4]) {
  std::size_t count = 0;
  const auto add = [&](std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom) {
    if (left < right && top < bottom) {
      bars[count++] = {left, top, static_cast<std::uint32_t>(right - left),
                       static_cast<std::uint32_t>(bottom - top)};
    }
  };
  const auto width = static_cast<std::int32_t>(clientWidth);
  const auto height = static_cast<std::int32_t>(clientHeight);
  if (target.width == 0 || target.height == 0) {
    add(0, 0, width, height);
    return count;
  }
  const std::int32_t right = target.left + static_cast<std::int32_t>(target.width);
  const std::int32_t bottom = target.top + static_cast<std::int32_t>(target.height);
  add(0, 0, width, target.top);
  add(0, bottom, width, height);
  add(0, target.top, target.left, bottom);
  add(right, target.top, width, bottom);
  return count;
}
