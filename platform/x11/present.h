// The flip chain on X: two buffers of the mode's size in this process (in
// memory shared with the server where it can reach it), shown in our child
// window scaled by a whole number where the monitor allows. Where the
// server has the Present extension a flip is presented for the display's
// next refresh; elsewhere it is put into the window at once.
#pragma once

#include <cstdint>

#include "logic.h"

namespace x11 {

// Makes the two buffers of a `width` x `height` picture shown at `fit` in
// the child window, which covers an area (monitor or client area) of
// `area`'s size. False when they cannot be made.
bool createFlipChain(std::uint32_t width, std::uint32_t height, const Fit& fit, const Area& area);

// Stops waiting for puts and presents to be read: one the server refused
// never will be.
void forgetPutsInFlight();

// Whether a flip chain made from now on may present (true by default); the
// backend's own tests take the path of servers without Present with false.
void usePresentWhereOffered(bool allowed);

// Whether a chain in a window made from now on may have the server scale
// its picture (true by default); benchmarks compare with false.
void useServerScalingWhereOffered(bool allowed);

// True when the server scales the picture of the chain.
bool scaledByServer();

// True when the flip chain presents its frames.
bool pacedByPresent();

// Asks the server for the refresh counter now and `span` refreshes later
// and waits for both answers, or until waiting longer is pointless (an
// unmapped window's refreshes are slow); presented chains only.
void sampleRefreshes(std::uint32_t span);

// Waits until the server has read every buffer, then frees them.
void destroyFlipChain();

}  // namespace x11
