#include "window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

#include "connection.h"
#include "logic.h"
#include "platform.h"

namespace x11 {

namespace {

Window target = None;

// The client window inside a child of the root: the window itself when it
// carries WM_STATE or nothing below it does, else the first descendant,
// breadth first, that carries it (a reparenting manager's frame holds it).
Window clientWindow(Window top) {
  std::vector<Window> queue{top};
  for (std::size_t next = 0; next < queue.size() && next < 64; ++next) {
    const Window window = queue[next];
    if (hasProperty(window, connection.atoms[atomWmState])) {
      return window;
    }
    for (Window child : childrenOf(window)) {
      if (queue.size() < 64) queue.push_back(child);
    }
  }
  return top;
}

std::size_t latin1Title(const Property& name, char* out, std::size_t capacity) {
  std::size_t length = 0;
  while (length < name.length && length + 1 < capacity && name.data[length] != 0) {
    out[length] = static_cast<char>(name.data[length]);
    ++length;
  }
  out[length] = '\0';
  return length;
}

}  // namespace

std::vector<Window> topLevelWindows() {
  std::vector<Window> windows;
  Display* display = openConnection();
  if (display == nullptr) {
    return windows;  // no display: no windows
  }
  const std::vector<Window> children = childrenOf(DefaultRootWindow(display));
  // The tree lists them bottom to top.
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    windows.push_back(clientWindow(*child));
  }
  return windows;
}

std::size_t readTitle(Window window, char* out, std::size_t capacity) {
  if (capacity == 0) return 0;
  out[0] = '\0';
  if (connection.display == nullptr) return 0;
  const Atom utf8 = connection.atoms[atomUtf8String];
  {
    Property name;
    if (readProperty(window, connection.atoms[atomNetWmName], name) && name.type == utf8) {
      return lowBytesOfUtf8(name.data, name.length, out, capacity);
    }
  }
  Property name;
  if (!readProperty(window, XA_WM_NAME, name)) return 0;
  if (name.type == utf8) {
    return lowBytesOfUtf8(name.data, name.length, out, capacity);
  }
  if (name.type == connection.atoms[atomCompoundText]) {
    XTextProperty text{name.data, name.type, 8, name.length};
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(connection.display, &text, &list, &count) >= Success &&
        count > 0) {
      const auto* decoded = reinterpret_cast<const unsigned char*>(list[0]);
      const std::size_t written = lowBytesOfUtf8(decoded, std::strlen(list[0]), out, capacity);
      XFreeStringList(list);
      return written;
    }
    if (list != nullptr) XFreeStringList(list);
  }
  // STRING: ISO 8859-1, the 8-bit text itself.
  return latin1Title(name, out, capacity);
}

Window takenWindow() { return target; }

}  // namespace x11

bool takeOverWindow(const char* title) {
  using namespace x11;
  Window found = None;
  for (Window window : topLevelWindows()) {
    char name[512];
    readTitle(window, name, sizeof name);
    if (std::strcmp(name, title) == 0) {
      found = window;
      break;
    }
  }
  if (found == None) {
    return false;
  }
  Display* display = connection.display;
  target = found;
  setTitle(display, found, "Found Window!");
  // No decorations: Motif hints with only the decorations field set, to none.
  const long hints[5] = {2, 0, 0, 0, 0};
  XChangeProperty(display, found, connection.atoms[atomMotifHints],
                  connection.atoms[atomMotifHints], 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  XSetWindowBackground(display, found, BlackPixel(display, DefaultScreen(display)));
  // The toolkit keeps its painting and its keyboard focus: the frames are
  // shown by a child window of ours that covers its content (fullscreen.cpp),
  // and the cursor is hidden over that child.
  XFlush(display);
  return true;
}
