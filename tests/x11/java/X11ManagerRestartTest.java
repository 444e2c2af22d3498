import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.EventQueue;
import java.awt.Frame;
import java.io.File;
import java.util.ArrayList;
import java.util.List;
import org.corvane.Screen;
import org.junit.jupiter.api.Test;

/**
 * Pacing while the window manager quits and starts again (tests/x11/on-xvfb with openbox, on a
 * 60 Hz Present clock): in every whole second of the run a screen shows no more frames than the
 * refresh rate (or the program's rate) allows, and a second after the manager is gone, and after
 * it is back, it runs at that rate again. For full screen, a window at 1:1, a window the server
 * scales, and a window at 30 frames a second.
 */
class X11ManagerRestartTest {
  /** Frames shown in each whole second while {@code during} runs beside the loop. */
  static List<Integer> framesPerSecond(Screen screen, int[] picture, int width, int height,
      double seconds, Runnable at) {
    List<Integer> counts = new ArrayList<>();
    long start = System.nanoTime();
    long secondEnd = start + 1_000_000_000L;
    int count = 0;
    boolean done = false;
    while (System.nanoTime() - start < seconds * 1e9) {
      if (!done && System.nanoTime() - start > 1.5e9) {
        at.run();
        done = true;
      }
      screen.show(width, height, picture);
      count++;
      long now = System.nanoTime();
      if (now >= secondEnd) {
        counts.add(count);
        count = 0;
        secondEnd += 1_000_000_000L;
      }
    }
    return counts;
  }

  static void run(String... command) {
    try {
      new ProcessBuilder(command).redirectErrorStream(true)
          .redirectOutput(new File("/dev/null")).start().waitFor();
    } catch (Exception e) {
      throw new IllegalStateException(e);
    }
  }

  static void killManager() {
    run("pkill", "-x", "openbox");
  }

  static void startManager() {
    try {
      new ProcessBuilder("openbox", "--sm-disable").redirectErrorStream(true)
          .redirectOutput(new File("/dev/null")).start();
    } catch (Exception e) {
      throw new IllegalStateException(e);
    }
  }

  @Test
  void pacingFollowsTheDisplayWhileTheManagerQuitsAndStarts() throws Exception {
    String title = "Corvane Restart";
    // Kind, picture size, rate (0: every refresh), frames a second it must keep to.
    Object[][] cases = {
      {"full screen", 640, 480, 0.0, 60},
      {"window at 1:1", 320, 240, 0.0, 60},
      {"window scaled", 160, 120, 0.0, 60},
      {"window at 30", 160, 120, 30.0, 30},
    };
    StringBuilder seen = new StringBuilder();
    boolean fine = true;
    for (Object[] c : cases) {
      String kind = (String) c[0];
      int width = (Integer) c[1];
      int height = (Integer) c[2];
      int rate = (Integer) c[4];
      int[] picture = X11Pictures.random(width, height, rate);
      Frame[] frame = new Frame[1];
      Screen screen;
      if (kind.equals("full screen")) {
        screen = Screen.open(title, width, height);
      } else {
        EventQueue.invokeAndWait(
            () -> {
              frame[0] = new Frame(title);
              frame[0].setBounds(100, 100, 320, 240);
              frame[0].setVisible(true);
            });
        Screen made = null;
        long deadline = System.nanoTime() + 5_000_000_000L;
        while (made == null) {
          try {
            made = Screen.inWindow(title, width, height, Screen.Scaling.ASPECT);
          } catch (IllegalStateException notYet) {
            if (System.nanoTime() > deadline) {
              throw notYet;
            }
            Thread.sleep(50);
          }
        }
        screen = made;
      }
      try {
        screen.setFrameRate((Double) c[3]);
        List<Integer> quitting =
            framesPerSecond(screen, picture, width, height, 5, X11ManagerRestartTest::killManager);
        List<Integer> starting =
            framesPerSecond(screen, picture, width, height, 5, X11ManagerRestartTest::startManager);
        seen.append(String.format("%s: quitting %s, starting %s%n", kind, quitting, starting));
        for (List<Integer> counts : List.of(quitting, starting)) {
          for (int s = 0; s < counts.size(); s++) {
            int n = counts.get(s);
            // Never faster than the rate over a second (a frame or two either way where the
            // seconds of the count cut between refreshes, and the scheduler's jitter); at the
            // rate again a second after the change (which comes 1.5 s in, so from the fourth
            // second on).
            fine &= n <= rate + rate / 12 + 1;
            if (s >= 3) {
              fine &= n >= rate * 3 / 4;
            }
          }
        }
      } finally {
        screen.close();
        if (frame[0] != null) {
          frame[0].dispose();
        }
        // The manager runs for the next case.
        run("sh", "-c", "pgrep -x openbox >/dev/null || (openbox --sm-disable >/dev/null 2>&1 &)");
        Thread.sleep(1000);
      }
    }
    System.out.print(seen);
    assertTrue(fine, seen.toString());
  }
}
