// A library as another user would plant it where CorvaneNative might be
// sought: when anything loads it, its constructor leaves a marker file at the
// path in CORVANE_PLANTED_MARKER. The loader's tests put it in place of
// libCorvaneNative.so and check that the marker never appears.
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void leaveMarker() {
  const char* marker = std::getenv("CORVANE_PLANTED_MARKER");
  if (marker == nullptr) {
    return;
  }
  if (std::FILE* file = std::fopen(marker, "w")) {
    std::fputs("the planted library was loaded\n", file);
    std::fclose(file);
  }
}
