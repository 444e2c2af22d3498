#include "x11_measure.h"

#include <X11/extensions/Xpresent.h>

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

namespace {

// Pins as HotSpot does: the array's own elements, nothing copied (the test
// environment copies, to catch writes).
void* JNICALL pinInPlace(JNIEnv*, jarray array, jboolean* isCopy) {
  if (isCopy != nullptr) *isCopy = JNI_FALSE;
  return static_cast<FakeIntArray*>(static_cast<jintArray>(array))->elements.data();
}
void JNICALL releaseInPlace(JNIEnv*, jarray, void*, jint) {}

}  // namespace

InPlaceJni::InPlaceJni(FakeJni& jni) : functions(*jni.env()->functions), env{} {
  functions.GetPrimitiveArrayCritical = pinInPlace;
  functions.ReleasePrimitiveArrayCritical = releaseInPlace;
  env.functions = &functions;
}

Window makeFrame(Display* display) {
  const int screen = DefaultScreen(display);
  const Window frame = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 320, 240, 0,
                                           0, WhitePixel(display, screen));
  XStoreName(display, frame, "Corvane Bench");
  const Window content =
      XCreateSimpleWindow(display, frame, 0, 0, 320, 240, 0, 0, WhitePixel(display, screen));
  XMapWindow(display, content);
  XMapWindow(display, frame);
  XSync(display, False);
  return frame;
}

// The library's window: the one child of the content window.
Window libraryWindow(Display* display, Window frame) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display, frame, &root, &parent, &children, &count);
  const Window content = count > 0 ? children[0] : 0;
  if (children != nullptr) XFree(children);
  XQueryTree(display, content, &root, &parent, &children, &count);
  const Window child = count > 0 ? children[count - 1] : 0;
  if (children != nullptr) XFree(children);
  return child;
}

// Processor time so far, in seconds: of this process, and of the X server
// (0 when its pid is not known).
double ownSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double serverSeconds() {
  const char* pid = std::getenv("CORVANE_XSERVER_PID");
  if (pid == nullptr) return 0;
  std::ifstream stat(std::string("/proc/") + pid + "/stat");
  std::string line;
  std::getline(stat, line);
  // After the command's name in parentheses: fields 3 on; utime and stime
  // are fields 14 and 15.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  std::size_t at = close + 2;
  while (at < line.size()) {
    const std::size_t end = line.find(' ', at);
    fields.push_back(line.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (fields.size() < 13) return 0;
  const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void presentAndWait(Display* display, Window window, Pixmap pixmap, unsigned serial, int x, int y,
                    int presentOpcode) {
  XPresentPixmap(display, window, pixmap, serial, None, None, x, y, None, None, None,
                 PresentOptionNone, 0, 0, 0, nullptr, 0);
  XFlush(display);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == GenericEvent && event.xcookie.extension == presentOpcode &&
        XGetEventData(display, &event.xcookie)) {
      const bool done =
          event.xcookie.evtype == PresentCompleteNotify &&
          static_cast<XPresentCompleteNotifyEvent*>(event.xcookie.data)->serial_number == serial;
      XFreeEventData(display, &event.xcookie);
      if (done) return;
    }
  }
}

}  // namespace bench
