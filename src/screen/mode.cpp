#include "screen/setup.h"

namespace {

// Ordered by width, then height: the first mode that fits has the least area.
constexpr ModeSize modeLadder[] = {{320, 200}, {320, 240}, {320, 400}, {512, 384},
                                   {640, 400}, {640, 480}, {800, 600}};

}  // namespace

ModeSize displayModeFor(std::int32_t requestedWidth, std::int32_t requestedHeight,
                        ModeSize fallback) {
  for (const ModeSize& mode : modeLadder) {
    if (std::int64_t{mode.width} >= requestedWidth && std::int64_t{mode.height} >= requestedHeight) {
      return mode;
    }
  }
  return fallback;
}

void chooseDisplayMode(DisplayState& state, std::int32_t requestedWidth,
                       std::int32_t requestedHeight) {
  const ModeSize mode =
      displayModeFor(requestedWidth, requestedHeight, {state.modeWidth, state.modeHeight});
  state.modeWidth = mode.width;
  state.modeHeight = mode.height;
}
