#include <cstdio>

#include "Corvane.h"

void setUpFullScreen() {
  DisplayState& state = displayState;
  const FullScreen result = initFullScreen(state.modeWidth, state.modeHeight,
                                           DisplayState::depthPreference, state.depthCursor);
  switch (result.failed) {
    case FullScreenStep::done:
      break;
    case FullScreenStep::open:
      fatalError(157, "Couldn't init DirectDraw");
    case FullScreenStep::cooperativeLevel:
      fatalError(160, "Couldn't set DirectDraw cooperative level");
    case FullScreenStep::displayMode: {
      char message[512];
      std::snprintf(message, sizeof message, "Couldn't set display mode %ux%u",
                    static_cast<unsigned>(state.modeWidth),
                    static_cast<unsigned>(state.modeHeight));
      fatalError(174, message);
    }
    case FullScreenStep::primarySurface:
      fatalError(183, "Couldn't create primary surface");
    case FullScreenStep::backBuffer:
      fatalError(190, "Couldn't attach to primary surface");
  }
  state.depthCursor = result.depthIndex;
  state.flipChainReady = true;
  clearFlipChain();
}
