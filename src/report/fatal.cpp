#include <cstdio>

#include "Corvane.h"

void fatalError(std::int32_t number, const char* message) {
  char text[512];
  std::snprintf(text, sizeof text, "Error (%s line %d): %s\n", "Corvane", static_cast<int>(number),
                message);
  endWithReport(text, "Corvane Native");
}
