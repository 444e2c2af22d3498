// The fatal report: a message box, then the end of the process.
#include "windows_screen.h"

void endWithReport(const char* text, const char* caption) {
  // Set-up hid the cursor with one ShowCursor(FALSE).
  ShowCursor(TRUE);
  MessageBoxA(nullptr, text, caption, MB_TASKMODAL | MB_ICONEXCLAMATION);
  ExitProcess(1);
}
