import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Frame;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Toolkit;
import java.awt.image.BufferedImage;
import java.lang.management.ManagementFactory;
import java.util.Random;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/**
 * Frames shown one after another on a real X server: paced by the display's refresh, and
 * following the screen when it changes size. A 640x480 mode on a 1600x1200 Xvfb (scale 2), or
 * under XWayland (corvane.sizeChange=false: XWayland's screen is the compositor's to change).
 */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class X11FollowTest {
  static final String TITLE = "Corvane Follow";
  static final int WIDTH = 640;
  static final int HEIGHT = 480;
  static final boolean sizeChange = !"false".equals(System.getProperty("corvane.sizeChange"));

  static Frame frame;
  static int[] picture = new int[WIDTH * HEIGHT];

  @BeforeAll
  static void setUp() throws Exception {
    frame = new Frame(TITLE);
    frame.setSize(300, 200);
    frame.setVisible(true);
    Toolkit.getDefaultToolkit().sync();
    new Robot().waitForIdle();
    Thread.sleep(500);
    Corvane.initScreen(WIDTH, HEIGHT, TITLE);
    Random random = new Random(3);
    for (int i = 0; i < picture.length; i++) {
      picture[i] = random.nextInt();
    }
  }

  @AfterAll
  static void close() {
    frame.dispose();
  }

  static void show() {
    Corvane.pixelsToScreen(0, 0, WIDTH, HEIGHT, picture, 0, WIDTH);
  }

  @Test
  @Order(1)
  void framesArePacedByTheRefreshAndLeaveTheProcessorMostlyIdle() {
    show();
    var bean = (com.sun.management.OperatingSystemMXBean) ManagementFactory.getOperatingSystemMXBean();
    int frames = 300;
    long cpuBefore = bean.getProcessCpuTime();
    long start = System.nanoTime();
    for (int f = 0; f < frames; f++) {
      show();
    }
    double seconds = (System.nanoTime() - start) / 1e9;
    double cpuPerSecond = (bean.getProcessCpuTime() - cpuBefore) / 1e9 / seconds;
    System.out.printf(
        "pacing: %d frames in %.2f s (%.1f per second), the JVM's processor time %.3f s per second"
            + " shown%n",
        frames, seconds, frames / seconds, cpuPerSecond);
    // Each flip waits for the one before it to reach the screen: at most one
    // a refresh (Xvfb's and weston's clocks run at 60 Hz; 61 leaves room).
    assertTrue(seconds >= frames / 61.0, frames + " frames took only " + seconds + " s");
    // Waiting spins nothing: well under a core (measured figures in the output).
    assertTrue(cpuPerSecond < 0.9, "processor time per second: " + cpuPerSecond);
  }

  static String geometryOf(String window) throws Exception {
    return X11Commands.run("xwininfo", "-id", window);
  }

  @Test
  @Order(2)
  void aScreenThatShrinksWhileFramesAreShownGetsThePictureAtTheScaleThatFits() throws Exception {
    Assumptions.assumeTrue(sizeChange, "the screen's size is the compositor's");
    String window = X11Commands.windowNamed("^Found Window!$");
    assertTrue(geometryOf(window).contains("Width: 1600\n"), geometryOf(window));
    AtomicBoolean going = new AtomicBoolean(true);
    AtomicReference<Throwable> failed = new AtomicReference<>();
    Thread frames =
        new Thread(
            () -> {
              try {
                while (going.get()) {
                  show();
                }
              } catch (Throwable t) {
                failed.set(t);
              }
            });
    frames.start();
    try {
      X11Commands.run(
          "xrandr", "--newmode", "1024x768", "63.50", "1024", "1072", "1176", "1328", "768", "771",
          "775", "798", "-hsync", "+vsync");
      X11Commands.run("xrandr", "--addmode", "screen", "1024x768");
      String out = X11Commands.run("xrandr", "-s", "1024x768");
      assertTrue(out.isEmpty(), out);
      long deadline = System.nanoTime() + 5_000_000_000L;
      while (!geometryOf(window).contains("Width: 1024\n") && System.nanoTime() < deadline) {
        Thread.sleep(50);
      }
      String geometry = geometryOf(window);
      assertTrue(geometry.contains("Width: 1024\n") && geometry.contains("Height: 768\n"), geometry);
      // A few frames later the picture is at scale 1, centred.
      Thread.sleep(300);
      BufferedImage shot = new Robot().createScreenCapture(new Rectangle(0, 0, 1024, 768));
      int mismatches = 0;
      String first = "";
      for (int y = 0; y < 768; y++) {
        for (int x = 0; x < 1024; x++) {
          int px = x - 192;
          int py = y - 144;
          boolean inside = px >= 0 && px < WIDTH && py >= 0 && py < HEIGHT;
          int expected = inside ? picture[py * WIDTH + px] & 0xFFFFFF : 0;
          int seen = shot.getRGB(x, y) & 0xFFFFFF;
          if (seen != expected && mismatches++ == 0) {
            first = String.format("(%d, %d): 0x%06X, expected 0x%06X", x, y, seen, expected);
          }
        }
      }
      assertEquals(0, mismatches, first);
    } finally {
      going.set(false);
      frames.join();
    }
    assertEquals(null, failed.get());
  }
}
