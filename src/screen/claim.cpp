#include "screen/claim.h"

#include <cstring>

#include "platform.h"
#include "sync.h"

namespace {

Mutex claimLock;
const void* holder = nullptr;
char holderTitle[512]{};

}  // namespace

bool claimFullScreen(const void* owner, const char* title, char* heldBy, std::size_t capacity) {
  if (!fullScreenIsExclusive()) return true;
  const MutexGuard guard(claimLock);
  if (holder != nullptr && holder != owner) {
    std::strncpy(heldBy, holderTitle, capacity - 1);
    heldBy[capacity - 1] = '\0';
    return false;
  }
  holder = owner;
  std::strncpy(holderTitle, title, sizeof holderTitle - 1);
  return true;
}

void dropFullScreenClaim(const void* owner) {
  const MutexGuard guard(claimLock);
  if (holder == owner) holder = nullptr;
}
