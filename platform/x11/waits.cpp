#include "waits.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform.h"

// The clock of every wait and of the frames' times: CLOCK_MONOTONIC, as
// Present's completions are stamped.
std::int64_t clockNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

namespace x11 {

namespace {

// Polls the wake fd (and `fd`, unless -1) until `deadline` on the monotonic
// clock: which of them came first, or the time-out.
Woken pollUntil(const Waits& waits, int fd, std::int64_t deadline) {
  for (;;) {
    if (waits.interrupted.load(std::memory_order_acquire)) return Woken::interrupted;
    const std::int64_t left = deadline - clockNanos();
    if (left <= 0) return Woken::timedOut;
    pollfd fds[2] = {{waits.wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
    const timespec timeout{static_cast<time_t>(left / 1000000000),
                           static_cast<long>(left % 1000000000)};
    const int ready = ppoll(fds, fd < 0 ? 1 : 2, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) return Woken::timedOut;
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) return Woken::interrupted;
    if (ready > 0 && fd >= 0 && fds[1].revents != 0) return Woken::readable;
  }
}

}  // namespace

bool openWaits(Waits& waits) {
  waits.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  waits.interrupted.store(false);
  return waits.wakeFd >= 0;
}

void closeWaits(Waits& waits) {
  if (waits.wakeFd >= 0) close(waits.wakeFd);
  waits.wakeFd = -1;
}

void interrupt(Waits& waits) {
  waits.interrupted.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  // Stays readable until endInterruption reads it.
  (void)!write(waits.wakeFd, &one, sizeof one);
}

void endInterruption(Waits& waits) {
  std::uint64_t count = 0;
  (void)!read(waits.wakeFd, &count, sizeof count);
  waits.interrupted.store(false, std::memory_order_release);
}

bool interrupted(const Waits& waits) { return waits.interrupted.load(std::memory_order_acquire); }

bool pauseSeconds(const Waits& waits, double seconds) {
  const auto deadline = clockNanos() + static_cast<std::int64_t>(seconds * 1e9);
  return pollUntil(waits, -1, deadline) != Woken::interrupted;
}

Woken waitForReadable(const Waits& waits, int fd, int ms) {
  return pollUntil(waits, fd, clockNanos() + std::int64_t{ms} * 1000000);
}

}  // namespace x11
