// The window search, the takeover and the subclass window procedure.
#include <cstring>

#include "windows_screen.h"

WindowsScreen windowsScreen;

namespace {

struct WindowSearch {
  const char* title;
  HWND found;
  char foundTitle[512];
};

// Keeps the first window with the title until a shown one turns up, which
// ends the search: a hidden window of the same title (a toolkit's helper,
// say) does not win over the one on the screen. Minimised windows count as
// shown.
BOOL CALLBACK matchWindowTitle(HWND window, LPARAM param) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
  char title[512] = {};
  GetWindowTextA(window, title, sizeof title);
  if (std::strcmp(title, search->title) != 0) {
    return TRUE;
  }
  const bool shown = IsWindowVisible(window) != FALSE;
  if (shown || search->found == nullptr) {
    search->found = window;
    std::memcpy(search->foundTitle, title, sizeof title);
  }
  return shown ? FALSE : TRUE;
}

}  // namespace

HWND findTopLevelWindow(const char* title, char* foundTitle) {
  WindowSearch search{title, nullptr, {}};
  EnumWindows(matchWindowTitle, reinterpret_cast<LPARAM>(&search));
  if (search.found != nullptr) {
    std::memcpy(foundTitle, search.foundTitle, sizeof search.foundTitle);
  }
  return search.found;
}

bool takeOverWindow(const char* title) {
  WindowsScreen& screen = windowsScreen;
  const HWND window = findTopLevelWindow(title, screen.originalTitle);
  if (window == nullptr) {
    return false;
  }
  screen.targetWindow = window;

  SetWindowTextA(window, "Found Window!");
  SetFocus(window);
  SetCursor(nullptr);
  ShowCursor(FALSE);
  const HGDIOBJ blackBrush = GetStockObject(BLACK_BRUSH);
  SetFocus(window);
  screen.originalStyle =
      SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(static_cast<DWORD>(WS_POPUP)));
  screen.originalClassBrush =
      SetClassLongPtrA(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(blackBrush));
  if (window == screen.leftWindow) {
    // Ours is still in this window's chain, from an earlier takeover.
    screen.previousWindowProc = screen.leftWindowProc;
    screen.leftWindow = nullptr;
    screen.leftWindowProc = nullptr;
  } else {
    const LONG_PTR previous =
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&screenWindowProc));
    screen.previousWindowProc = reinterpret_cast<WNDPROC>(previous);
  }
  // Where the window was, for the release (full screen may move it).
  screen.rectKnown = GetWindowRect(window, &screen.originalRect) != FALSE;
  return true;
}

LRESULT CALLBACK screenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowsScreen& screen = windowsScreen;
  if (window == screen.leftWindow && screen.leftWindowProc != nullptr) {
    return CallWindowProcA(screen.leftWindowProc, window, message, wParam, lParam);
  }
  if (message == WM_PAINT) {
    ValidateRect(window, nullptr);
    return 0;
  }
  // Until the installing call has returned, the previous procedure is unknown.
  const WNDPROC previous = screen.previousWindowProc;
  if (previous == nullptr) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
  return CallWindowProcA(previous, window, message, wParam, lParam);
}
