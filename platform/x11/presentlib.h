// The Present extension's client library (libXpresent), opened when frames
// are first presented rather than linked: a desktop without it still loads
// the library, and its frames are put at once as on a server without
// Present.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xpresent.h>

namespace x11 {

struct PresentLibrary {
  decltype(&XPresentQueryExtension) queryExtension = nullptr;
  decltype(&XPresentSelectInput) selectInput = nullptr;
  decltype(&XPresentPixmap) pixmap = nullptr;
  decltype(&XPresentNotifyMSC) notifyMsc = nullptr;
};

// The library's functions; null when libXpresent cannot be opened. Safe
// from any thread.
const PresentLibrary* presentLibrary();

}  // namespace x11
