// A screen's state made and freed, and what other threads may do to it.
#include "screen.h"

#include <new>

PlatformScreen* createPlatformScreen() {
  auto* screen = new (std::nothrow) PlatformScreen;
  if (screen != nullptr && !x11::openWaits(screen->waits)) {
    delete screen;
    return nullptr;
  }
  return screen;
}

void destroyPlatformScreen(PlatformScreen* screen) {
  // A search that found no window leaves the connection open.
  x11::closeConnection(screen->connection);
  x11::closeWaits(screen->waits);
  delete screen;
}

// Each screen's full screen covers its own monitor.
bool fullScreenIsExclusive() { return false; }

void interruptWaits(PlatformScreen& screen) { x11::interrupt(screen.waits); }
