// The simulated clock and timers, and the display settings' refresh rate.
#include <cmath>

#include "simulator.h"
#include "world.h"

using namespace simworld;

namespace {

constexpr long long ticksPerSecond = 10000000;
// The one timer handle the simulation hands out.
HANDLE const timerHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x7100));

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
  if (!w.flipTicks.empty()) {
    const double lastRefresh = std::round(static_cast<double>(w.flipTicks.back()) / period);
    if (refresh <= lastRefresh) refresh = lastRefresh + 1;
  }
  return std::llround(refresh * period);
}

bool simworld::flipPending() {
  const World& w = world();
  return !w.flipTicks.empty() && w.flipTicks.back() > w.clockTicks;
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
  if (w.timers > 0) unsupported("a second timer");
  const HRESULT result = scripted("CreateWaitableTimerExW");
  if (result != DD_OK) return nullptr;
  ++w.timers;
  return timerHandle;
}

BOOL WINAPI SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* due, LONG period,
                             PTIMERAPCROUTINE routine, LPVOID argument, BOOL resume) {
  World& w = world();
  if (timer != timerHandle || w.timers == 0) unsupported("SetWaitableTimer on no timer");
  if (period != 0 || routine != nullptr || argument != nullptr || resume != FALSE) {
    unsupported("a periodic timer, or one with a routine");
  }
  logf("SetWaitableTimer(timer, %lld)", due->QuadPart);
  // Negative: relative, in 100 ns units; positive: absolute.
  w.timerDue = due->QuadPart < 0 ? w.clockTicks - due->QuadPart : due->QuadPart;
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  World& w = world();
  if (object != timerHandle || milliseconds != INFINITE || w.timerDue < 0) {
    unsupported("a wait for other than the set timer");
  }
  log("WaitForSingleObject(timer, INFINITE)");
  if (w.timerDue > w.clockTicks) w.clockTicks = w.timerDue;
  w.timerDue = -1;
  return 0;
}

BOOL WINAPI CloseHandle(HANDLE object) {
  World& w = world();
  if (object != timerHandle || w.timers == 0) unsupported("CloseHandle of no timer");
  log("CloseHandle(timer)");
  --w.timers;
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

int openTimers() { return world().timers; }

void passTime(double seconds) {
  world().clockTicks += std::llround(seconds * static_cast<double>(ticksPerSecond));
}

void stallNext(const std::string& name, double seconds) {
  world().stalls[name] = std::llround(seconds * static_cast<double>(ticksPerSecond));
}

}  // namespace sim
