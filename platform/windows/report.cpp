// The fatal report: a message box, then the end of the process.
#include "windows_screen.h"

// The box is owned by no window, the screen's either: that window's
// thread may be one waiting for this one.
void endWithReport(PlatformScreen*, const char* text, const char* caption) {
  // Set-up hid the cursor with one ShowCursor(FALSE).
  ShowCursor(TRUE);
  MessageBoxA(nullptr, text, caption, MB_TASKMODAL | MB_ICONEXCLAMATION);
  ExitProcess(1);
}
