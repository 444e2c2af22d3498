// Giving a buffer back unshown, and clearing the buffers of a new chain.
#include <cstring>

#include "frame/frame.h"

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
