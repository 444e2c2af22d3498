// A screen given back: our child window and buffers gone, the taken-over
// window as it was, the screen's connection closed; and the end of the
// process with a report.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "buffers.h"
#include "fullscreen.h"
#include "output.h"
#include "present.h"
#include "report.h"
#include "screen.h"
#include "waits.h"
#include "window.h"

namespace {

void note(char* list, std::size_t capacity, const char* item) {
  const std::size_t used = std::strlen(list);
  if (used + 1 >= capacity) return;
  std::snprintf(list + used, capacity - used, "%s%s", used == 0 ? "" : "; ", item);
}

}  // namespace

bool releaseScreen(PlatformScreen& screen, char* unrestored, std::size_t capacity) {
  using namespace x11;
  unrestored[0] = '\0';
  Connection& connection = screen.connection;
  if (connection.display != nullptr) {
    waitUntilNothingInFlight(screen);
    releaseFlipChain(screen);
    const unsigned long errors = connection.errorCount;
    const bool windowed = screen.output.windowed;
    // Our child goes with a window that is gone: nothing to report of it.
    removeChild(screen);
    if (!windowed) leaveFullScreen(screen);
    if (failedSince(connection, errors) && !windowed) {
      note(unrestored, capacity, "the window's place (or full-screen state)");
    }
    screen.output = Output{};
    if (!giveBack(connection, screen.taken)) {
      note(unrestored, capacity, "the window's title and frame (it may no longer exist)");
    }
    closeConnection(connection);
  }
  screen.taken = TakenWindow{};
  endInterruption(screen.waits);
  return unrestored[0] == '\0';
}

void endWithReport(PlatformScreen* screen, const char* text, const char* caption) {
  if (screen != nullptr) x11::showCursorAgain(*screen);
  x11::showReport(text, caption);
  std::fflush(stdout);
  std::fflush(stderr);
  // At once: no exit handlers of the JVM run first.
  _exit(1);
}
