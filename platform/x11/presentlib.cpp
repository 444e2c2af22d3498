#include "presentlib.h"

#include <dlfcn.h>

namespace x11 {

namespace {

template <typename Function>
bool find(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  return out != nullptr;
}

// Opened once for the process, whichever screen asks first; kept open for
// its life: its event handlers stay registered with the connections.
const PresentLibrary* load() {
  static PresentLibrary functions;
  void* handle = dlopen("libXpresent.so.1", RTLD_NOW | RTLD_LOCAL);
  PresentLibrary& f = functions;
  const bool found =
      handle != nullptr && find(handle, "XPresentQueryExtension", f.queryExtension) &&
      find(handle, "XPresentSelectInput", f.selectInput) &&
      find(handle, "XPresentPixmap", f.pixmap) && find(handle, "XPresentNotifyMSC", f.notifyMsc);
  return found ? &functions : nullptr;
}

}  // namespace

const PresentLibrary* presentLibrary() {
  // A function's static: made once, by the first thread that gets here.
  static const PresentLibrary* const library = load();
  return library;
}

}  // namespace x11
