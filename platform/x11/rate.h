// The display's refresh rate on X, and frames at a rate of the program's
// choosing: by the target refresh of each present where frames are
// presented, else by a clock.
#pragma once

#include <cstdint>

namespace x11 {

// A present or refresh notification completed at refresh `msc`, at `ust`
// microseconds of the server's clock. `shown` when it was a frame's.
void noteCompletion(std::uint64_t ust, std::uint64_t msc, bool shown);

// A frame is presented for refresh `target` (0: the next one): it is due
// there, and late if shown after it.
void framePresented(std::uint64_t target);

// No frame on its way will be reported shown.
void framesLost();

// How many frames may be on their way when a present returns: 1 or 2.
int frameLatency();

// The refreshes seen so far no longer tell the rate (the window went to
// another monitor, the chain was made anew).
void forgetRefreshes();

// The refresh to present the next frame at; 0 for the next one.
std::uint64_t nextPresentTarget();

// Where frames are not presented: waits, sleeping, until the next frame's
// turn by the clock.
void waitForFrameTurn();

// The longest a paced present may wait for its refresh, in milliseconds.
int longestFrameWaitMs();

// The refresh of the newest completion; false when none is kept.
bool latestRefresh(std::uint64_t& msc);

// The screen's window went to another monitor, or the monitors changed: the
// rate is measured and the frames paced for the new one.
void monitorChanged();

// Forgets the rate: a new chain shows every frame again.
void resetFrameRate();

}  // namespace x11
