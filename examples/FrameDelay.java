import java.awt.Color;
import java.awt.Frame;
import java.awt.event.KeyAdapter;
import java.awt.event.KeyEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.util.Arrays;
import org.corvane.Screen;

/**
 * Input that reaches the screen soon after it is read: a square moved with the arrow keys, in a
 * window, with a frame delay learnt from the program (setAutoFrameDelay). Each frame reads the
 * keys at the top of the loop, moves the square, draws and shows; with the delay, show() returns
 * a little before the next refresh instead of right after the last one, so what was read is on
 * the screen a drawing's time later instead of a whole refresh later. Once a second it prints the
 * median time from reading the keys to the screen (lastShownNanos, the instant the frame reached
 * the screen, less when its keys were read), the delay in force and the late frames.
 *
 * <pre>
 *   java -cp corvane.jar:. FrameDelay [seconds]
 * </pre>
 *
 * With a number of seconds it stops by itself after that long (0, the default, runs until Esc or
 * the window is closed). The system property example.hold keeps the last frame on the screen for
 * that many seconds before closing.
 */
public class FrameDelay {
  static final int W = 160;
  static final int H = 120;
  static final int SIZE = 12;
  static final String TITLE = "Corvane FrameDelay";

  // The keys held, written by AWT's event thread, read at the top of each frame.
  static volatile boolean left, right, up, down, quit;
  // The square's place, moved by the keys.
  static int squareX = (W - SIZE) / 2;
  static int squareY = (H - SIZE) / 2;

  public static void main(String[] args) throws InterruptedException {
    double seconds = args.length > 0 ? Double.parseDouble(args[0]) : 0;
    double hold = Double.parseDouble(System.getProperty("example.hold", "0"));

    Frame frame = new Frame(TITLE);
    frame.setBackground(Color.BLACK);
    frame.setSize(3 * W + 40, 3 * H + 40);
    frame.setLocation(40, 40);
    frame.addKeyListener(new KeyAdapter() {
      @Override
      public void keyPressed(KeyEvent e) {
        key(e.getKeyCode(), true);
      }

      @Override
      public void keyReleased(KeyEvent e) {
        key(e.getKeyCode(), false);
      }
    });
    frame.addWindowListener(new WindowAdapter() {
      @Override
      public void windowClosing(WindowEvent e) {
        quit = true;
      }
    });
    frame.setVisible(true);

    int[] pixels = new int[W * H];
    double[] toScreen = new double[1000];
    int timed = 0;
    long n = 0;
    try (Screen screen = Screen.inWindow(TITLE, W, H, Screen.Scaling.INTEGER)) {
      // Learn how long to wait after each refresh from how long the loop takes to draw.
      screen.setAutoFrameDelay();
      long start = System.nanoTime();
      long nextReport = start + 1_000_000_000L;
      for (; !quit; n++) {
        if (seconds > 0 && System.nanoTime() - start >= seconds * 1e9) {
          break;
        }
        long readAt = System.nanoTime(); // the input of this frame, read now
        squareX = Math.max(1, Math.min(W - 1 - SIZE, squareX + (right ? 2 : 0) - (left ? 2 : 0)));
        squareY = Math.max(1, Math.min(H - 1 - SIZE, squareY + (down ? 2 : 0) - (up ? 2 : 0)));
        draw(pixels, n);
        screen.show(W, H, pixels); // returns the learnt delay after the frame's refresh
        long shownAt = screen.lastShownNanos();
        if (shownAt != -1 && timed < toScreen.length) {
          toScreen[timed++] = (shownAt - readAt) / 1e6;
        }
        long now = System.nanoTime();
        if (now >= nextReport) {
          report(screen, toScreen, timed);
          timed = 0;
          nextReport += 1_000_000_000L;
        }
      }
      if (timed > 0) {
        report(screen, toScreen, timed);
      }
      System.out.println("frame " + (n - 1) + " is on the screen");
      Thread.sleep((long) (hold * 1000));
    }
    frame.dispose();
    System.exit(0);
  }

  static void key(int code, boolean held) {
    switch (code) {
      case KeyEvent.VK_LEFT:
        left = held;
        break;
      case KeyEvent.VK_RIGHT:
        right = held;
        break;
      case KeyEvent.VK_UP:
        up = held;
        break;
      case KeyEvent.VK_DOWN:
        down = held;
        break;
      case KeyEvent.VK_ESCAPE:
        quit = true;
        break;
      default:
        break;
    }
  }

  static void report(Screen screen, double[] toScreen, int timed) {
    if (timed == 0) {
      System.out.println("input to the screen: unknown (no frame times on this display)");
      return;
    }
    double[] sorted = Arrays.copyOf(toScreen, timed);
    Arrays.sort(sorted);
    System.out.printf("input to the screen %.1f ms (median of %d frames), delay %.1f ms, %d late%n",
        sorted[timed / 2], timed, screen.frameDelay(), screen.lateFrames());
  }

  /**
   * Frame n: a checkerboard, the square where the keys left it, the frame's number in binary as a
   * row of blocks along the bottom, a magenta border.
   */
  static void draw(int[] pixels, long n) {
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        boolean dark = ((x >> 4) + (y >> 4) & 1) == 0;
        pixels[y * W + x] = dark ? 0xFF183028 : 0xFF284840;
      }
    }
    for (int y = squareY; y < squareY + SIZE; y++) {
      for (int x = squareX; x < squareX + SIZE; x++) {
        pixels[y * W + x] = 0xFFF0F0F0;
      }
    }
    for (int bit = 0; bit < 16; bit++) {
      int colour = (n >> bit & 1) == 1 ? 0xFF40E040 : 0xFF404040;
      int x0 = W - 10 - bit * 9;
      for (int y = H - 12; y < H - 4; y++) {
        for (int x = x0; x < x0 + 6; x++) {
          pixels[y * W + x] = colour;
        }
      }
    }
    for (int x = 0; x < W; x++) {
      pixels[x] = 0xFFFF00FF;
      pixels[(H - 1) * W + x] = 0xFFFF00FF;
    }
    for (int y = 0; y < H; y++) {
      pixels[y * W] = 0xFFFF00FF;
      pixels[y * W + W - 1] = 0xFFFF00FF;
    }
  }
}
