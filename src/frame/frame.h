// A frame's way into the back buffer and on to the screen, on one screen.
#pragma once

#include <cstdint>

#include "frame/state.h"

// Locks the back buffer into lockedPixels and lockedPitch, ending the
// process with report 565 when the platform cannot hand it out.
void lockFrameBuffer(DisplayState& state);
// Shows the locked back buffer, at its turn, and nulls lockedPixels.
void presentLockedFrame(DisplayState& state);
// Learns what became of the frames on their way to the screen, and with
// `wait` waits until none is.
void learnFrameNews(DisplayState& state, bool wait);
// Gives the locked back buffer back unshown and nulls lockedPixels.
void abandonLockedFrame(DisplayState& state);
// Sets every pixel of the locked back buffer to zero (black).
void clearLockedBuffer(const DisplayState& state);
// Clears both buffers of a new flip chain: the screen shows black.
void clearFlipChain(DisplayState& state);
// Makes every pixel of the locked back buffer outside the centred frame of
// width x height black, clearing only what the buffer's last frame drew
// there (everything when that is unknown), and records the new frame's
// rectangle for the buffer.
void clearAroundFrame(DisplayState& state, std::int32_t width, std::int32_t height);
void blitFrame(DisplayState& state, const std::uint32_t* source, std::int32_t width,
               std::int32_t height, std::int32_t scansize);
