import java.awt.AWTEvent;
import java.awt.Color;
import java.awt.Frame;
import java.awt.Toolkit;
import java.awt.event.KeyEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import org.corvane.Screen;

/**
 * A game loop in a resizable window: a 160x120 playfield shown at the largest whole multiple of
 * its size that fits (Scaling.INTEGER), a ball bouncing over a scrolling floor at 60 frames a
 * second. F11 switches to full screen and back; Esc or closing the window quits.
 *
 * <pre>
 *   java -cp corvane.jar:. GameLoop [seconds] [window|full]
 * </pre>
 *
 * With a number of seconds it stops by itself after that long (0, the default, runs until you
 * quit); "full" starts in full screen. The system property example.hold keeps the last frame on
 * the screen for that many seconds before closing (the CI check reads the screen then).
 */
public class GameLoop {
  static final int W = 160;
  static final int H = 120;
  static final String TITLE = "Corvane GameLoop";

  static volatile boolean toggleAsked;
  static volatile boolean quitAsked;

  public static void main(String[] args) throws InterruptedException {
    double seconds = args.length > 0 ? Double.parseDouble(args[0]) : 0;
    boolean startFull = args.length > 1 && args[1].equals("full");
    double hold = Double.parseDouble(System.getProperty("example.hold", "0"));

    // Keys are AWT's: the library never reads input. A listener on the toolkit sees them
    // whichever way the frame is shown.
    Toolkit.getDefaultToolkit().addAWTEventListener(event -> {
      KeyEvent key = (KeyEvent) event;
      if (key.getID() == KeyEvent.KEY_PRESSED && key.getKeyCode() == KeyEvent.VK_F11) {
        toggleAsked = true;
      } else if (key.getID() == KeyEvent.KEY_PRESSED && key.getKeyCode() == KeyEvent.VK_ESCAPE) {
        quitAsked = true;
      }
    }, AWTEvent.KEY_EVENT_MASK);
    Frame frame = new Frame(TITLE);
    frame.setBackground(Color.BLACK);
    frame.setSize(4 * W + 40, 4 * H + 40);
    frame.setLocation(40, 40);
    frame.addWindowListener(new WindowAdapter() {
      @Override
      public void windowClosing(WindowEvent e) {
        quitAsked = true;
      }
    });
    frame.setVisible(true);

    int[] pixels = new int[W * H];
    boolean full = false;
    Screen screen = Screen.inWindow(TITLE, W, H, Screen.Scaling.INTEGER);
    screen.setFrameRate(60);
    toggleAsked = startFull;
    long start = System.nanoTime();
    long shown = -1; // the number of the frame on the screen
    for (long n = 0; !quitAsked; n++) {
      if (seconds > 0 && System.nanoTime() - start >= seconds * 1e9) {
        break;
      }
      if (toggleAsked) {
        toggleAsked = false;
        screen.close(); // the frame is a plain window again
        full = !full;
        screen = full
            ? Screen.takeOver(TITLE, W, H)
            : Screen.inWindow(TITLE, W, H, Screen.Scaling.INTEGER);
        screen.setFrameRate(60);
      }
      draw(pixels, n);
      screen.show(W, H, pixels); // returns once the frame is on the screen
      shown = n;
    }
    System.out.println("frame " + shown + " is on the screen (" + (full ? "full screen" : "window") + ")");
    Thread.sleep((long) (hold * 1000));
    screen.close();
    frame.dispose();
    System.exit(0);
  }

  /** Frame n: a floor of tiles scrolling left, a ball bouncing off the walls, a magenta border. */
  static void draw(int[] pixels, long n) {
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        boolean dark = (((x + n) >> 3) + (y >> 3) & 1) == 0;
        pixels[y * W + x] = dark ? 0xFF203050 : 0xFF304878;
      }
    }
    int size = 10;
    int bx = 1 + bounce(3 * n, W - 2 - size);
    int by = 1 + bounce(2 * n, H - 2 - size);
    for (int y = by; y < by + size; y++) {
      for (int x = bx; x < bx + size; x++) {
        pixels[y * W + x] = 0xFFFFD040;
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

  /** A position that goes from 0 to span and back, one step a unit of t. */
  static int bounce(long t, int span) {
    long p = t % (2L * span);
    return (int) (p <= span ? p : 2L * span - p);
  }
}
