#include "world.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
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

void Pixels::make(DWORD w, DWORD h, DWORD bits) {
  width = w;
  height = h;
  depth = bits;
  pitch = static_cast<LONG>(w * (bits / 8)) + rowPadding;
  buffer.memory.assign(guardBytes * 2 + std::size_t(pitch) * h, guardByte);
  fillRows(garbageByte);
}

void Pixels::fillRows(std::uint8_t byte) {
  for (DWORD row = 0; row < height; ++row) {
    std::memset(at(0, row), byte, std::size_t{width} * (depth / 8));
  }
}

bool Pixels::guardsIntact() {
  if (buffer.memory.empty()) return true;
  const std::uint8_t* rows = buffer.rows();
  for (std::size_t i = 0; i < guardBytes; ++i) {
    if (buffer.memory[i] != guardByte || rows[std::size_t(pitch) * height + i] != guardByte) {
      return false;
    }
  }
  for (DWORD row = 0; row < height; ++row) {
    const std::uint8_t* padding = at(width, row);
    for (LONG i = 0; i < rowPadding; ++i) {
      if (padding[i] != guardByte) return false;
    }
  }
  return true;
}

RECT clientArea(const HWND__& window) {
  return RECT{window.rect.left + frameLeft, window.rect.top + frameTop,
              window.rect.right - frameRight, window.rect.bottom - frameBottom};
}

}  // namespace simworld
