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
// The window was found for a screen in it, not taken over: nothing of it
// was changed, so nothing is given back.
bool onlyFound = false;

// A property as it was before the takeover changed it.
struct SavedProperty {
  bool present = false;
  Atom type = None;
  int format = 0;
  std::vector<unsigned char> data;  // format 32: longs, as Xlib hands them
  int items = 0;
};

struct Saved {
  SavedProperty name;     // WM_NAME
  SavedProperty netName;  // _NET_WM_NAME
  SavedProperty hints;    // _MOTIF_WM_HINTS
};

Saved saved;

SavedProperty saveProperty(Window window, Atom name) {
  SavedProperty out;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(connection.display, window, name, 0, 4096, False, AnyPropertyType, &type,
                         &format, &items, &after, &data) == Success &&
      type != None) {
    out.present = true;
    out.type = type;
    out.format = format;
    out.items = static_cast<int>(items);
    const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    out.data.assign(data, data + items * unit);
  }
  if (data != nullptr) XFree(data);
  return out;
}

void restoreProperty(Window window, Atom name, const SavedProperty& property) {
  if (!property.present) {
    XDeleteProperty(connection.display, window, name);
    return;
  }
  XChangeProperty(connection.display, window, name, property.type, property.format, PropModeReplace,
                  property.data.data(), property.items);
}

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

bool restoreWindow() {
  Display* display = connection.display;
  const Window window = target;
  target = None;
  const unsigned long errors = connection.errorCount;
  if (onlyFound) {
    onlyFound = false;
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 && !failedSince(errors);
  }
  restoreProperty(window, XA_WM_NAME, saved.name);
  restoreProperty(window, connection.atoms[atomNetWmName], saved.netName);
  restoreProperty(window, connection.atoms[atomMotifHints], saved.hints);
  // X cannot tell what the background was: none, so that the toolkit's own
  // painting is all that shows.
  XSetWindowBackgroundPixmap(display, window, None);
  saved = Saved{};
  return !failedSince(errors);
}

}  // namespace x11

namespace {

// WM_STATE's state of a window; -1 when it has none.
long managedState(Window window) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long state = -1;
  const Atom wmState = x11::connection.atoms[x11::atomWmState];
  if (XGetWindowProperty(x11::connection.display, window, wmState, 0, 2, False, wmState, &type,
                         &format, &items, &after, &data) == Success &&
      format == 32 && items >= 1 && data != nullptr) {
    state = reinterpret_cast<const long*>(data)[0];
  }
  if (data != nullptr) XFree(data);
  return state;
}

// The topmost shown client window titled `title` (x11::chooseTitledWindow);
// None when there is none.
Window shownWindowTitled(const char* title, bool& pending) {
  std::vector<Window> titled;
  std::vector<x11::TitledWindow> looks;
  for (Window window : x11::topLevelWindows()) {
    char name[512];
    x11::readTitle(window, name, sizeof name);
    if (std::strcmp(name, title) != 0) continue;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x11::connection.display, window, &attributes) == 0) continue;  // gone
    titled.push_back(window);
    looks.push_back({attributes.c_class == InputOnly, attributes.map_state == IsViewable,
                     managedState(window), static_cast<std::uint32_t>(attributes.width),
                     static_cast<std::uint32_t>(attributes.height)});
  }
  const x11::TitledChoice choice = x11::chooseTitledWindow(looks.data(), looks.size());
  pending = choice.pending;
  return choice.index < titled.size() ? titled[choice.index] : None;
}

// How long the search waits for a titled frame that may be on its way to
// the screen: a program that shows its frame and sets a screen up at once
// asks before the window manager has mapped it.
constexpr double pendingWaitSeconds = 3.0;
constexpr double pendingPollSeconds = 0.02;

// The window the program means by `title`: the topmost shown one, waiting
// a while for one on its way; None when there is none.
Window windowTitled(const char* title) {
  bool pending = false;
  Window found = shownWindowTitled(title, pending);
  for (double waited = 0; found == None && pending && waited < pendingWaitSeconds;
       waited += pendingPollSeconds) {
    x11::pauseSeconds(pendingPollSeconds);
    found = shownWindowTitled(title, pending);
  }
  return found;
}

}  // namespace

bool findWindow(const char* title) {
  using namespace x11;
  const Window found = windowTitled(title);
  if (found == None) return false;
  target = found;
  onlyFound = true;
  return true;
}

bool takeOverWindow(const char* title) {
  using namespace x11;
  const Window found = windowTitled(title);
  if (found == None) {
    return false;
  }
  Display* display = connection.display;
  target = found;
  onlyFound = false;
  saved.name = saveProperty(found, XA_WM_NAME);
  saved.netName = saveProperty(found, connection.atoms[atomNetWmName]);
  saved.hints = saveProperty(found, connection.atoms[atomMotifHints]);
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
