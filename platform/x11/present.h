// The flip chain on X: two buffers of the mode's size in this process (in
// memory shared with the server where it can reach it), shown by putting
// them into our child window, scaled by a whole number where the screen
// allows.
#pragma once

#include <cstdint>

#include "logic.h"

namespace x11 {

// Makes the two buffers of a `width` x `height` picture shown at `placement`
// in the child window. False when they cannot be made.
bool createFlipChain(std::uint32_t width, std::uint32_t height, const Placement& placement);

// Stops waiting for puts to complete: one the server refused never will.
void forgetPutsInFlight();

// Waits until the server has read every buffer, then frees them.
void destroyFlipChain();

}  // namespace x11
