/*
 * Death tests for fatalError: each runs in a child process that echoes the simulated calls, and
 * expects exit code 1 with the cursor shown, the message box and the exit in that output.
 */
#include <cstdio>

#include "harness.h"

namespace {

// snprintf truncates to the report's message buffer and always ends it with a NUL.
Report reportOf(const std::string& message) {
  Report report{1, {}};
  std::snprintf(report.message, sizeof report.message, "%s", message.c_str());
  return report;
}

TEST(FatalError, ShowsTheCursorThenTheReportAndExitsWithCodeOne) {
  sim::reset();
  EXPECT_EXIT(
      {
        sim::echoCalls(true);
        fatalError(nullptr, lockReport());
      },
      ::testing::ExitedWithCode(1),
      "^" + literal(fatalReportCalls(565, "Couldn't lock surface")) + "$");
}

TEST(FatalError, LongMessagesAreCutToTheReportBuffer) {
  sim::reset();
  const std::string message(600, 'm');
  // "Error (Corvane line 1): " is 24 characters; the text is cut at 511.
  EXPECT_EXIT(
      {
        sim::echoCalls(true);
        fatalError(nullptr, reportOf(message));
      },
      ::testing::ExitedWithCode(1),
      literal("\"Error (Corvane line 1): " + std::string(511 - 24, 'm') +
              "\", \"Corvane Native\""));
}

}  // namespace
