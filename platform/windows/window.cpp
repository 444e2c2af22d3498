// A screen's making and unmaking, the window search, the takeover and the
// subclass window procedure.
#include <cstring>
#include <new>

#include "sync.h"
#include "windows_screen.h"

PlatformScreen* createPlatformScreen() {
  auto* screen = new (std::nothrow) PlatformScreen;
  if (screen == nullptr) return nullptr;
  // Manual reset: once interrupted, every wait ends until the release.
  screen->interruptEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (screen->interruptEvent == nullptr) {
    delete screen;
    return nullptr;
  }
  return screen;
}

void destroyPlatformScreen(PlatformScreen* screen) {
  CloseHandle(screen->interruptEvent);
  delete screen;
}

// DirectDraw's exclusive mode is held by one object of a process at a time.
bool fullScreenIsExclusive() { return true; }

void interruptWaits(PlatformScreen& screen) {
  screen.interrupted = true;
  SetEvent(screen.interruptEvent);
}

namespace {

// The windows our procedure is installed on, each with the procedure it
// passes messages on to: while taken over, the window's own one before
// ours; once `left` (released with another procedure installed over ours),
// the one every message goes on to, until a takeover of that window uses
// it again or the window is destroyed. Reached by the procedure on the
// window's thread and by takeovers and releases on the screens' threads,
// under the lock.
struct Subclassed {
  HWND window;
  WNDPROC previous;
  bool left;
  Subclassed* next;
};
Mutex subclassLock;
Subclassed* firstSubclassed = nullptr;

// Under the lock.
Subclassed* subclassedWindow(HWND window) {
  for (Subclassed* entry = firstSubclassed; entry != nullptr; entry = entry->next) {
    if (entry->window == window) return entry;
  }
  return nullptr;
}

void forgetSubclassed(HWND window) {
  const MutexGuard guard(subclassLock);
  for (Subclassed** link = &firstSubclassed; *link != nullptr; link = &(*link)->next) {
    if ((*link)->window == window) {
      Subclassed* gone = *link;
      *link = gone->next;
      delete gone;
      return;
    }
  }
}

// Installs ours on the taken-over window, or finds it still there from an
// earlier takeover; the procedure it passes messages on to.
WNDPROC subclass(HWND window) {
  {
    const MutexGuard guard(subclassLock);
    Subclassed* entry = subclassedWindow(window);
    if (entry != nullptr) {
      // Ours is still in this window's chain.
      entry->left = false;
      return entry->previous;
    }
    // Listed before it is installed: a message sent while installing finds
    // no procedure to pass on to yet, and goes to the default one.
    entry = new (std::nothrow) Subclassed{window, nullptr, false, firstSubclassed};
    if (entry == nullptr) return nullptr;  // the window is not taken over by ours
    firstSubclassed = entry;
  }
  const LONG_PTR previous =
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&screenWindowProc));
  const MutexGuard guard(subclassLock);
  subclassedWindow(window)->previous = reinterpret_cast<WNDPROC>(previous);
  return reinterpret_cast<WNDPROC>(previous);
}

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

bool takeOverWindow(PlatformScreen& screen, const char* title) {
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
  screen.previousWindowProc = subclass(window);
  // Where the window was, for the release (full screen may move it).
  screen.rectKnown = GetWindowRect(window, &screen.originalRect) != FALSE;
  return true;
}

bool unsubclass(HWND window, WNDPROC previous) {
  if (GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&screenWindowProc)) {
    const MutexGuard guard(subclassLock);
    Subclassed* entry = subclassedWindow(window);
    if (entry != nullptr) entry->left = true;
    return false;
  }
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  forgetSubclassed(window);
  return true;
}

LRESULT CALLBACK screenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = nullptr;
  bool left = false;
  {
    const MutexGuard guard(subclassLock);
    const Subclassed* entry = subclassedWindow(window);
    if (entry != nullptr) {
      previous = entry->previous;
      left = entry->left;
    }
  }
  if (message == WM_PAINT && !left) {
    ValidateRect(window, nullptr);
    return 0;
  }
  // Until the installing call has returned, the previous procedure is unknown.
  if (previous == nullptr) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
  const LRESULT result = CallWindowProcA(previous, window, message, wParam, lParam);
  // The window's last message: its handle may be another window's next.
  if (message == WM_NCDESTROY) forgetSubclassed(window);
  return result;
}
