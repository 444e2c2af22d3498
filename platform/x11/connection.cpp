#include "connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "logic.h"
#include "present.h"
#include "report.h"

// Xlib's per-connection hook for protocol errors, declared in Xlibint.h
// (not part of the public headers). The wire form of the error is not used.
extern "C" {
using WireToError = Bool (*)(Display*, XErrorEvent*, void*);
WireToError XESetWireToError(Display* display, int errorCode, WireToError handler);
}

namespace x11 {

Connection connection;

namespace {

const char* const atomNames[atomCount] = {"WM_STATE",
                                          "_NET_WM_NAME",
                                          "UTF8_STRING",
                                          "COMPOUND_TEXT",
                                          "_MOTIF_WM_HINTS",
                                          "_NET_WM_STATE",
                                          "_NET_WM_STATE_FULLSCREEN",
                                          "_NET_SUPPORTED",
                                          "_NET_SUPPORTING_WM_CHECK"};

// The minor opcode of ShmPutImage (X_ShmPutImage in shmproto.h).
constexpr int shmPutImageRequest = 3;

Bool onProtocolError(Display*, XErrorEvent* event, void*) {
  ++connection.errorCount;
  // A put or present the server refused (its window gone) will never complete.
  if ((event->request_code == connection.shmOpcode && event->minor_code == shmPutImageRequest) ||
      event->request_code == connection.presentOpcode) {
    forgetPutsInFlight();
  }
  return False;  // handled: the process-wide handler is not called
}

[[noreturn]] void onConnectionLost(Display* display, void*) {
  char text[512];
  std::snprintf(text, sizeof text, "Error (Corvane): the connection to the X display %s broke\n",
                DisplayString(display));
  showReport(text, "Corvane Native");
  std::fflush(stdout);
  _exit(1);
}

}  // namespace

Display* openConnection() {
  if (connection.display != nullptr || connection.openTried) {
    return connection.display;
  }
  connection.openTried = true;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return nullptr;
  }
  XSetIOErrorExitHandler(display, onConnectionLost, nullptr);
  // Errors are routed per connection, by error code; the process-wide
  // handler stays the toolkit's.
  for (int code = 1; code < 256; ++code) {
    XESetWireToError(display, code, onProtocolError);
  }
  XInternAtoms(display, const_cast<char**>(atomNames), atomCount, False, connection.atoms);
  connection.display = display;
  return display;
}

void closeConnection() {
  if (connection.display != nullptr) XCloseDisplay(connection.display);
  connection = Connection{};
}

bool failedSince(unsigned long errorsBefore) {
  XSync(connection.display, False);
  return connection.errorCount != errorsBefore;
}

Property::~Property() {
  if (data != nullptr) XFree(data);
}

bool readProperty(Window window, Atom name, Property& out) {
  int format = 0;
  unsigned long after = 0;
  // 4096 bytes hold 511 characters of up to four bytes each.
  const int status =
      XGetWindowProperty(connection.display, window, name, 0, 1024, False, AnyPropertyType,
                         &out.type, &format, &out.length, &after, &out.data);
  return status == Success && out.type != None && format == 8 && out.data != nullptr;
}

bool hasProperty(Window window, Atom name) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(connection.display, window, name, 0, 0, False,
                                        AnyPropertyType, &type, &format, &items, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && type != None;
}

bool listsAtom(Window window, Atom name, Atom wanted) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(connection.display, window, name, 0, 4096, False, XA_ATOM, &type, &format,
                         &items, &after, &data) == Success &&
      data != nullptr) {
    const auto* atoms = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; i < items; ++i) {
      found = found || atoms[i] == wanted;
    }
  }
  if (data != nullptr) XFree(data);
  return found;
}

std::vector<Window> childrenOf(Window window) {
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> list;
  if (XQueryTree(connection.display, window, &root, &parent, &children, &count) != 0) {
    list.assign(children, children + count);
  }
  if (children != nullptr) XFree(children);
  return list;
}

void setTitle(Display* display, Window window, const char* latin1) {
  XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(latin1),
                  static_cast<int>(std::strlen(latin1)));
  char utf8[1024];
  const std::size_t length = latin1ToUtf8(latin1, utf8, sizeof utf8);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8), static_cast<int>(length));
}

void pauseSeconds(double seconds) {
  const auto nanoseconds = static_cast<long long>(seconds * 1e9);
  timespec remaining{static_cast<time_t>(nanoseconds / 1000000000),
                     static_cast<long>(nanoseconds % 1000000000)};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace x11
