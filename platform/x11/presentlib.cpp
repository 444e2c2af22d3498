#include "presentlib.h"

#include <dlfcn.h>

namespace x11 {

namespace {

struct Loaded {
  bool tried = false;
  bool found = false;
  PresentLibrary functions;
};

Loaded loaded;

template <typename Function>
bool find(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  return out != nullptr;
}

}  // namespace

const PresentLibrary* presentLibrary() {
  if (!loaded.tried) {
    loaded.tried = true;
    // Kept open for the life of the process: its event handlers stay
    // registered with the connection.
    void* handle = dlopen("libXpresent.so.1", RTLD_NOW | RTLD_LOCAL);
    PresentLibrary& f = loaded.functions;
    loaded.found = handle != nullptr && find(handle, "XPresentQueryExtension", f.queryExtension) &&
                   find(handle, "XPresentSelectInput", f.selectInput) &&
                   find(handle, "XPresentPixmap", f.pixmap) &&
                   find(handle, "XPresentNotifyMSC", f.notifyMsc);
  }
  return loaded.found ? &loaded.functions : nullptr;
}

}  // namespace x11
