// A screen in a window on the simulated desktop: set-up, frames and what
// the desktop shows in and around the window's client area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

// What the desktop holds before anything is drawn on it.
constexpr std::uint32_t untouchedDesktop = 0x5A5A5A5A;

// A distinct colour for every pixel of a picture up to 1024 pixels wide.
inline jint patternPixel(int x, int y) {
  const unsigned r = (x * 37 + y * 11 + 5) & 0xFF, g = (y * 29 + (x >> 3) * 7 + 1) & 0xFF,
                 b = (x * 13 ^ y * 3) & 0xFF;
  return static_cast<jint>(r << 16 | g << 8 | b);
}

// An RGB colour as the desktop holds it at `depth`.
inline std::uint32_t atDepth(std::uint32_t rgb, unsigned depth) {
  if (depth != 16) return rgb & 0xFFFFFF;
  return ((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F);
}

inline std::uint32_t desktopRgb(int x, int y, unsigned depth) {
  const std::uint32_t value = sim::desktopPixel(x, y);
  return depth == 32 ? value & 0xFFFFFF : value;
}

class WindowTest : public LibraryTest {
 protected:
  void initWindow(jint width, jint height, const std::string& title, jint scaling = 0) {
    Java_Corvane_initWindow(jni.env(), nullptr, width, height, jni.string(title), scaling);
  }
  void releaseScreen() { Java_Corvane_releaseScreen(jni.env(), nullptr); }

  // A window "Game" whose client area is clientWidth x clientHeight at
  // (left, top) of the desktop.
  HWND addGameWindow(int left = 50, int top = 60, int clientWidth = 640, int clientHeight = 480) {
    const HWND window = addWindow("Game");
    placeClientArea(window, left, top, clientWidth, clientHeight);
    return window;
  }
  static void placeClientArea(HWND window, int left, int top, int width, int height) {
    sim::moveWindow(window, left - 10, top - 30, width + 20, height + 40);
  }

  jintArray patternFrame(int width, int height) {
    std::vector<jint> pixels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels[std::size_t(y) * width + x] = patternPixel(x, y);
    }
    return jni.array(pixels);
  }
  void showPattern(int width, int height) {
    pixelsToScreen(width, height, patternFrame(width, height), 0, width);
  }

  std::vector<std::string> callsFrom(const std::string& first) const {
    std::vector<std::string> from;
    for (const std::string& call : sim::calls()) {
      if (!from.empty() || call.rfind(first, 0) == 0) from.push_back(call);
    }
    return from;
  }
};
