// Leaving full screen: our child window and buffers gone, the taken-over
// window given back, the library's connection closed.
#include <cstdio>
#include <cstring>

#include "connection.h"
#include "fullscreen.h"
#include "platform.h"
#include "present.h"
#include "window.h"

namespace {

void note(char* list, std::size_t capacity, const char* item) {
  const std::size_t used = std::strlen(list);
  if (used + 1 >= capacity) return;
  std::snprintf(list + used, capacity - used, "%s%s", used == 0 ? "" : "; ", item);
}

}  // namespace

bool releaseScreen(char* unrestored, std::size_t capacity) {
  using namespace x11;
  unrestored[0] = '\0';
  if (connection.display != nullptr) {
    destroyFlipChain();
    if (!leaveFullScreen()) {
      note(unrestored, capacity, "the window's place (or full-screen state)");
    }
    if (!restoreWindow()) {
      note(unrestored, capacity, "the window's title and frame (it may no longer exist)");
    }
    closeConnection();
  }
  return unrestored[0] == '\0';
}
