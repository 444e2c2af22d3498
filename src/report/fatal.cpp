#include <cstdio>

#include "Corvane.h"

void fatalError(DisplayState& state, std::int32_t number, const char* message) {
  char text[512];
  std::snprintf(text, sizeof text, "Error (%s line %d): %s\n", "Corvane", static_cast<int>(number),
                message);
  endWithReport(state.platform, text, "Corvane Native");
}
