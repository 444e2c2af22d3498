import static org.junit.jupiter.api.Assertions.assertEquals;

import java.awt.Rectangle;
import org.corvane.Screen;
import org.junit.jupiter.api.Test;

/**
 * Borderless full screen covers its monitor exactly whatever the window manager does with a new
 * frame (weston's places it at 32,64, its edges off the screen, and ignores a move), here on a
 * screen of one monitor of corvane.screen pixels; and close takes the frame away.
 */
class X11BorderlessCoversTest {
  @Test
  void theFrameCoversTheMonitorAndGoesOnClose() throws Exception {
    String[] size = System.getProperty("corvane.screen").split("x");
    Rectangle monitor = new Rectangle(0, 0, Integer.parseInt(size[0]), Integer.parseInt(size[1]));
    String title = "Corvane Borderless Cover";
    try (Screen screen = Screen.openBorderless(title, 320, 240)) {
      int[] picture = X11Pictures.random(320, 240, 30);
      String id = X11Commands.windowNamed("^" + title + "$");
      long deadline = System.nanoTime() + 5_000_000_000L;
      while (!X11BorderlessTest.geometry(id).equals(monitor) && System.nanoTime() < deadline) {
        screen.show(320, 240, picture);
        Thread.sleep(50);
      }
      assertEquals(monitor, X11BorderlessTest.geometry(id), "the frame covers the monitor");
    }
    long deadline = System.nanoTime() + 5_000_000_000L;
    String left;
    do {
      Thread.sleep(50);
      left = X11Commands.run("xdotool", "search", "--name", "^" + title + "$").trim();
    } while (!left.isEmpty() && System.nanoTime() < deadline);
    assertEquals("", left, "the frame is gone after close");
  }
}
