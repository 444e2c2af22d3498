package org.corvane.demo;

import java.awt.AWTEvent;
import java.awt.Frame;
import java.awt.event.KeyEvent;
import java.util.concurrent.atomic.AtomicReference;
import org.corvane.Screen;

/**
 * The demo: shows an animated picture with a frame counter in an AWT frame titled "Corvane Demo",
 * at 60 frames a second whatever the display's refresh rate, and prints the refresh rate and the
 * frames per second it reached. It starts in a resizable window (the picture scaled with its
 * aspect ratio); F11 or Alt+Enter switches to exclusive full screen and back, F10 to borderless
 * full screen (a frame of its own covering the monitor, no mode change) and back, any number of
 * times. At the end the program leaves whatever screen it shows before it ends.
 *
 * <p>Usage: {@code java org.corvane.demo.CorvaneDemo [frames] [seconds] [window|borderless|full]}
 * (or {@code java -jar corvane.jar ...}): after the last frame the picture stays on the screen
 * for {@code seconds} (default 0) before the program ends; the last word chooses how it starts
 * (default window).
 */
public final class CorvaneDemo {
  public static final String TITLE = "Corvane Demo";
  /** The title of the borderless frame, which is a frame of its own. */
  public static final String BORDERLESS_TITLE = "Corvane Demo (borderless)";
  public static final int WIDTH = 600;
  public static final int HEIGHT = 440;
  /** The picture: the frames are centred in it, black around. */
  public static final int PICTURE_WIDTH = 640;
  public static final int PICTURE_HEIGHT = 480;
  /** The animation's speed, whatever the display refreshes at. */
  public static final double FRAME_RATE = 60;

  /** How the picture is shown. */
  enum Mode {
    WINDOW,
    BORDERLESS,
    FULL
  }

  private CorvaneDemo() {}

  public static void main(String[] args) throws Exception {
    int frames = args.length > 0 ? Integer.parseInt(args[0]) : 300;
    double hold = args.length > 1 ? Double.parseDouble(args[1]) : 0;
    Mode mode =
        args.length > 2 ? Mode.valueOf(args[2].toUpperCase(java.util.Locale.ROOT)) : Mode.WINDOW;
    Frame window = openWindow(TITLE);
    AtomicReference<Mode> asked = switchKeys();
    System.out.println(
        "CorvaneDemo: F11 or Alt+Enter: exclusive full screen and back; F10: borderless full"
            + " screen and back");

    Screen screen = setUpOrDispose(window, () -> open(mode));
    try {
      screen = run(screen, mode, frames, asked);
      hold(hold);
    } finally {
      if (screen != null) {
        screen.close();
      }
    }
    window.dispose();
    System.exit(0);
  }

  /** Keeps the last frame on the screen for {@code seconds}. */
  static void hold(double seconds) throws InterruptedException {
    if (seconds > 0) {
      System.out.printf("showing the last frame for %.1f s%n", seconds);
      Thread.sleep((long) (seconds * 1000));
    }
  }

  /**
   * The mode the keys ask for, in any of the program's windows (the borderless frame too): F11 or
   * Alt+Enter exclusive full screen, F10 borderless; the same key again goes back to the window.
   * Null until a key is pressed; the loop takes it.
   */
  static AtomicReference<Mode> switchKeys() {
    AtomicReference<Mode> asked = new AtomicReference<>();
    java.awt.Toolkit.getDefaultToolkit()
        .addAWTEventListener(
            event -> {
              KeyEvent key = (KeyEvent) event;
              if (key.getID() != KeyEvent.KEY_PRESSED) {
                return;
              }
              if (key.getKeyCode() == KeyEvent.VK_F11
                  || (key.getKeyCode() == KeyEvent.VK_ENTER && key.isAltDown())) {
                asked.set(Mode.FULL);
              } else if (key.getKeyCode() == KeyEvent.VK_F10) {
                key.consume(); // F10 would open the window menu
                asked.set(Mode.BORDERLESS);
              }
            },
            AWTEvent.KEY_EVENT_MASK);
    return asked;
  }

  /** Opens the screen of a mode, at the demo's frame rate, and prints the refresh rate. */
  static Screen open(Mode mode) {
    Screen screen;
    switch (mode) {
      case FULL:
        screen = Screen.takeOver(TITLE, PICTURE_WIDTH, PICTURE_HEIGHT);
        break;
      case BORDERLESS:
        screen = Screen.openBorderless(BORDERLESS_TITLE, PICTURE_WIDTH, PICTURE_HEIGHT);
        break;
      default:
        screen = Screen.inWindow(TITLE, PICTURE_WIDTH, PICTURE_HEIGHT);
        break;
    }
    screen.setFrameRate(FRAME_RATE);
    System.out.printf(
        "CorvaneDemo: %s, the display refreshes at %.2f Hz, frames at %.0f a second%n",
        mode == Mode.FULL
            ? "exclusive full screen"
            : mode == Mode.BORDERLESS ? "borderless full screen" : "in the window",
        screen.refreshRate(), FRAME_RATE);
    return screen;
  }

  /**
   * Shows {@code frames} frames, switching the screen's mode whenever a key asks; prints the
   * frames per second. Returns the screen that is open at the end.
   */
  static Screen run(Screen screen, Mode mode, int frames, AtomicReference<Mode> asked) {
    int[] pixels = new int[WIDTH * HEIGHT];
    long start = System.nanoTime();
    for (int f = 0; f < frames; f++) {
      Mode key = asked.getAndSet(null);
      if (key != null) {
        Mode next = key == mode ? Mode.WINDOW : key;
        screen.close();
        screen = null; // closed: an exception below leaves nothing to close twice
        screen = open(next);
        mode = next;
      }
      render(pixels, WIDTH, HEIGHT, f);
      screen.show(WIDTH, HEIGHT, pixels);
    }
    report(frames, start);
    return screen;
  }

  private static void report(int frames, long start) {
    double seconds = (System.nanoTime() - start) / 1e9;
    System.out.printf(
        "CorvaneDemo: %d frames of %dx%d in %.3f s: %.1f frames per second%n",
        frames, WIDTH, HEIGHT, seconds, frames / Math.max(seconds, 1e-9));
  }

  /** Shows {@code frames} frames and prints the frames per second. */
  public static void run(Screen screen, int frames) {
    int[] pixels = new int[WIDTH * HEIGHT];
    long start = System.nanoTime();
    for (int f = 0; f < frames; f++) {
      render(pixels, WIDTH, HEIGHT, f);
      screen.show(WIDTH, HEIGHT, pixels);
    }
    report(frames, start);
  }

  /**
   * Sets the screen up; disposes of {@code window} when that fails, so that the program ends. A
   * window just shown may not be on the screen yet: the library waits a while for it.
   */
  static Screen setUpOrDispose(Frame window, java.util.function.Supplier<Screen> setUp) {
    try {
      return setUp.get();
    } catch (RuntimeException | Error e) {
      window.dispose();
      throw e;
    }
  }

  /** Opens a resizable AWT frame titled {@code title}, 960x720 inside its borders. */
  static Frame openWindow(String title) throws InterruptedException {
    Frame window = new Frame(title);
    window.setBackground(java.awt.Color.BLACK);
    window.setResizable(true);
    window.addNotify();
    java.awt.Insets insets = window.getInsets();
    window.setSize(960 + insets.left + insets.right, 720 + insets.top + insets.bottom);
    window.setLocation(100, 100);
    window.setVisible(true);
    // Let the window system create the native window before it is sought.
    java.awt.Toolkit.getDefaultToolkit().sync();
    Thread.sleep(500);
    return window;
  }

  /** One frame: moving colour bands, a bouncing square and the frame number. */
  public static void render(int[] pixels, int width, int height, int frame) {
    for (int y = 0; y < height; y++) {
      int row = y * width;
      for (int x = 0; x < width; x++) {
        int r = (x + frame * 3) & 0xFF;
        int g = (y + frame * 2) & 0xFF;
        int b = ((x ^ y) + frame) & 0xFF;
        pixels[row + x] = 0xFF000000 | (r << 16) | (g << 8) | (b >> 1);
      }
    }
    int size = 60;
    int bx = bounce(frame * 4, width - size);
    int by = bounce(frame * 3, height - size);
    fill(pixels, width, bx, by, size, size, 0xFFFFFFFF);
    drawNumber(pixels, width, 16, 16, frame + 1, 6, 0xFF000000, 0xFFFFFF00);
  }

  private static int bounce(int travel, int span) {
    int t = travel % (2 * span);
    return t < span ? t : 2 * span - t;
  }

  private static void fill(int[] pixels, int width, int x, int y, int w, int h, int argb) {
    for (int j = y; j < y + h; j++) {
      java.util.Arrays.fill(pixels, j * width + x, j * width + x + w, argb);
    }
  }

  // Digits 0-9 in a 3 x 5 grid, one row of three bits per entry, top row first.
  private static final int[][] DIGITS = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}
  };

  private static void drawNumber(
      int[] pixels, int width, int x, int y, int number, int scale, int back, int ink) {
    String text = Integer.toString(number);
    int cell = 4 * scale;
    fill(pixels, width, x - scale, y - scale, text.length() * cell + scale, 7 * scale, back);
    for (int i = 0; i < text.length(); i++) {
      int[] glyph = DIGITS[text.charAt(i) - '0'];
      for (int gy = 0; gy < 5; gy++) {
        for (int gx = 0; gx < 3; gx++) {
          if ((glyph[gy] & (4 >> gx)) != 0) {
            fill(pixels, width, x + i * cell + gx * scale, y + gy * scale, scale, scale, ink);
          }
        }
      }
    }
  }
}
