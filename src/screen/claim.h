// Full screen where a platform has one per process (fullScreenIsExclusive):
// the screen that holds it, shared by every screen and guarded here.
#pragma once

#include <cstddef>

// Claims full screen for the screen `owner`, whose window is titled
// `title`, or answers false with the title of the window whose screen holds
// it (`holderTitle`, of `capacity` bytes). Where full screen is not
// exclusive every claim succeeds.
bool claimFullScreen(const void* owner, const char* title, char* holderTitle,
                     std::size_t capacity);

// Drops the claim of `owner`, if it holds one.
void dropFullScreenClaim(const void* owner);
