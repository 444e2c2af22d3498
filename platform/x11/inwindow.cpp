// A screen in a window on X, and the display's refresh rate and frame pacing.
#include "platform.h"

double refreshRate() { return 0; }

void setFrameRate(double) {}
