// The fatal error report: its fixed numbers and texts, and the end of the
// process with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform.h"

// A failure's report: its fixed number and message.
struct Report {
  std::int32_t number;
  char message[512];
};

// The report of a full-screen set-up step that failed (not done), for a
// display mode of modeWidth x modeHeight.
Report fullScreenReport(FullScreenStep failed, std::uint32_t modeWidth, std::uint32_t modeHeight);

// The report of a back buffer that could not be locked.
Report lockReport();

// Formats the report and ends the process with it, over the screen
// `screen` (null when it concerns none). Never returns.
[[noreturn]] void fatalError(PlatformScreen* screen, const Report& report);
