// A screen in a window on X, and the display's refresh rate and frame pacing.
#include "platform.h"

bool findWindow(const char*) { return false; }

InWindow initWindowed(std::uint32_t, std::uint32_t, Scaling, const std::uint32_t*) {
  return {WindowStep::open, 0};
}

double refreshRate() { return 0; }

void setFrameRate(double) {}
