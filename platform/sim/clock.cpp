// The simulated clock and timers, and the display settings' refresh rate.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>

#include "simulator.h"
#include "world.h"

using namespace simworld;

namespace {

constexpr long long ticksPerSecond = 10000000;

// The events: they outlive a reset (a screen keeps its own from its making
// to its end) and are the one part of the simulation that two threads may
// use at once, one setting an event that another waits for.
struct Events {
  std::mutex lock;
  std::condition_variable changed;
  std::map<HANDLE, bool> signalled;
  std::intptr_t made = 0;
};

Events& events() {
  static Events* instance = new Events();  // outlives every static destructor
  return *instance;
}

bool isEvent(HANDLE object) {
  Events& e = events();
  const std::lock_guard<std::mutex> guard(e.lock);
  return e.signalled.count(object) != 0;
}

// Waits until `event` is set, for at most `ticks` of the simulated clock:
// at once when the clock does not wait for real. True when it was set.
bool waitForEvent(HANDLE event, long long ticks) {
  Events& e = events();
  std::unique_lock<std::mutex> guard(e.lock);
  const auto set = [&] { return e.signalled.at(event); };
  if (set() || !world().sleepForReal) return set();
  return e.changed.wait_for(guard, std::chrono::nanoseconds(ticks * 100), set);
}

long long& timerDue(HANDLE timer, const char* caller) {
  World& w = world();
  const auto found = w.timers.find(timer);
  if (found == w.timers.end()) unsupported(format("%s on no timer", caller));
  return found->second;
}

}  // namespace

long long simworld::flipRefresh() {
  World& w = world();
  if (w.refreshHz <= 0) return w.clockTicks;
  const double period = static_cast<double>(ticksPerSecond) / w.refreshHz;
  // A refresh's ticks are rounded to whole ones: within half a tick of
  // one, the clock is at it.
  double refresh = std::ceil((static_cast<double>(w.clockTicks) - 0.5) / period);
  // One flip a refresh: a flip asked for at the refresh of the last one
  // shows at the next.
  if (w.chainFlip >= 0) {
    const double lastRefresh = std::round(static_cast<double>(w.chainFlip) / period);
    if (refresh <= lastRefresh) refresh = lastRefresh + 1;
  }
  return std::llround(refresh * period);
}

bool simworld::flipPending() {
  const World& w = world();
  return w.chainFlip > w.clockTicks;
}

void simworld::waitForBlank() {
  World& w = world();
  if (w.refreshHz <= 0) return;
  const double period = static_cast<double>(ticksPerSecond) / w.refreshHz;
  const double refresh = std::floor((static_cast<double>(w.clockTicks) + 0.5) / period) + 1;
  w.clockTicks = std::llround(refresh * period);
}

void simworld::stalled(const char* name) {
  World& w = world();
  const auto stall = w.stalls.find(name);
  if (stall == w.stalls.end()) return;
  w.clockTicks += stall->second;
  w.stalls.erase(stall);
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  count->QuadPart = world().clockTicks;
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = ticksPerSecond;
  return TRUE;
}

HANDLE WINAPI CreateWaitableTimerExW(LPSECURITY_ATTRIBUTES attributes, const wchar_t* name,
                                     DWORD flags, DWORD access) {
  if (attributes != nullptr || name != nullptr) unsupported("a named or secured timer");
  logf("CreateWaitableTimerExW(null, null, %s, %s)", hex(flags).c_str(), hex(access).c_str());
  World& w = world();
  const HRESULT result = scripted("CreateWaitableTimerExW");
  if (result != DD_OK) return nullptr;
  const auto timer = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x7100 + ++w.timersMade));
  w.timers[timer] = -1;
  return timer;
}

BOOL WINAPI SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* due, LONG period,
                             PTIMERAPCROUTINE routine, LPVOID argument, BOOL resume) {
  World& w = world();
  long long& at = timerDue(timer, "SetWaitableTimer");
  if (period != 0 || routine != nullptr || argument != nullptr || resume != FALSE) {
    unsupported("a periodic timer, or one with a routine");
  }
  logf("SetWaitableTimer(timer, %lld)", due->QuadPart);
  // Negative: relative, in 100 ns units; positive: absolute.
  at = due->QuadPart < 0 ? w.clockTicks - due->QuadPart : due->QuadPart;
  return TRUE;
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                                    DWORD milliseconds) {
  World& w = world();
  if (count != 2 || waitAll != FALSE || milliseconds != INFINITE || !isEvent(objects[1])) {
    unsupported("a wait for other than a timer or an event");
  }
  long long& due = timerDue(objects[0], "WaitForMultipleObjects");
  if (due < 0) unsupported("a wait for a timer that is not set");
  log("WaitForMultipleObjects(timer, event, any, INFINITE)");
  const long long until = due;
  due = -1;
  if (waitForEvent(objects[1], until - w.clockTicks)) return WAIT_OBJECT_0 + 1;
  if (until > w.clockTicks) w.clockTicks = until;
  return WAIT_OBJECT_0;
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  if (!isEvent(object) || milliseconds == INFINITE) unsupported("a wait for other than an event, for a while");
  logf("WaitForSingleObject(event, %u)", static_cast<unsigned>(milliseconds));
  if (waitForEvent(object, 10000LL * milliseconds)) return WAIT_OBJECT_0;
  world().clockTicks += 10000LL * milliseconds;
  return WAIT_TIMEOUT;
}

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                           const wchar_t* name) {
  if (attributes != nullptr || name != nullptr || manualReset != TRUE) {
    unsupported("an event other than an unnamed one reset by hand");
  }
  Events& e = events();
  const std::lock_guard<std::mutex> guard(e.lock);
  const auto event = reinterpret_cast<HANDLE>(0x9000 + ++e.made);
  e.signalled[event] = initialState != FALSE;
  return event;
}

namespace {

BOOL setEvent(HANDLE event, bool set) {
  Events& e = events();
  {
    const std::lock_guard<std::mutex> guard(e.lock);
    const auto found = e.signalled.find(event);
    if (found == e.signalled.end()) unsupported("SetEvent or ResetEvent of no event");
    found->second = set;
  }
  e.changed.notify_all();
  return TRUE;
}

}  // namespace

// Events are not logged: another thread may set one while a test reads the log.
BOOL WINAPI SetEvent(HANDLE event) { return setEvent(event, true); }
BOOL WINAPI ResetEvent(HANDLE event) { return setEvent(event, false); }

BOOL WINAPI CloseHandle(HANDLE object) {
  Events& e = events();
  {
    const std::lock_guard<std::mutex> guard(e.lock);
    if (e.signalled.erase(object) == 1) return TRUE;
  }
  World& w = world();
  if (w.timers.erase(object) != 1) unsupported("CloseHandle of no timer or event");
  log("CloseHandle(timer)");
  return TRUE;
}

BOOL WINAPI EnumDisplaySettingsA(LPCSTR device, DWORD mode, DEVMODEA* settings) {
  if (device != nullptr || mode != ENUM_CURRENT_SETTINGS) {
    unsupported("EnumDisplaySettingsA other than of the current mode");
  }
  log("EnumDisplaySettingsA(null, current)");
  if (settings->dmSize != sizeof(DEVMODEA)) return FALSE;
  if (scripted("EnumDisplaySettingsA") != DD_OK) return FALSE;
  settings->dmDisplayFrequency = world().settingsFrequency;
  return TRUE;
}

namespace sim {

void setRefresh(double hz, DWORD monitorFrequency, DWORD settingsFrequency) {
  World& w = world();
  w.refreshHz = hz;
  w.monitorFrequency = monitorFrequency;
  w.settingsFrequency = settingsFrequency;
}

double clockSeconds() {
  return static_cast<double>(world().clockTicks) / static_cast<double>(ticksPerSecond);
}

std::vector<double> flipTimes() {
  std::vector<double> times;
  for (long long ticks : world().flipTicks) {
    times.push_back(static_cast<double>(ticks) / static_cast<double>(ticksPerSecond));
  }
  return times;
}

int openTimers() { return static_cast<int>(world().timers.size()); }

int openEvents() {
  Events& e = events();
  const std::lock_guard<std::mutex> guard(e.lock);
  return static_cast<int>(e.signalled.size());
}

void passTime(double seconds) {
  world().clockTicks += std::llround(seconds * static_cast<double>(ticksPerSecond));
}

void stallNext(const std::string& name, double seconds) {
  world().stalls[name] = std::llround(seconds * static_cast<double>(ticksPerSecond));
}

}  // namespace sim
