// pixelsToScreen on the X11 platform, beside the limit.
//
// corvane_x11_bench paced: frames presented for the display's refresh, as
// the library shows them where the server has Present, beside a bare loop
// of PresentPixmap of an image the size of what reaches the screen, each
// waited for until it completed: processor time per frame of this process
// and of the X server (its pid in CORVANE_XSERVER_PID), in rounds that run
// each for two seconds, in a random order: ours, the bare loop, and the bare
// loop after a copy of the frame out of its array; the ratios are the
// medians of the rounds' ratios of the sums.
//
// corvane_x11_bench put: the path of servers without Present, beside a bare
// XShmPutImage of an image the size of what reaches the screen (the 640x480
// mode times its scale), waited for until the server has read it.
//
// Run on an X server of its own (scripts/bench starts Xvfb): it takes over
// a window of its own, as the library would a toolkit's frame, sets up the
// screen for a 640x480 frame and then times, in paired rounds, a batch of
// frames through the library's export (the array pinned in place, as
// HotSpot pins it) and a batch of bare puts into the
// library's own child window, at the same place, so both draw exactly the
// same visible pixels. Each round runs the two in a random order; the ratio
// is the median time per frame of ours over the bare put's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xpresent.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "javah/Corvane.h"
#include "x11/screen_access.h"
#include "x11_measure.h"

namespace {

constexpr int frameWidth = 640;
constexpr int frameHeight = 480;
// The counts of a measurement; a quick pass (bench::quick()) runs a few.
const int rounds = bench::countFor(201, 3);  // the first one is warm-up
const int batch = bench::countFor(20, 2);
// Paced: rounds of two seconds at 60 Hz for each way of showing frames.
const int pacedRounds = bench::countFor(13, 2);  // the first one is warm-up
const int pacedBatch = bench::countFor(120, 6);
const int unpacedFrames = bench::countFor(600, 10);

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bool paced = argc > 1 && std::strcmp(argv[1], "paced") == 0;
  // paced library: the library scales the picture, not the server.
  const bool library = argc == 3 && paced && std::strcmp(argv[2], "library") == 0;
  if ((argc != 2 && !library) || (!paced && std::strcmp(argv[1], "put") != 0)) {
    std::fprintf(stderr, "usage: %s paced [library]|put\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11 bench: no X display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const int screenWidth = DisplayWidth(display, screen);
  const int screenHeight = DisplayHeight(display, screen);
  const Window frame = bench::makeFrame(display);

  FakeJni jni;
  const jlong corvane = corvaneScreen(jni.env());
  x11test::allowWays(jni.env(), corvane, paced, !library);
  Java_Corvane_initScreen(jni.env(), nullptr, frameWidth, frameHeight,
                          jni.string(std::string("Corvane Bench")));
  if (!jni.pendingClass().empty()) {
    std::fprintf(stderr, "x11 bench: set-up failed: %s\n", jni.pendingMessage().c_str());
    return 1;
  }
  // As a toolkit does, the content window follows the frame to full screen.
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display, frame, &root, &parent, &children, &count);
  XResizeWindow(display, children[0], static_cast<unsigned>(screenWidth),
                static_cast<unsigned>(screenHeight));
  XFree(children);
  XSync(display, False);
  const Window target = bench::libraryWindow(display, frame);

  // What reaches the screen: the mode times the largest whole scale.
  const int scale = std::min(screenWidth / frameWidth, screenHeight / frameHeight);
  const int shownWidth = frameWidth * scale;
  const int shownHeight = frameHeight * scale;
  const int left = (screenWidth - shownWidth) / 2;
  const int top = (screenHeight - shownHeight) / 2;
  const int depth = DefaultDepth(display, screen);

  XShmSegmentInfo segment{};
  XImage* image = XShmCreateImage(
      display, DefaultVisual(display, screen), static_cast<unsigned>(depth), ZPixmap, nullptr,
      &segment, static_cast<unsigned>(shownWidth), static_cast<unsigned>(shownHeight));
  segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * shownHeight,
                         IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  // The server makes pixmaps only of segments it may write.
  segment.readOnly = paced ? False : True;
  XShmAttach(display, &segment);
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);
  const int bitsPerPixel = image->bits_per_pixel;
  std::mt19937 random(7);
  for (int i = 0; i < image->bytes_per_line * shownHeight; ++i) {
    image->data[i] = static_cast<char>(random());
  }
  const GC gc = XCreateGC(display, target, 0, nullptr);
  const int completion = XShmGetEventBase(display) + ShmCompletion;

  std::vector<jint> pixels(static_cast<std::size_t>(frameWidth) * frameHeight);
  for (jint& p : pixels) p = static_cast<jint>(random());
  jintArray array = jni.array(pixels);

  bench::InPlaceJni inPlace(jni);
  JNIEnv& frameEnv = inPlace.env;

  auto ours = [&] {
    for (int f = 0; f < batch; ++f) {
      Java_Corvane_pixelsToScreen(&frameEnv, nullptr, 0, 0, frameWidth, frameHeight, array, 0,
                                  frameWidth);
    }
  };
  auto bare = [&] {
    for (int f = 0; f < batch; ++f) {
      XShmPutImage(display, target, gc, image, 0, 0, left, top, static_cast<unsigned>(shownWidth),
                   static_cast<unsigned>(shownHeight), True);
      XEvent event;
      do {
        XNextEvent(display, &event);
      } while (event.type != completion);
    }
  };

  if (paced) {
    if (!x11test::pacedByPresent(jni.env(), corvane)) {
      std::fprintf(stderr, "x11 bench: the server has no Present\n");
      return 1;
    }
    const Pixmap pixmap =
        XShmCreatePixmap(display, target, image->data, &segment, static_cast<unsigned>(shownWidth),
                         static_cast<unsigned>(shownHeight), static_cast<unsigned>(depth));
    int presentOpcode = 0, eventBase = 0, errorBase = 0;
    XPresentQueryExtension(display, &presentOpcode, &eventBase, &errorBase);
    XPresentSelectInput(display, target, PresentCompleteNotifyMask);
    XSync(display, False);
    const bool scaled = x11test::scaledByServer(jni.env(), corvane);
    std::printf(
        "x11 %dx%dx%d paced: a %dx%d frame at scale %d (%dx%d on the screen, scaled by %s), "
        "%d rounds of %d frames each\n",
        screenWidth, screenHeight, depth, frameWidth, frameHeight, scale, shownWidth, shownHeight,
        scale == 1 ? "nobody" : scaled ? "the server" : "this process", pacedRounds - 1,
        pacedBatch);
    // Far from the library's serials, whose presents to the same window
    // come here too.
    std::uint32_t serial = 1u << 31;
    // The bare present, and the same after copying the frame out of the
    // array as every frame must be (what the window bench calls its floor).
    std::vector<jint> copy(pixels.size());
    const auto frameOf = [&](int which) {
      return [&, which] {
        if (which == 0) {
          Java_Corvane_pixelsToScreen(&frameEnv, nullptr, 0, 0, frameWidth, frameHeight, array,
                                      0, frameWidth);
          return;
        }
        if (which == 2) std::memcpy(copy.data(), pixels.data(), copy.size() * sizeof copy[0]);
        bench::presentAndWait(display, target, pixmap, ++serial, left, top, presentOpcode);
      };
    };
    // Processor time per frame, this process's and the server's, of each
    // round; each round runs the three in a random order.
    const char* names[3] = {"x11paced", "present", "copy+present"};
    std::vector<double> own[3], server[3], ratios[2];
    int order[3] = {0, 1, 2};
    for (int round = 0; round < pacedRounds; ++round) {
      std::shuffle(order, order + 3, random);
      bench::Figures figures[3]{};
      for (int which : order) figures[which] = bench::measureFrames(pacedBatch, frameOf(which));
      if (round == 0) continue;  // warm-up
      std::printf("  round %d:", round);
      for (int which = 0; which < 3; ++which) {
        own[which].push_back(figures[which].ownMs);
        server[which].push_back(figures[which].serverMs);
        std::printf(" %s %.1f/s %.3f + %.3f ms", names[which], figures[which].framesPerSecond,
                    figures[which].ownMs, figures[which].serverMs);
        if (which > 0) {
          ratios[which - 1].push_back((figures[0].ownMs + figures[0].serverMs) /
                                      (figures[which].ownMs + figures[which].serverMs));
        }
      }
      std::printf("\n");
    }
    for (int which = 0; which < 3; ++which) {
      std::printf(
          "  %s: median processor time per frame %.3f ms (this process) and %.3f ms (X server)\n",
          names[which], median(own[which]), median(server[which]));
    }
    for (int which = 1; which < 3; ++which) {
      std::vector<double>& r = ratios[which - 1];
      std::sort(r.begin(), r.end());
      std::printf("ratio x11paced/%s %dx%d = %.2f (rounds from %.2f to %.2f)\n", names[which],
                  shownWidth, shownHeight, median(r), r.front(), r.back());
    }
    return 0;
  }

  std::vector<double> oursMs, bareMs;
  for (int round = 0; round < rounds; ++round) {
    const bool oursFirst = (random() & 1) != 0;
    double times[2] = {0, 0};
    for (int turn = 0; turn < 2; ++turn) {
      const bool runOurs = (turn == 0) == oursFirst;
      const auto start = Clock::now();
      if (runOurs) {
        ours();
      } else {
        bare();
      }
      times[runOurs ? 0 : 1] =
          std::chrono::duration<double, std::milli>(Clock::now() - start).count() / batch;
    }
    if (round > 0) {
      oursMs.push_back(times[0]);
      bareMs.push_back(times[1]);
    }
  }
  const double oursMedian = median(oursMs);
  const double bareMedian = median(bareMs);
  std::printf(
      "x11 %dx%dx%d: a %dx%d frame at scale %d (%dx%d on the screen), %d rounds of %d "
      "frames\n",
      screenWidth, screenHeight, depth, frameWidth, frameHeight, scale, shownWidth, shownHeight,
      rounds - 1, batch);
  std::printf("  x11frame%d %dx%d: %.3f ms per frame, %.0f frames per second\n", bitsPerPixel,
              screenWidth, screenHeight, oursMedian, 1000.0 / oursMedian);
  std::printf("  put %dx%d: %.3f ms per image, %.0f images per second\n", shownWidth, shownHeight,
              bareMedian, 1000.0 / bareMedian);
  std::printf("ratio x11frame%d/put %dx%d = %.2f\n", bitsPerPixel, screenWidth, screenHeight,
              oursMedian / bareMedian);
  // The same frames one after another, for the processor time they take.
  bench::timeFrames("x11unpaced", unpacedFrames, [&] {
    Java_Corvane_pixelsToScreen(&frameEnv, nullptr, 0, 0, frameWidth, frameHeight, array, 0,
                                frameWidth);
  });
  return 0;
}
