#include <cstdio>

#include "Corvane.h"

void setUpFullScreen(DisplayState& state) {
  const FullScreen result = initFullScreen(*state.platform, state.modeWidth, state.modeHeight,
                                           DisplayState::depthPreference, state.depthCursor);
  switch (result.failed) {
    case FullScreenStep::done:
      break;
    case FullScreenStep::open:
      fatalError(state, 157, "Couldn't init DirectDraw");
    case FullScreenStep::cooperativeLevel:
      fatalError(state, 160, "Couldn't set DirectDraw cooperative level");
    case FullScreenStep::displayMode: {
      char message[512];
      std::snprintf(message, sizeof message, "Couldn't set display mode %ux%u",
                    static_cast<unsigned>(state.modeWidth),
                    static_cast<unsigned>(state.modeHeight));
      fatalError(state, 174, message);
    }
    case FullScreenStep::primarySurface:
      fatalError(state, 183, "Couldn't create primary surface");
    case FullScreenStep::backBuffer:
      fatalError(state, 190, "Couldn't attach to primary surface");
  }
  state.depthCursor = result.depthIndex;
  state.flipChainReady = true;
  clearFlipChain(state);
}
