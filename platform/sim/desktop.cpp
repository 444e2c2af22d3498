// The window manager and the process services over the simulated desktop.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "world.h"

using namespace simworld;

// --- the platform functions the library calls ----------------------------------

BOOL WINAPI EnumWindows(WNDENUMPROC callback, LPARAM param) {
  log("EnumWindows()");
  // Windows added by a callback are not visited: walk a snapshot.
  std::vector<HWND> order;
  // Destroyed windows stay in the list, so they are filtered out here rather than removed.
  for (const auto& w : world().windows) {
    if (!w->destroyed) order.push_back(w.get());
  }
  for (HWND window : order) {
    // FALSE from the callback ends the walk early; the windows after it are not visited.
    if (!callback(window, param)) break;
  }
  return TRUE;
}

int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int capacity) {
  HWND__& w = windowOf(window, "GetWindowTextA");
  logf("GetWindowTextA(%s, %d)", windowName(window).c_str(), capacity);
  // A null buffer or a capacity of zero or less writes nothing and returns 0, though the window is
  // still looked up and logged.
  if (buffer == nullptr || capacity <= 0) return 0;
  // One byte is kept for the terminator: a title "Hello" with capacity 4 copies "Hel", writes '\0'
  // at index 3 and returns 3.
  const std::size_t count = std::min(w.title.size(), std::size_t(capacity - 1));
  std::memcpy(buffer, w.title.data(), count);
  buffer[count] = '\0';
  delayed("GetWindowTextA");
  return static_cast<int>(count);
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
  HWND__& w = windowOf(window, "SetWindowTextA");
  logf("SetWindowTextA(%s, %s)", windowName(window).c_str(), quoted(text).c_str());
  // A scripted failure returns FALSE before the title changes, so the window keeps its old title
  // and its procedure hears nothing.
  if (scripted("SetWindowTextA") != DD_OK) return FALSE;
  // A null text is stored as an empty title.
  w.title = text == nullptr ? "" : text;
  if (world().deliverSetText && w.procedure != nullptr) {
    // Sent after the title is stored, so a procedure that reads the title back sees the new one;
    // lParam is the caller's pointer, which may be null.
    w.procedure(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }
  return TRUE;
}

HWND WINAPI SetFocus(HWND window) {
  windowOf(window, "SetFocus");
  logf("SetFocus(%s)", windowName(window).c_str());
  // The previous focus is returned even if that window has since been destroyed.
  const HWND previous = world().focus;
  world().focus = window;
  return previous;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  // Only hiding the cursor with a null handle is simulated.
  if (cursor != nullptr) unsupported("SetCursor with a cursor");
  log("SetCursor(null)");
  return nullptr;
}

int WINAPI ShowCursor(BOOL show) {
  logf("ShowCursor(%d)", show ? 1 : 0);
  // Showing increments and hiding decrements, and the new count is returned: from 0,
  // ShowCursor(FALSE) returns -1 and a following ShowCursor(TRUE) returns 0.
  return show ? ++world().cursorShowCount : --world().cursorShowCount;
}

HGDIOBJ WINAPI GetStockObject(int object) {
  // Indexes 0 to 7 are accepted; any other is unsupported.
  if (object < 0 || object >= 8) unsupported(format("GetStockObject(%d)", object));
  logf("GetStockObject(%d)", object);
  return sim::stockObject(object);
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  HWND__& w = windowOf(window, "SetWindowLongPtrA");
  if (index == GWL_STYLE) {
    logf("SetWindowLongPtrA(%s, GWL_STYLE, %s)", windowName(window).c_str(),
         hex(static_cast<std::uint64_t>(value)).c_str());
    const LONG_PTR previous = w.style;
    w.style = value;
    return previous;
  }
  if (index == GWLP_WNDPROC) {
    logf("SetWindowLongPtrA(%s, GWLP_WNDPROC, procedure)", windowName(window).c_str());
    const WNDPROC previous = w.procedure;
    w.procedure = reinterpret_cast<WNDPROC>(value);
    World& wd = world();
    // The flag is cleared before the call, so the new procedure gets subclassMessage exactly once,
    // even if it installs yet another procedure from inside that call.
    if (wd.sendDuringSubclass && w.procedure != nullptr) {
      wd.sendDuringSubclass = false;
      w.procedure(window, wd.subclassMessage, 0, 0);
    }
    // The old procedure is returned so the caller can pass unhandled messages on through
    // CallWindowProcA.
    return reinterpret_cast<LONG_PTR>(previous);
  }
  unsupported(format("SetWindowLongPtrA index %d", index));
}

LONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
  HWND__& w = windowOf(window, "SetClassLongPtrA");
  if (index != GCLP_HBRBACKGROUND) unsupported(format("SetClassLongPtrA index %d", index));
  logf("SetClassLongPtrA(%s, GCLP_HBRBACKGROUND, %s)", windowName(window).c_str(),
       sim::handleName(reinterpret_cast<const void*>(value)).c_str());
  // operator[] creates a zero entry the first time a class is seen, so the first call for a class
  // returns 0.
  LONG_PTR& background = world().classBackgrounds[w.windowClass];
  const LONG_PTR previous = background;
  background = value;
  return previous;
}

LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
  // A null procedure is unsupported rather than quietly answered.
  if (procedure == nullptr) unsupported("CallWindowProcA with no procedure");
  logf("CallWindowProcA(%s, %s, %s)", windowName(window).c_str(), hex(message).c_str(),
       hex(wParam).c_str());
  return procedure(window, message, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
  logf("DefWindowProcA(%s, %s, %s)", windowName(window).c_str(), hex(message).c_str(),
       hex(wParam).c_str());
  return 0;
}

// Searches the list itself instead of using windowOf, so an unknown handle just answers FALSE.
BOOL WINAPI IsWindow(HWND window) {
  for (const auto& w : world().windows) {
    if (w.get() == window) {
      logf("IsWindow(%s)", windowName(window).c_str());
      return w->destroyed ? FALSE : TRUE;
    }
  }
  log("IsWindow(unknown)");
  return FALSE;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
  HWND__& w = windowOf(window, "GetWindowLongPtrA");
  if (index == GWL_STYLE) {
    logf("GetWindowLongPtrA(%s, GWL_STYLE)", windowName(window).c_str());
    return w.style;
  }
  if (index == GWLP_WNDPROC) {
    logf("GetWindowLongPtrA(%s, GWLP_WNDPROC)", windowName(window).c_str());
    return reinterpret_cast<LONG_PTR>(w.procedure);
  }
  unsupported(format("GetWindowLongPtrA index %d", index));
}

BOOL WINAPI GetWindowRect(HWND window, RECT* rect) {
  HWND__& w = windowOf(window, "GetWindowRect");
  logf("GetWindowRect(%s)", windowName(window).c_str());
  if (rect == nullptr) return FALSE;
  *rect = w.rect;
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                         UINT flags) {
  HWND__& w = windowOf(window, "SetWindowPos");
  // Only a move to HWND_NOTOPMOST is simulated.
  if (insertAfter != HWND_NOTOPMOST) unsupported("SetWindowPos other than to HWND_NOTOPMOST");
  logf("SetWindowPos(%s, HWND_NOTOPMOST, %d, %d, %d, %d, %s)", windowName(window).c_str(), x, y,
       width, height, hex(flags).c_str());
  // A scripted failure returns FALSE before the rectangle changes.
  if (scripted("SetWindowPos") != DD_OK) return FALSE;
  // Width and height become the far edges: x 10, y 20, width 640, height 480 give {10, 20, 650,
  // 500}.
  w.rect = RECT{x, y, x + width, y + height};
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags) {
  windowOf(window, "RedrawWindow");
  // Only a redraw of the whole window is accepted, and nothing is redrawn: the call is only
  // logged.
  if (update != nullptr || region != nullptr) unsupported("RedrawWindow of a part");
  logf("RedrawWindow(%s, null, null, %s)", windowName(window).c_str(), hex(flags).c_str());
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
  HWND__& w = windowOf(window, "GetClientRect");
  logf("GetClientRect(%s)", windowName(window).c_str());
  if (rect == nullptr || w.destroyed) return FALSE;
  // The client rectangle always starts at 0,0 and is as large as clientArea; a minimized window's
  // is {0, 0, 0, 0}.
  const RECT client = clientArea(w);
  *rect = RECT{0, 0, w.iconic ? 0 : client.right - client.left,
               w.iconic ? 0 : client.bottom - client.top};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, POINT* point) {
  HWND__& w = windowOf(window, "ClientToScreen");
  logf("ClientToScreen(%s)", windowName(window).c_str());
  if (point == nullptr || w.destroyed) return FALSE;
  const RECT client = clientArea(w);
  // The point moves by the client area's top-left corner: a client area at left 8, top 30 turns
  // client point (0, 0) into (8, 30).
  point->x += client.left;
  point->y += client.top;
  return TRUE;
}

BOOL WINAPI IsIconic(HWND window) {
  HWND__& w = windowOf(window, "IsIconic");
  logf("IsIconic(%s)", windowName(window).c_str());
  // A destroyed window is neither minimized nor visible, whatever its record still holds.
  return !w.destroyed && w.iconic ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  HWND__& w = windowOf(window, "IsWindowVisible");
  logf("IsWindowVisible(%s)", windowName(window).c_str());
  return !w.destroyed && (w.style & WS_VISIBLE) != 0 ? TRUE : FALSE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
  // The window is neither looked up nor checked; the call is only logged.
  logf("ValidateRect(%s, %s)", windowName(window).c_str(), rect == nullptr ? "null" : "rect");
  return TRUE;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  logf("MessageBoxA(%s, %s, %s, %s)", windowName(owner).c_str(), quoted(text).c_str(),
       quoted(caption).c_str(), hex(flags).c_str());
  sim::MessageBox& box = world().messageBox;
  // The box's fields are kept for the tests to inspect after the call.
  box.shown = true;
  box.text = text == nullptr ? "" : text;
  box.caption = caption == nullptr ? "" : caption;
  box.flags = flags;
  // When echo is off, the box's text would otherwise be seen by no one.
  if (!world().echo) {
    // Nobody can click the box: show its text where a person will see it.
    std::fprintf(stderr, "[%s] %s", box.caption.c_str(), box.text.c_str());
    std::fflush(stderr);
  }
  // Every box answers as if OK had been clicked.
  return 1;  // IDOK
}

void WINAPI ExitProcess(UINT exitCode) {
  logf("ExitProcess(%u)", exitCode);
  // _exit skips stdio's own flushing, so buffered output is flushed first or it would be lost.
  std::fflush(stdout);
  std::fflush(stderr);
  // _exit ends the process without running destructors or atexit handlers.
  _exit(static_cast<int>(exitCode));
}

void WINAPI Sleep(DWORD milliseconds) {
  // Logged, and waited only when a test asks: the simulated display has
  // nothing to wait for.
  logf("Sleep(%u)", static_cast<unsigned>(milliseconds));
  // 10000 ticks per millisecond: Sleep(16) adds 160000. The simulated clock advances even when the
  // thread also sleeps for real.
  world().clockTicks += 10000LL * milliseconds;
  if (world().sleepForReal) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}
