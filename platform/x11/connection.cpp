#include "connection.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "report.h"

// Xlib's per-connection hook for protocol errors, declared in Xlibint.h
// (not part of the public headers). The wire form of the error is not used.
extern "C" {
using WireToError = Bool (*)(Display*, XErrorEvent*, void*);
WireToError XESetWireToError(Display* display, int errorCode, WireToError handler);
}

namespace x11 {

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

// The display's extension data that leads to its Connection is told apart
// by this function as its free_private: the Connection is not the data's
// own, so freeing the data leaves it alone.
int keepConnection(XExtData*) { return 0; }

Connection* connectionOf(Display* display) {
  XEDataObject object;
  object.display = display;
  for (XExtData* data = *XEHeadOfExtensionList(object); data != nullptr; data = data->next) {
    if (data->free_private == keepConnection) {
      return reinterpret_cast<Connection*>(data->private_data);
    }
  }
  return nullptr;
}

Bool onProtocolError(Display* display, XErrorEvent* event, void*) {
  Connection* connection = connectionOf(display);
  if (connection != nullptr) {
    ++connection->errorCount;
    if ((event->request_code == connection->shmOpcode && event->minor_code == shmPutImageRequest) ||
        event->request_code == connection->presentOpcode) {
      ++connection->refusedShows;
    }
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

// Lets the error routing find `connection` from its display; false when
// out of memory.
bool registerConnection(Display* display, Connection& connection) {
  // calloc: Xlib frees the data with free when the display closes.
  auto* data = static_cast<XExtData*>(std::calloc(1, sizeof(XExtData)));
  const XExtCodes* codes = XAddExtension(display);
  if (data == nullptr || codes == nullptr) {
    std::free(data);
    return false;
  }
  // A number of the display's own making: no other data bears it.
  data->number = codes->extension;
  data->free_private = keepConnection;
  data->private_data = reinterpret_cast<XPointer>(&connection);
  XEDataObject object;
  object.display = display;
  XAddToExtensionList(XEHeadOfExtensionList(object), data);
  return true;
}

}  // namespace

Display* openConnection(Connection& connection) {
  if (connection.display != nullptr || connection.openTried) {
    return connection.display;
  }
  connection.openTried = true;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return nullptr;
  }
  if (!registerConnection(display, connection)) {
    XCloseDisplay(display);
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

void closeConnection(Connection& connection) {
  if (connection.display != nullptr) XCloseDisplay(connection.display);
  connection = Connection{};
}

bool failedSince(Connection& connection, unsigned long errorsBefore) {
  XSync(connection.display, False);
  return connection.errorCount != errorsBefore;
}

}  // namespace x11
