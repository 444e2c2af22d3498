import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Toolkit;
import java.util.concurrent.atomic.AtomicReference;
import org.corvane.Screen;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * A Screen keeps its word when a program misuses it, on a 640x480 X screen: a full-screen mode
 * larger than the monitor is an exception that changes nothing while a window screen runs beside
 * it; every way to open a screen works on the event dispatch thread (a key listener's); the show
 * that a close from another thread cuts short throws.
 */
class X11MisuseTest {
  static Frame beside;
  static Screen besideScreen;
  static Thread besideLoop;
  static volatile boolean stop;
  static volatile long besideFrames;

  @BeforeAll
  static void aWindowScreenRunsBeside() throws Exception {
    beside = new Frame("Misuse Beside");
    beside.setBounds(0, 0, 200, 150);
    beside.setVisible(true);
    Toolkit.getDefaultToolkit().sync();
    besideScreen = openWhenShown(() -> Screen.inWindow("Misuse Beside", 100, 75));
    int[] picture = new int[100 * 75];
    besideLoop =
        new Thread(
            () -> {
              while (!stop) {
                besideScreen.show(100, 75, picture);
                besideFrames++;
              }
            });
    besideLoop.setDaemon(true);
    besideLoop.start();
  }

  @AfterAll
  static void stopBeside() throws Exception {
    stop = true;
    besideLoop.join(5000);
    besideScreen.close();
    beside.dispose();
  }

  /** A frame of 200x150 titled {@code title}, shown. */
  static Frame shownFrame(String title) {
    Frame frame = new Frame(title);
    frame.setBounds(300, 200, 200, 150);
    frame.setVisible(true);
    Toolkit.getDefaultToolkit().sync();
    return frame;
  }

  /** A frame a window manager may still be mapping is looked for again for a while. */
  static Screen openWhenShown(java.util.function.Supplier<Screen> open) throws Exception {
    for (int tries = 0; ; tries++) {
      try {
        return open.get();
      } catch (IllegalStateException e) {
        if (tries > 100 || !e.getMessage().startsWith("no top-level window")) throw e;
        Thread.sleep(50);
      }
    }
  }

  /** The frames the screen beside shows in a second. */
  static long besideFramesInASecond() throws InterruptedException {
    long from = besideFrames;
    Thread.sleep(1000);
    return besideFrames - from;
  }

  @Test
  void aModeLargerThanTheMonitorIsAnExceptionThatChangesNothing() throws Exception {
    Frame frame = shownFrame("Misuse Large");
    IllegalStateException e =
        assertThrows(
            IllegalStateException.class,
            () -> openWhenShown(() -> Screen.takeOver("Misuse Large", 700, 500)));
    assertEquals("Couldn't set display mode 800x600", e.getMessage());
    // The window has its own title again: a screen in it finds it by that title.
    try (Screen again = Screen.inWindow("Misuse Large", 64, 48)) {
      assertEquals(64, again.width());
    }
    IllegalStateException own =
        assertThrows(IllegalStateException.class, () -> Screen.open("Misuse Own", 700, 500));
    assertEquals("Couldn't set display mode 800x600", own.getMessage());
    frame.dispose();
    long frames = besideFramesInASecond();
    assertTrue(frames >= 45, "the screen beside keeps its rate: " + frames);
    assertTrue(besideLoop.isAlive(), "the screen beside still runs");
  }

  @Test
  void everyWayToOpenWorksOnTheEventDispatchThread() throws Exception {
    Frame frame = shownFrame("Misuse Edt");
    openWhenShown(() -> Screen.inWindow("Misuse Edt", 8, 8)).close();
    String[] ways = {"open", "openBorderless", "takeOver", "inWindow"};
    for (String way : ways) {
      AtomicReference<Object> result = new AtomicReference<>();
      EventQueue.invokeAndWait(
          () -> {
            try (Screen screen =
                "open".equals(way)
                    ? Screen.open("Misuse Own Edt", 320, 200)
                    : "openBorderless".equals(way)
                        ? Screen.openBorderless("Misuse Own Edt", 320, 200)
                        : "takeOver".equals(way)
                            ? Screen.takeOver("Misuse Edt", 320, 200)
                            : Screen.inWindow("Misuse Edt", 320, 200)) {
              screen.show(320, 200, new int[320 * 200]);
              result.set(screen.width() + "x" + screen.height());
            } catch (Throwable t) {
              result.set(t);
            }
          });
      assertEquals("320x200", result.get(), way);
    }
    frame.dispose();
  }

  @Test
  void theShowThatACloseCutsShortThrows() throws Exception {
    for (boolean fullScreen : new boolean[] {false, true}) {
      Frame frame = shownFrame("Misuse Cut");
      Screen screen =
          openWhenShown(
              () ->
                  fullScreen
                      ? Screen.takeOver("Misuse Cut", 320, 200)
                      : Screen.inWindow("Misuse Cut", 32, 20));
      screen.setFrameRate(0.5);
      int[] picture = new int[32 * 20];
      screen.show(32, 20, picture); // the first frame at a rate goes at once
      AtomicReference<Throwable> cut = new AtomicReference<>();
      Thread waiting =
          new Thread(
              () -> {
                try {
                  screen.show(32, 20, picture); // waits two seconds for its turn
                  cut.set(new AssertionError("returned normally"));
                } catch (Throwable t) {
                  cut.set(t);
                }
              });
      waiting.start();
      Thread.sleep(300);
      screen.close();
      waiting.join(5000);
      assertNotNull(cut.get(), "the waiting show ended");
      assertTrue(cut.get() instanceof IllegalStateException, fullScreen + ": " + cut.get());
      assertEquals("the screen is closed", cut.get().getMessage());
      frame.dispose();
    }
  }
}
