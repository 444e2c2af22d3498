// A screen in a window on X.
#include "platform.h"

bool findWindow(const char*) { return false; }

InWindow initWindowed(std::uint32_t, std::uint32_t, Scaling, const std::uint32_t*) {
  return {WindowStep::open, 0};
}
