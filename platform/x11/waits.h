// A screen's waits, for the display and for the clock, which interruptWaits
// ends from another thread: each wait polls an eventfd of the screen beside
// what it waits for, and a flag keeps every later wait short until the
// screen is released.
#pragma once

#include <atomic>

namespace x11 {

struct Waits {
  int wakeFd = -1;  // an eventfd, readable once interrupted
  std::atomic<bool> interrupted{false};
};

// Makes the eventfd; false when it cannot be had.
bool openWaits(Waits& waits);
void closeWaits(Waits& waits);

// Ends the current wait and every later one, until endInterruption. Safe
// from any thread at any time while the waits are open.
void interrupt(Waits& waits);
void endInterruption(Waits& waits);
bool interrupted(const Waits& waits);

// Sleeps for `seconds`, resumed after signals; false when interrupted
// before or during it.
bool pauseSeconds(const Waits& waits, double seconds);

// Waits up to `ms` milliseconds for `fd` to become readable.
enum class Woken { readable, timedOut, interrupted };
Woken waitForReadable(const Waits& waits, int fd, int ms);

}  // namespace x11
