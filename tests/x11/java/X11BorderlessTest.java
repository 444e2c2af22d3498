import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Rectangle;
import java.awt.Robot;
import org.corvane.Screen;
import org.junit.jupiter.api.Test;

/**
 * Borderless full screen on a screen of two RandR monitors (tests/x11/on-xvfb with
 * CORVANE_XVFB_MONITORS: 1024x768 at 0,0 and 1280x1024 at 1024,0): Screen.openBorderless makes a
 * frame covering the monitor that holds the pointer and shows the picture in it with its aspect
 * ratio, without a mode change; close disposes of the frame. A screen in a frame's window follows
 * the frame to the other monitor.
 */
class X11BorderlessTest {
  static final String TITLE = "Corvane Borderless";
  static final int WIDTH = 640;
  static final int HEIGHT = 480;

  static Rectangle geometry(String id) throws Exception {
    int[] v = new int[4];
    String[] keys = {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"};
    for (String line : X11Commands.run("xwininfo", "-id", id).split("\n")) {
      for (int k = 0; k < keys.length; k++) {
        if (line.trim().startsWith(keys[k])) {
          v[k] = Integer.parseInt(line.trim().substring(keys[k].length()).trim());
        }
      }
    }
    return new Rectangle(v[0], v[1], v[2], v[3]);
  }

  @Test
  void theFrameCoversThePointersMonitorWithThePictureExactInIt() throws Exception {
    Robot robot = new Robot();
    String modes = X11Commands.run("xrandr", "--current");
    // Monitor, where the pointer goes, where the picture lands on the monitor.
    Object[][] cases = {
      {new Rectangle(1024, 0, 1280, 1024), 1600, 500, new Rectangle(0, 32, 1280, 960)}, // 2 times
      {new Rectangle(0, 0, 1024, 768), 300, 300, new Rectangle(0, 0, 1024, 768)}, // 1.6 times
    };
    int round = 0;
    for (Object[] c : cases) {
      Rectangle monitor = (Rectangle) c[0];
      robot.mouseMove((Integer) c[1], (Integer) c[2]);
      robot.waitForIdle();
      int[] picture = X11Pictures.random(WIDTH, HEIGHT, ++round);
      try (Screen screen = Screen.openBorderless(TITLE, WIDTH, HEIGHT)) {
        String id = X11Commands.windowNamed("^" + TITLE + "$");
        long deadline = System.nanoTime() + 5_000_000_000L;
        while (!geometry(id).equals(monitor) && System.nanoTime() < deadline) {
          Thread.sleep(50);
        }
        assertEquals(monitor, geometry(id), "the frame covers the pointer's monitor");
        String problem;
        do {
          for (int f = 0; f < 4; f++) {
            screen.show(WIDTH, HEIGHT, picture);
          }
          Thread.sleep(100);
          int[] shot = X11Pictures.read(robot, monitor, null);
          problem =
              X11Pictures.mismatch(shot, monitor.width, picture, WIDTH, HEIGHT, (Rectangle) c[3]);
        } while (problem != null && System.nanoTime() < deadline);
        assertNull(problem, "on the monitor at " + monitor);
      }
      String left = X11Commands.run("xdotool", "search", "--name", "^" + TITLE + "$").trim();
      long deadline = System.nanoTime() + 5_000_000_000L;
      while (!left.isEmpty() && System.nanoTime() < deadline) {
        Thread.sleep(50);
        left = X11Commands.run("xdotool", "search", "--name", "^" + TITLE + "$").trim();
      }
      assertEquals("", left, "the frame is gone after close");
    }
    // No mode changed.
    assertEquals(modes, X11Commands.run("xrandr", "--current"));
    assertTrue(modes.contains("current 2304 x 1024"), modes);
  }

  @Test
  void aScreenInAWindowFollowsItsFrameToTheOtherMonitor() throws Exception {
    Robot robot = new Robot();
    String title = "Corvane Moving Window";
    Frame[] frame = new Frame[1];
    EventQueue.invokeAndWait(
        () -> {
          frame[0] = new Frame(title);
          frame[0].setUndecorated(true);
          frame[0].setBounds(100, 100, 500, 300);
          frame[0].setVisible(true);
        });
    String id = X11Commands.windowNamed("^" + title + "$");
    int[] picture = X11Pictures.random(160, 120, 9);
    // Where the frame goes (on the left monitor, then on the right one).
    Rectangle[] places = {new Rectangle(100, 100, 500, 300), new Rectangle(1400, 300, 500, 300)};
    try (Screen screen = Screen.inWindow(title, 160, 120)) {
      for (Rectangle place : places) {
        EventQueue.invokeAndWait(() -> frame[0].setLocation(place.x, place.y));
        long deadline = System.nanoTime() + 5_000_000_000L;
        while (!geometry(id).equals(place) && System.nanoTime() < deadline) {
          Thread.sleep(50);
        }
        assertEquals(place, geometry(id));
        String problem;
        do {
          for (int f = 0; f < 4; f++) {
            screen.show(160, 120, picture);
          }
          Thread.sleep(100);
          int[] shot = X11Pictures.read(robot, place, null);
          // 2.5 times by aspect, centred across.
          problem = X11Pictures.mismatch(shot, 500, picture, 160, 120, new Rectangle(50, 0, 400, 300));
        } while (problem != null && System.nanoTime() < deadline);
        assertNull(problem, "the frame at " + place);
      }
    } finally {
      frame[0].dispose();
    }
  }
}
