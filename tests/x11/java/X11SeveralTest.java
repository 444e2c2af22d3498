import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.GraphicsDevice;
import java.awt.GraphicsEnvironment;
import java.awt.Rectangle;
import java.awt.Robot;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.corvane.Screen;
import org.junit.jupiter.api.Test;

/**
 * Several screens at once in one program, each on its own frame and shown from its own thread,
 * on a 60 Hz Present clock: each runs at its own display's rate (or the program's), its picture
 * exact in its own window; closing one, or disposing of one's frame, leaves the others running.
 * With CORVANE_XVFB_MONITORS (two RandR monitors), a borderless screen on each monitor at once.
 */
class X11SeveralTest {
  static final Robot robot;

  static {
    try {
      robot = new Robot();
    } catch (java.awt.AWTException e) {
      throw new ExceptionInInitializerError(e);
    }
  }

  /** Shows one picture in a loop on its own thread, counting the frames. */
  static final class Loop extends Thread {
    final Screen screen;
    final int width;
    final int height;
    final int[] picture;
    volatile boolean stop;
    volatile long frames;
    volatile Throwable failure;

    Loop(Screen screen, int width, int height, int[] picture) {
      this.screen = screen;
      this.width = width;
      this.height = height;
      this.picture = picture;
      setDaemon(true);
    }

    @Override
    public void run() {
      try {
        while (!stop) {
          screen.show(width, height, picture);
          frames++;
        }
      } catch (Throwable t) {
        failure = t;
      }
    }

    void end() throws InterruptedException {
      stop = true;
      join(5_000);
      assertTrue(!isAlive(), "the loop ended");
    }
  }

  /** Stops the loops, closes their screens (ending any wait) and waits for the loops to end. */
  static void closeAll(List<Loop> loops, List<Screen> screens) throws InterruptedException {
    for (Loop loop : loops) {
      loop.stop = true;
    }
    for (Screen screen : screens) {
      screen.close();
    }
    for (Loop loop : loops) {
      loop.end();
    }
  }

  /** A frame of its own at {@code bounds}, undecorated, shown. */
  static Frame frame(String title, Rectangle bounds) throws Exception {
    Frame[] made = new Frame[1];
    EventQueue.invokeAndWait(
        () -> {
          made[0] = new Frame(title);
          made[0].setUndecorated(true);
          made[0].setBounds(bounds);
          made[0].setVisible(true);
        });
    String id = X11Commands.windowNamed("^" + title + "$");
    long deadline = System.nanoTime() + 5_000_000_000L;
    while (!X11BorderlessTest.geometry(id).equals(bounds) && System.nanoTime() < deadline) {
      Thread.sleep(50);
    }
    assertEquals(bounds, X11BorderlessTest.geometry(id), title + " is where it was put");
    return made[0];
  }

  /** Frames a second of each loop over {@code seconds}. */
  static double[] rates(List<Loop> loops, double seconds) throws InterruptedException {
    long[] before = new long[loops.size()];
    for (int i = 0; i < before.length; i++) {
      before[i] = loops.get(i).frames;
    }
    long start = System.nanoTime();
    Thread.sleep((long) (seconds * 1000));
    double elapsed = (System.nanoTime() - start) / 1e9;
    double[] rates = new double[before.length];
    for (int i = 0; i < before.length; i++) {
      rates[i] = (loops.get(i).frames - before[i]) / elapsed;
    }
    return rates;
  }

  /** Waits until {@code area} shows {@code picture} fitted at {@code fit}; null when it does. */
  static String pictureIn(Rectangle area, int[] picture, int width, int height, Rectangle fit)
      throws Exception {
    long deadline = System.nanoTime() + 5_000_000_000L;
    String problem;
    do {
      Thread.sleep(100);
      problem =
          X11Pictures.mismatch(
              X11Pictures.read(robot, area, null), area.width, picture, width, height, fit);
    } while (problem != null && System.nanoTime() < deadline);
    return problem;
  }

  @Test
  void threeWindowScreensRunAtOnceEachAtItsRateWithItsPictureExact() throws Exception {
    // Title, frame, picture size, scaling, rate (0: every refresh), where the picture lands.
    Object[][] cases = {
      {"Corvane One", new Rectangle(0, 0, 400, 300), 160, 120, Screen.Scaling.ASPECT, 0.0,
          new Rectangle(0, 0, 400, 300)},
      {"Corvane Two", new Rectangle(420, 0, 400, 300), 100, 80, Screen.Scaling.INTEGER, 0.0,
          new Rectangle(50, 30, 300, 240)},
      {"Corvane Three", new Rectangle(0, 320, 400, 300), 64, 64, Screen.Scaling.STRETCH, 30.0,
          new Rectangle(0, 0, 400, 300)},
    };
    List<Frame> frames = new ArrayList<>();
    List<Screen> screens = new ArrayList<>();
    List<Loop> loops = new ArrayList<>();
    try {
      for (int i = 0; i < cases.length; i++) {
        Object[] c = cases[i];
        frames.add(frame((String) c[0], (Rectangle) c[1]));
        int w = (Integer) c[2];
        int h = (Integer) c[3];
        Screen screen = Screen.inWindow((String) c[0], w, h, (Screen.Scaling) c[4]);
        screens.add(screen);
        screen.setFrameRate((Double) c[5]);
        loops.add(new Loop(screen, w, h, X11Pictures.random(w, h, 40 + i)));
      }
      loops.forEach(Thread::start);
      Thread.sleep(500);
      double[] rates = rates(loops, 2);
      String seen = Arrays.toString(rates);
      // Never above the rate (a frame a refresh of the server's 60 Hz clock, or 30 a second);
      // below it only by as much as load on the machine may delay frames, and still above what
      // screens taking turns, or a frame every other refresh, would reach.
      assertTrue(rates[0] > 40 && rates[0] < 66, "every refresh on one: " + seen);
      assertTrue(rates[1] > 40 && rates[1] < 66, "every refresh on two: " + seen);
      assertTrue(rates[2] > 20 && rates[2] < 33, "30 a second on three: " + seen);
      for (int i = 0; i < cases.length; i++) {
        Loop loop = loops.get(i);
        assertNull(
            pictureIn((Rectangle) cases[i][1], loop.picture, loop.width, loop.height,
                (Rectangle) cases[i][6]),
            (String) cases[i][0]);
      }

      // Closing the first leaves the others running, their pictures as they were.
      long closeStart = System.nanoTime();
      screens.get(0).close();
      double closeMs = (System.nanoTime() - closeStart) / 1e6;
      assertTrue(closeMs < 1000, "close took " + closeMs + " ms");
      loops.get(0).join(2_000);
      assertTrue(loops.get(0).failure instanceof IllegalStateException, "" + loops.get(0).failure);
      assertEquals("the screen is closed", loops.get(0).failure.getMessage());
      double[] after = rates(loops.subList(1, 3), 1.5);
      String afterSeen = Arrays.toString(after);
      assertTrue(after[0] > 50 && after[1] > 25 && after[1] < 33, "after close: " + afterSeen);
      for (int i = 1; i < cases.length; i++) {
        Loop loop = loops.get(i);
        assertNull(
            pictureIn((Rectangle) cases[i][1], loop.picture, loop.width, loop.height,
                (Rectangle) cases[i][6]),
            cases[i][0] + " after the first closed");
        assertNull(loop.failure, cases[i][0] + " kept running");
      }
    } finally {
      closeAll(loops, screens);
      for (Frame frame : frames) {
        frame.dispose();
      }
    }
  }

  @Test
  void aFrameDisposedUnderOneScreenLeavesTheOtherRunning() throws Exception {
    Frame doomed = frame("Corvane Doomed", new Rectangle(0, 0, 320, 240));
    Frame kept = frame("Corvane Kept", new Rectangle(400, 0, 320, 240));
    int[] picture = X11Pictures.random(160, 120, 7);
    try (Screen a = Screen.inWindow("Corvane Doomed", 160, 120, Screen.Scaling.INTEGER);
        Screen b = Screen.inWindow("Corvane Kept", 160, 120, Screen.Scaling.INTEGER)) {
      Loop first = new Loop(a, 160, 120, X11Pictures.random(160, 120, 8));
      Loop second = new Loop(b, 160, 120, picture);
      first.start();
      second.start();
      Thread.sleep(300);
      EventQueue.invokeAndWait(doomed::dispose);
      Thread.sleep(500);
      double[] rates = rates(List.of(second), 1.5);
      // Above what a frame every other refresh would reach, with room for load.
      assertTrue(rates[0] > 40, "the kept screen's rate: " + rates[0]);
      assertNull(
          pictureIn(new Rectangle(400, 0, 320, 240), picture, 160, 120,
              new Rectangle(0, 0, 320, 240)),
          "the kept screen");
      assertNull(second.failure, "the kept screen");
      assertNull(first.failure, "frames to a gone window are dropped, not thrown");
      first.end();
      second.end();
    } finally {
      kept.dispose();
    }
  }

  @Test
  void closeFromAnotherThreadEndsAWaitingShowAtOnce() throws Exception {
    Frame frame = frame("Corvane Slow", new Rectangle(0, 0, 320, 240));
    try {
      // Each rate: a show waiting for its turn (a frame every 2 s), then every refresh, where
      // close must get its turn before the looping thread's next frame.
      double[] closeMs = new double[12];
      for (int run = 0; run < closeMs.length; run++) {
        Screen screen = Screen.inWindow("Corvane Slow", 320, 240);
        screen.setFrameRate(run < 2 ? 0.5 : 0);
        Loop loop = new Loop(screen, 320, 240, X11Pictures.random(320, 240, run));
        loop.start();
        Thread.sleep(run < 2 ? 700 : 100);
        long start = System.nanoTime();
        screen.close();
        closeMs[run] = (System.nanoTime() - start) / 1e6;
        loop.join(2_000);
        assertTrue(!loop.isAlive(), "the loop ended after close");
        assertTrue(loop.failure instanceof IllegalStateException, "" + loop.failure);
        assertEquals("the screen is closed", loop.failure.getMessage());
        assertThrows(IllegalStateException.class, () -> screen.setFrameRate(30));
      }
      String seen = Arrays.toString(closeMs);
      for (double ms : closeMs) {
        assertTrue(ms < 200, "close took " + ms + " ms: " + seen);
      }
    } finally {
      frame.dispose();
    }
  }

  @Test
  void settersTakeTheirTurnBetweenTheFramesOfALoopingThread() throws Exception {
    Frame frame = frame("Corvane Setter", new Rectangle(0, 0, 320, 240));
    try (Screen screen = Screen.inWindow("Corvane Setter", 320, 240)) {
      Loop loop = new Loop(screen, 320, 240, X11Pictures.random(320, 240, 3));
      loop.start();
      Thread.sleep(200);
      // Each call waits for at most the frame in progress: 60 calls in about a second at 60 Hz.
      long start = System.nanoTime();
      for (int i = 0; i < 60; i++) {
        screen.setFrameRate(0);
        screen.lateFrames();
      }
      double seconds = (System.nanoTime() - start) / 1e9;
      loop.end();
      assertNull(loop.failure);
      assertTrue(seconds < 3, "120 calls beside a looping show took " + seconds + " s");
    } finally {
      frame.dispose();
    }
  }

  @Test
  void aClosedScreensFrameNeverReachesTheNextScreen() throws Exception {
    String title = "Corvane Next";
    Frame frame = frame(title, new Rectangle(0, 0, 320, 240));
    int[] red = new int[320 * 240];
    Arrays.fill(red, 0xFFFF0000);
    int[] blue = new int[160 * 120];
    Arrays.fill(blue, 0xFF0000FF);
    try {
      for (int run = 0; run < 10; run++) {
        Screen a = Screen.inWindow(title, 320, 240);
        Loop loop = new Loop(a, 320, 240, red);
        loop.start();
        Thread.sleep(50);
        a.close();
        try (Screen b = Screen.inWindow(title, 160, 120)) {
          b.show(160, 120, blue);
          b.show(160, 120, blue);
          loop.join(2_000);
          assertTrue(loop.failure instanceof IllegalStateException, "" + loop.failure);
          assertEquals("the screen is closed", loop.failure.getMessage());
          int[] shot = X11Pictures.read(robot, new Rectangle(0, 0, 320, 240), null);
          for (int pixel : shot) {
            assertTrue(pixel != 0xFF0000, "run " + run + ": the closed screen's frame is shown");
          }
        }
      }
    } finally {
      frame.dispose();
    }
  }

  @Test
  void aBorderlessScreenOnEachMonitorAtOnce() throws Exception {
    GraphicsDevice[] monitors =
        GraphicsEnvironment.getLocalGraphicsEnvironment().getScreenDevices();
    if (System.getenv("CORVANE_XVFB_MONITORS") == null) {
      return; // one monitor: the other cases only
    }
    assertEquals(2, monitors.length, "two RandR monitors");
    List<Screen> screens = new ArrayList<>();
    List<Loop> loops = new ArrayList<>();
    try {
      for (int i = 0; i < monitors.length; i++) {
        Screen screen = Screen.openBorderless("Corvane Monitor " + i, 640, 480, monitors[i]);
        screens.add(screen);
        loops.add(new Loop(screen, 640, 480, X11Pictures.random(640, 480, 90 + i)));
      }
      loops.forEach(Thread::start);
      Thread.sleep(500);
      double[] rates = rates(loops, 2);
      // Above what screens taking turns would reach, with room for load.
      assertTrue(rates[0] > 40 && rates[1] > 40, "each at its refresh: " + Arrays.toString(rates));
      for (int i = 0; i < monitors.length; i++) {
        Rectangle monitor = monitors[i].getDefaultConfiguration().getBounds();
        // The picture's aspect ratio, as large as fits, centred.
        int scaledWidth = Math.min(monitor.width, monitor.height * 4 / 3);
        int scaledHeight = scaledWidth * 3 / 4;
        Rectangle fit =
            new Rectangle(
                (monitor.width - scaledWidth) / 2,
                (monitor.height - scaledHeight) / 2,
                scaledWidth,
                scaledHeight);
        Loop loop = loops.get(i);
        assertNull(pictureIn(monitor, loop.picture, 640, 480, fit), "monitor " + monitor);
      }
    } finally {
      closeAll(loops, screens);
    }
  }
}
