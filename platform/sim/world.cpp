#include "world.h"

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace simworld {

[[noreturn]] void unsupported(const std::string& what) {
  std::fprintf(stderr, "simulated platform: not simulated: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string format(const char* pattern, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

std::string hex(std::uint64_t value) {
  return format("0x%llX", static_cast<unsigned long long>(value));
}

std::string quoted(const char* text) {
  if (text == nullptr) return "null";
  std::string out = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') {
      out += "\\n";
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

World& world() {
  static World* instance = new World();  // outlives every static destructor
  return *instance;
}

void log(const std::string& call) {
  World& w = world();
  if (!w.recording) return;
  w.calls.push_back(call);
  if (w.echo) {
    std::fprintf(stderr, "call: %s\n", call.c_str());
  }
}

void logf(const char* pattern, ...) {
  if (!world().recording) return;
  char buffer[1024];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  log(buffer);
}

void delayed(const char* name) {
  const auto& delays = world().delays;
  const auto found = delays.find(name);
  if (found != delays.end()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(found->second));
  }
}

HRESULT scripted(const char* name) {
  const auto& failures = world().failures;
  const auto found = failures.find(name);
  return found == failures.end() ? DD_OK : found->second;
}

HWND__& windowOf(HWND window, const char* caller) {
  for (const auto& w : world().windows) {
    if (w.get() == window) return *w;
  }
  unsupported(
      format("%s with a window that does not exist (%p)", caller, static_cast<void*>(window)));
}

std::string windowName(HWND window) {
  if (window == nullptr) return "null";
  return format("hwnd#%d", windowOf(window, "a call").id);
}

StockObject stockObjects[8] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};

}  // namespace simworld
