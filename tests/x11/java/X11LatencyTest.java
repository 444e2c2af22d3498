import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.EventQueue;
import java.awt.Frame;
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.corvane.Screen;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The time from show() to the refresh that puts its frame on the screen, measured from outside:
 * another X client (corvane_x11_probe shown) reads the Present completions of every window, whose
 * times are CLOCK_MONOTONIC, System.nanoTime()'s clock. A program that draws in 1 ms shows its
 * frames on each path (full screen, a window at 1:1, a window the server scales, borderless) at
 * each latency, on an Xvfb whose Present clock runs at corvane.hz, without a window manager.
 * Prints the figures; checks the median against a refresh (latency 1) or two (latency 2) and 3 ms,
 * the frames' spacing against the refresh, and the library's own account against the server's.
 */
class X11LatencyTest {
  static final double HZ = Double.parseDouble(System.getProperty("corvane.hz", "60"));
  static final int WIDTH = 320;
  static final int HEIGHT = 240;
  // Frames timed per path and latency (corvane.frames: fewer for a short pass).
  static final int FRAMES = Integer.getInteger("corvane.frames", 120);
  static final int[] picture = X11Pictures.random(WIDTH, HEIGHT, 27);
  static final List<String> table = new ArrayList<>();

  @BeforeAll
  static void heading() {
    table.add(String.format("show() to the screen at %.0f Hz:", HZ));
  }

  @AfterAll
  static void print() {
    table.forEach(System.out::println);
  }

  /** A frame of the program's own, undecorated, its client area width x height. */
  static Frame frame(String title, int width, int height) throws Exception {
    Frame[] made = new Frame[1];
    EventQueue.invokeAndWait(
        () -> {
          made[0] = new Frame(title);
          made[0].setUndecorated(true);
          made[0].setBounds(100, 100, width, height);
          made[0].setVisible(true);
        });
    java.awt.Toolkit.getDefaultToolkit().sync();
    return made[0];
  }

  static void spin(long nanos) {
    long end = System.nanoTime() + nanos;
    while (System.nanoTime() < end) {
      Thread.onSpinWait();
    }
  }

  static double median(double[] values) {
    double[] sorted = values.clone();
    Arrays.sort(sorted);
    return sorted[sorted.length / 2];
  }

  @ParameterizedTest
  @CsvSource({
    "full screen, 1", "full screen, 2",
    "window at 1:1, 1", "window at 1:1, 2",
    "window scaled by the server, 1", "window scaled by the server, 2",
    "borderless, 1", "borderless, 2"
  })
  void aFrameIsOnTheScreenWithinItsLatency(String path, int latency) throws Exception {
    Frame own = null;
    Screen screen;
    switch (path) {
      case "full screen":
        screen = Screen.open("Latency Full", WIDTH, HEIGHT);
        break;
      case "window at 1:1":
        own = frame("Latency One", WIDTH, HEIGHT);
        screen = Screen.inWindow("Latency One", WIDTH, HEIGHT, Screen.Scaling.INTEGER);
        break;
      case "window scaled by the server":
        own = frame("Latency Scaled", 2 * WIDTH + 30, 2 * HEIGHT);
        screen = Screen.inWindow("Latency Scaled", WIDTH, HEIGHT, Screen.Scaling.ASPECT);
        break;
      default:
        screen = Screen.openBorderless("Latency Borderless", WIDTH, HEIGHT);
    }
    Process probe =
        new ProcessBuilder(System.getProperty("corvane.probe"), "shown")
            .redirectError(ProcessBuilder.Redirect.INHERIT)
            .start();
    try {
      screen.setFrameLatency(latency);
      for (int f = 0; f < 20; f++) {
        screen.show(WIDTH, HEIGHT, picture);
      }
      BufferedReader out =
          new BufferedReader(new InputStreamReader(probe.getInputStream(), StandardCharsets.UTF_8));
      assertEquals("watching", out.readLine());
      long lateBefore = screen.lateFrames();
      long[] given = new long[FRAMES];
      for (int f = 0; f < FRAMES; f++) {
        spin(1_000_000); // drawing
        given[f] = System.nanoTime();
        screen.show(WIDTH, HEIGHT, picture);
      }
      long lastShown = screen.lastShownNanos();
      long late = screen.lateFrames() - lateBefore;
      Thread.sleep(200); // the last frames' completions
      probe.getOutputStream().close();
      List<long[]> completions = new ArrayList<>();
      for (String line; (line = out.readLine()) != null; ) {
        String[] v = line.trim().split(" ");
        completions.add(new long[] {Long.parseLong(v[0]) * 1000, Long.parseLong(v[1])});
      }
      assertTrue(probe.waitFor(10, TimeUnit.SECONDS));
      assertTrue(
          completions.size() >= FRAMES,
          path + ": a completion for each frame, " + completions.size() + " of " + FRAMES);
      // The last FRAMES completions are the frames', in order.
      List<long[]> frames = completions.subList(completions.size() - FRAMES, completions.size());
      double refreshMs = 1000 / HZ;
      double[] toScreen = new double[FRAMES];
      double[] spacing = new double[FRAMES - 1];
      for (int f = 0; f < FRAMES; f++) {
        toScreen[f] = (frames.get(f)[0] - given[f]) / 1e6;
        if (f > 0) {
          spacing[f - 1] = (frames.get(f)[0] - frames.get(f - 1)[0]) / 1e6;
        }
      }
      double medianMs = median(toScreen);
      double medianSpacing = median(spacing);
      table.add(
          String.format(
              "  %-28s latency %d: median %5.1f ms (%.2f refreshes), frames %.1f ms apart,"
                  + " %d late of %d",
              path, latency, medianMs, medianMs / refreshMs, medianSpacing, late, FRAMES));
      assertTrue(
          medianMs <= latency * refreshMs + 3,
          path + ", latency " + latency + ": median " + medianMs + " ms to the screen");
      assertTrue(
          Math.abs(medianSpacing - refreshMs) < 0.2 * refreshMs,
          path + ": a frame every refresh, " + medianSpacing + " ms apart");
      assertTrue(late <= FRAMES / 2, path + ": " + late + " late frames");
      if (latency == 1) {
        // show() returned after its frame was shown: the library's time is the server's.
        assertEquals(frames.get(FRAMES - 1)[0], lastShown, path + ": the last frame's time");
      }
    } finally {
      probe.destroyForcibly();
      screen.close();
      if (own != null) {
        own.dispose();
      }
    }
  }

  @org.junit.jupiter.api.Test
  void framesHeldUpByTheServerAreCountedLateAndOnlyThey() throws Exception {
    Frame own = frame("Latency Stall", WIDTH, HEIGHT);
    try (Screen screen = Screen.inWindow("Latency Stall", WIDTH, HEIGHT, Screen.Scaling.INTEGER)) {
      for (int f = 0; f < 30; f++) {
        screen.show(WIDTH, HEIGHT, picture);
      }
      long before = screen.lateFrames();
      long shownBefore = screen.lastShownNanos();
      String server = System.getenv("CORVANE_XSERVER_PID");
      // The server stops for 150 ms while a frame waits for its refresh.
      Thread stall =
          new Thread(
              () -> {
                try {
                  Thread.sleep(100);
                  X11Commands.run("kill", "-STOP", server);
                  Thread.sleep(150);
                  X11Commands.run("kill", "-CONT", server);
                } catch (Exception e) {
                  throw new IllegalStateException(e);
                }
              });
      stall.start();
      for (int f = 0; f < 60; f++) {
        screen.show(WIDTH, HEIGHT, picture);
      }
      stall.join();
      long late = screen.lateFrames() - before;
      table.add(String.format("  a stall of 150 ms: %d late of 60", late));
      assertTrue(late >= 1 && late <= 3, late + " late frames over a stall");
      assertTrue(screen.lastShownNanos() > shownBefore, "the time moves on");
    } finally {
      own.dispose();
    }
  }
}
