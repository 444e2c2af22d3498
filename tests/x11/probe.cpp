// Asks the X server what the tests cannot ask through AWT:
//   corvane_x11_probe cursor   prints "hidden" when the cursor shown now has
//                              no visible pixel, "visible" otherwise.
//   corvane_x11_probe shown    watches every window for the Present
//                              extension's completions, as any client may:
//                              prints "watching", then a line "UST MSC" for
//                              each present or refresh notification that
//                              completes (UST in microseconds of the server's
//                              clock, CLOCK_MONOTONIC), until its standard
//                              input ends.
//   corvane_x11_probe refreshes  the same, and also asks for a notification
//                              at every refresh on a 1x1 window of its own
//                              at the bottom of the stack: a line
//                              "refresh UST MSC" for each, the instants the
//                              server's refreshes begin.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xpresent.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int cursor(Display* display) {
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) {
    std::fprintf(stderr, "no cursor image\n");
    return 2;
  }
  bool visible = false;
  for (unsigned long i = 0; i < static_cast<unsigned long>(image->width) * image->height; ++i) {
    visible = visible || (image->pixels[i] >> 24) != 0;
  }
  std::printf("%s\n", visible ? "visible" : "hidden");
  XFree(image);
  return 0;
}

// Every window below `window`, itself included.
void windowsBelow(Display* display, Window window, std::vector<Window>& out) {
  out.push_back(window);
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; ++i) windowsBelow(display, children[i], out);
  if (children != nullptr) XFree(children);
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }  // a window gone meanwhile

int shown(Display* display, bool refreshes) {
  int opcode = 0, eventBase = 0, errorBase = 0;
  if (!XPresentQueryExtension(display, &opcode, &eventBase, &errorBase)) {
    std::fprintf(stderr, "no Present extension\n");
    return 2;
  }
  XSetErrorHandler(ignoreErrors);
  std::vector<Window> windows;
  windowsBelow(display, DefaultRootWindow(display), windows);
  for (std::size_t i = 1; i < windows.size(); ++i) {
    XPresentSelectInput(display, windows[i], PresentCompleteNotifyMask);
  }
  // A window of our own, asking for a notification at every refresh.
  Window own = None;
  std::uint32_t serial = 0;
  const auto askNextRefresh = [&] {
    XPresentNotifyMSC(display, own, ++serial, 0, 1, 0);
    XFlush(display);
  };
  if (refreshes) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    own = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent,
                        InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XPresentSelectInput(display, own, PresentCompleteNotifyMask);
    XMapWindow(display, own);
    XLowerWindow(display, own);
    askNextRefresh();
  }
  XSync(display, False);
  std::printf("watching\n");
  std::fflush(stdout);
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      XGenericEventCookie& cookie = event.xcookie;
      if (event.type != GenericEvent || cookie.extension != opcode ||
          !XGetEventData(display, &cookie)) {
        continue;
      }
      if (cookie.evtype == PresentCompleteNotify) {
        const auto* complete = static_cast<XPresentCompleteNotifyEvent*>(cookie.data);
        const bool ours = own != None && complete->window == own;
        std::printf("%s%llu %llu\n", ours ? "refresh " : "",
                    static_cast<unsigned long long>(complete->ust),
                    static_cast<unsigned long long>(complete->msc));
        std::fflush(stdout);
        if (ours) askNextRefresh();
      }
      XFreeEventData(display, &cookie);
    }
    if (poll(fds, 2, 100) > 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      char rest[64];
      if (read(STDIN_FILENO, rest, sizeof rest) <= 0) return 0;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool known = argc == 2 && (std::strcmp(argv[1], "cursor") == 0 ||
                                   std::strcmp(argv[1], "shown") == 0 ||
                                   std::strcmp(argv[1], "refreshes") == 0);
  if (!known) {
    std::fprintf(stderr, "usage: %s cursor | shown | refreshes\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  const int result = std::strcmp(argv[1], "cursor") == 0
                         ? cursor(display)
                         : shown(display, std::strcmp(argv[1], "refreshes") == 0);
  XCloseDisplay(display);
  return result;
}
