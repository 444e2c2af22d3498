#include <cstdio>

#include "report/report.h"

namespace {

Report fixed(std::int32_t number, const char* message) {
  Report report{number, {}};
  std::snprintf(report.message, sizeof report.message, "%s", message);
  return report;
}

}  // namespace

Report fullScreenReport(FullScreenStep failed, std::uint32_t modeWidth, std::uint32_t modeHeight) {
  switch (failed) {
    case FullScreenStep::open:
      return fixed(157, "Couldn't init DirectDraw");
    case FullScreenStep::cooperativeLevel:
      return fixed(160, "Couldn't set DirectDraw cooperative level");
    case FullScreenStep::displayMode: {
      Report report{174, {}};
      std::snprintf(report.message, sizeof report.message, "Couldn't set display mode %ux%u",
                    static_cast<unsigned>(modeWidth), static_cast<unsigned>(modeHeight));
      return report;
    }
    case FullScreenStep::primarySurface:
      return fixed(183, "Couldn't create primary surface");
    case FullScreenStep::backBuffer:
    case FullScreenStep::done:
      break;
  }
  return fixed(190, "Couldn't attach to primary surface");
}

Report lockReport() { return fixed(565, "Couldn't lock surface"); }

void fatalError(PlatformScreen* screen, const Report& report) {
  // The report is cut to its buffer, as every report always was.
  char text[512];
  const int length = std::snprintf(text, sizeof text, "Error (%s line %d): %s\n", "Corvane",
                                   static_cast<int>(report.number), report.message);
  if (length < 0) text[0] = '\0';
  endWithReport(screen, text, "Corvane Native");
}
