import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Rectangle;
import java.awt.Robot;
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The window search finds the window a program means when others carry its title: a program
 * named like its window (the toolkit's hidden leader window then has the title) with a never-shown
 * frame of the same title made first, on a 1024x768 screen with or without a window manager. Each
 * way of setting a screen up shows the picture where it belongs.
 */
class X11TitlesTest {
  static final int SCREEN_WIDTH = 1024;
  static final int SCREEN_HEIGHT = 768;

  @ParameterizedTest
  @ValueSource(strings = {"takeOver", "inWindow", "open", "openBorderless"})
  void theScreenIsTheProgramsShownWindow(String way) throws Exception {
    Process child = X11Commands.startJava(ProcessBuilder.Redirect.INHERIT, "Clash", way);
    // A program that hangs (a fatal report waiting to be read, say) fails the test, not the run.
    Thread watchdog =
        new Thread(
            () -> {
              try {
                if (!child.waitFor(60, TimeUnit.SECONDS)) {
                  child.destroyForcibly();
                }
              } catch (InterruptedException done) {
                // the test ended first
              }
            });
    watchdog.setDaemon(true);
    watchdog.start();
    try {
      BufferedReader out =
          new BufferedReader(new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8));
      Rectangle area = new Rectangle(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
      String line = out.readLine();
      if (line != null && line.startsWith("area ")) {
        String[] v = line.split(" ");
        area =
            new Rectangle(
                Integer.parseInt(v[1]),
                Integer.parseInt(v[2]),
                Integer.parseInt(v[3]),
                Integer.parseInt(v[4]));
        line = out.readLine();
      }
      assertEquals("showing", line, way + ": the screen is set up");
      Rectangle fit = fit(way, area);
      int[] picture = X11Pictures.random(Clash.WIDTH, Clash.HEIGHT, 26);
      Robot robot = new Robot();
      long deadline = System.nanoTime() + 10_000_000_000L;
      String problem;
      do {
        Thread.sleep(200);
        problem =
            X11Pictures.mismatch(
                X11Pictures.read(robot, area, null),
                area.width,
                picture,
                Clash.WIDTH,
                Clash.HEIGHT,
                fit);
      } while (problem != null && System.nanoTime() < deadline);
      assertNull(problem, way + ": the picture in " + area);
      // Nothing else was taken over: the one window retitled is the program's.
      String found = X11Commands.run("xdotool", "search", "--name", "^Found Window!$").trim();
      boolean fullScreen = way.equals("takeOver") || way.equals("open");
      assertEquals(fullScreen ? 1 : 0, found.isEmpty() ? 0 : found.split("\n").length, found);
      child.getOutputStream().close();
      assertEquals("closed", out.readLine(), way + ": the screen closes");
      assertTrue(child.waitFor(30, TimeUnit.SECONDS), way + ": the program ends");
      assertEquals(0, child.exitValue(), way);
    } finally {
      child.destroyForcibly();
      watchdog.interrupt();
    }
  }

  /** Where the 160x120 picture lands in the area the test reads. */
  static Rectangle fit(String way, Rectangle area) {
    switch (way) {
      case "inWindow":
        // The largest whole multiple that fits the client area, centred.
        int scale = Math.min(area.width / Clash.WIDTH, area.height / Clash.HEIGHT);
        int w = Clash.WIDTH * scale;
        int h = Clash.HEIGHT * scale;
        return new Rectangle((area.width - w) / 2, (area.height - h) / 2, w, h);
      case "openBorderless":
        // The whole 4:3 monitor, by aspect.
        return new Rectangle(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
      default:
        // The 320x200 mode scaled three times, centred on the monitor, the picture centred in it.
        return new Rectangle(32 + 80 * 3, 84 + 40 * 3, Clash.WIDTH * 3, Clash.HEIGHT * 3);
    }
  }
}
