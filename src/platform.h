// What the library's core needs of a screen, and what every platform that
// implements it must guarantee. The core (the JNI exports, the mode ladder,
// the frame blit and the report texts) calls nothing else of a platform; a
// build links exactly one implementation (platform/windows, platform/x11).
//
// The core serialises every call: no two of these run at the same time,
// and all of them run on the thread of a JNI call. A platform may keep
// state of its own between them.
#pragma once

#include <cstddef>
#include <cstdint>

// Finds the top-level window titled exactly `title` and takes it over.
//
// `title` is 8-bit text of at most 511 bytes. A window's title is read as
// 8-bit text too: the low byte of each of its UTF-16 code units, cut after
// 511 characters. The comparison is byte for byte and case-sensitive, so an
// empty `title` finds a window whose title is empty. Of several windows with
// the title, the one the platform lists first (the topmost) is taken.
//
// Taking over: the window's title becomes "Found Window!", the mouse
// cursor is hidden over it, it loses its frame and decorations, its
// background becomes black and its own painting no longer shows.
//
// Returns false, having changed nothing, when no window bears the title
// (a platform that cannot reach a desktop at all has no windows).
bool takeOverWindow(const char* title);

// The set-up steps that can fail, in the order they run.
enum class FullScreenStep {
  done,              // full screen entered, flip chain ready
  open,              // the display could not be opened
  cooperativeLevel,  // the window could not be given the screen
  displayMode,       // no depth of the list shows the mode
  primarySurface,    // the flip chain could not be made
  backBuffer,        // its back buffer could not be had
};

struct FullScreen {
  FullScreenStep failed;  // done on success
  // On success: the index in `depths` of the depth the display shows.
  std::size_t depthIndex;
};

// Enters exclusive full-screen mode for the taken-over window at a picture
// of `width` x `height` pixels and builds a flip chain of two buffers (the
// front one shown, the back one drawn into) of that size.
//
// Depths are tried in the order of `depths`, from index `first` on, up to
// the terminating 0: the first one the display accepts is taken. On failure
// the step that failed is returned and the core ends the process with that
// step's report; nothing made so far needs to be released. Called once,
// after takeOverWindow succeeded. The buffers' content is undefined: the
// core clears both through lockBackBuffer and presentFrame.
FullScreen initFullScreen(std::uint32_t width, std::uint32_t height, const std::uint32_t* depths,
                          std::size_t first);

// The back buffer's memory while it is locked. Rows are `pitch` bytes
// apart (the pitch may be negative); each holds `width` pixels of the
// accepted depth. `contentLost` is true when the platform had to rebuild
// the buffers since the last lock, so that neither holds what was drawn.
struct LockedBuffer {
  std::uint8_t* pixels;
  std::int32_t pitch;
  std::uint32_t width;
  std::uint32_t height;
  bool contentLost;
};

// Locks the back buffer for writing. A buffer the display has taken away
// (another program's mode, say) is waited for, with pauses, for as long as
// the display is held elsewhere: lockBackBuffer returns only once it holds
// the buffer. Returns false only on a failure that waiting cannot mend;
// the core then ends the process with its report.
bool lockBackBuffer(LockedBuffer& locked);

// Gives the locked back buffer back and shows it: the back buffer becomes
// the front one, at the display's next refresh where the platform can wait
// for it. Returns true when the buffers were swapped, so that the next lock
// hands out the other one; false when that is unknown.
bool presentFrame();

// Gives the locked back buffer back without showing it.
void unlockBackBuffer();

// Shows the report `text` under `caption` to the user, over whatever the
// screen shows, with the mouse cursor visible again; waits until the user
// dismisses it (where there is a user), then ends the process at once with
// exit code 1, releasing nothing first. Never returns.
[[noreturn]] void endWithReport(const char* text, const char* caption);

// Gives back everything the takeover and full screen took, as far as the
// platform can: the display as it was (its mode, on a platform that changed
// it), the window's title, frame, background, procedure, geometry and the
// cursor over it as they were before the takeover, the window redrawn; and
// releases everything the platform made (the flip chain, its objects, its
// own connection). Afterwards the platform is as it was before the first
// takeOverWindow, so a takeover can follow again.
//
// Called only after takeOverWindow succeeded, with no buffer locked. Never
// ends the process: what cannot be restored is skipped, everything else is
// still released, and the return value is false with `unrestored` (a
// zero-terminated text of at most capacity - 1 bytes) naming what was not
// restored, "; " between items. True when everything was.
bool releaseScreen(char* unrestored, std::size_t capacity);
