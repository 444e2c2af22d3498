import java.awt.Color;
import java.awt.Frame;
import org.corvane.Screen;

/**
 * Two screens at once, each in a window of its own and shown from a thread of its own, each with
 * its own picture size, scaling and frame rate: a 160x120 picture at whole multiples at 60 frames
 * a second on the left, a 96x96 picture scaled by aspect at 30 on the right.
 *
 * <pre>
 *   java -cp corvane.jar:. TwoScreens [seconds]
 * </pre>
 *
 * Runs for the given seconds (5 by default); the system property example.hold keeps the last
 * frames on the screen for that many seconds before closing.
 */
public class TwoScreens {
  static final int[] W = {160, 96};
  static final int[] H = {120, 96};
  static final int[] BORDER = {0xFFFF00FF, 0xFF00FFFF};
  static final String[] NAME = {"left", "right"};

  public static void main(String[] args) throws Exception {
    double seconds = args.length > 0 ? Double.parseDouble(args[0]) : 5;
    double hold = Double.parseDouble(System.getProperty("example.hold", "0"));
    Frame left = window("Corvane Left", 20, 40, 500, 400);
    Frame right = window("Corvane Right", 560, 40, 300, 400);
    Screen[] screens = {
      Screen.inWindow("Corvane Left", W[0], H[0], Screen.Scaling.INTEGER),
      Screen.inWindow("Corvane Right", W[1], H[1], Screen.Scaling.ASPECT)
    };
    screens[0].setFrameRate(60);
    screens[1].setFrameRate(30);
    Thread[] threads = new Thread[2];
    for (int i = 0; i < 2; i++) {
      final int which = i;
      threads[i] = new Thread(() -> run(which, screens[which], seconds));
      threads[i].start();
    }
    for (Thread thread : threads) {
      thread.join();
    }
    Thread.sleep((long) (hold * 1000));
    for (Screen screen : screens) {
      screen.close();
    }
    left.dispose();
    right.dispose();
    System.exit(0);
  }

  static Frame window(String title, int x, int y, int width, int height) {
    Frame frame = new Frame(title);
    frame.setBackground(Color.BLACK);
    frame.setBounds(x, y, width, height);
    frame.setVisible(true);
    return frame;
  }

  /** Shows frames on one screen until the time is up; each screen is paced by its own display. */
  static void run(int which, Screen screen, double seconds) {
    int[] pixels = new int[W[which] * H[which]];
    long start = System.nanoTime();
    long shown = -1;
    for (long n = 0; System.nanoTime() - start < seconds * 1e9; n++) {
      draw(which, pixels, n);
      screen.show(W[which], H[which], pixels);
      shown = n;
    }
    System.out.println(NAME[which] + ": frame " + shown + " is on the screen");
  }

  /** Frame n of a screen: a bar sweeping across stripes of the screen's own hue, with a border. */
  static void draw(int which, int[] pixels, long n) {
    int w = W[which];
    int h = H[which];
    int bar = (int) (n % (w - 2)) + 1;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        int stripe = ((y >> 2) & 1) == 0 ? 0x40 : 0x80;
        int c = which == 0 ? 0xFF000000 | stripe << 16 | 0x1000 : 0xFF000000 | 0x100000 | stripe;
        pixels[y * w + x] = Math.abs(x - bar) < 3 ? 0xFFF0F0F0 : c;
      }
    }
    for (int x = 0; x < w; x++) {
      pixels[x] = BORDER[which];
      pixels[(h - 1) * w + x] = BORDER[which];
    }
    for (int y = 0; y < h; y++) {
      pixels[y * w] = BORDER[which];
      pixels[y * w + w - 1] = BORDER[which];
    }
  }
}
