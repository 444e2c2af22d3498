// The core's side of the flip chain: locking, presenting and clearing
// through the platform, and the bookkeeping of what each buffer holds.
#include <cstring>

#include "Corvane.h"

namespace {

void forgetDrawnAreas(DisplayState& state) {
  for (DrawnArea& area : state.drawnArea) {
    area.known = false;
  }
}

}  // namespace

void lockFrameBuffer(DisplayState& state) {
  LockedBuffer locked{};
  if (!lockBackBuffer(*state.platform, locked)) {
    fatalError(state, 565, "Couldn't lock surface");
  }
  if (locked.contentLost) {
    forgetDrawnAreas(state);
  }
  state.lockedPixels = locked.pixels;
  state.lockedPitch = locked.pitch;
  state.lockedWidth = locked.width;
  state.lockedHeight = locked.height;
}

void presentLockedFrame(DisplayState& state) {
  if (presentFrame(*state.platform)) {
    state.backBufferIndex ^= 1;
  } else {
    // Whether the buffers were swapped is unknown: so is what each holds.
    forgetDrawnAreas(state);
  }
  state.lockedPixels = nullptr;
}

void abandonLockedFrame(DisplayState& state) {
  unlockBackBuffer(*state.platform);
  state.lockedPixels = nullptr;
}

void clearLockedBuffer(const DisplayState& state) {
  const std::size_t bytesPerPixel = DisplayState::depthPreference[state.depthCursor] / 8;
  const std::size_t rowBytes = std::size_t{state.lockedWidth} * bytesPerPixel;
  for (std::uint32_t row = 0; row < state.lockedHeight; ++row) {
    std::memset(state.lockedPixels + static_cast<std::ptrdiff_t>(row) * state.lockedPitch, 0,
                rowBytes);
  }
}

void clearFlipChain(DisplayState& state) {
  // Clear the back buffer, flip, and clear the other one: both end black.
  for (int pass = 0; pass < 2; ++pass) {
    lockFrameBuffer(state);
    clearLockedBuffer(state);
    state.drawnArea[state.backBufferIndex] = DrawnArea{true, 0, 0, 0, 0};
    presentLockedFrame(state);
  }
}
