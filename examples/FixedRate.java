import org.corvane.Screen;

/**
 * A program at a fixed 59.94 frames a second (NTSC's rate) in borderless full screen, whatever
 * the display's refresh rate: it prints, once a second, how many frames it showed, when the newest
 * one reached the screen (lastShownNanos, on System.nanoTime's clock) and how many came late
 * (lateFrames).
 *
 * <pre>
 *   java -cp corvane.jar:. FixedRate [seconds]
 * </pre>
 *
 * Runs for the given seconds (5 by default); the system property example.hold keeps the last
 * frame on the screen for that many seconds before closing.
 */
public class FixedRate {
  static final int W = 320;
  static final int H = 240;
  static final double RATE = 60000.0 / 1001; // 59.94

  public static void main(String[] args) throws InterruptedException {
    double seconds = args.length > 0 ? Double.parseDouble(args[0]) : 5;
    double hold = Double.parseDouble(System.getProperty("example.hold", "0"));
    int[] pixels = new int[W * H];
    try (Screen screen = Screen.openBorderless("Corvane FixedRate", W, H)) {
      screen.setFrameRate(RATE);
      System.out.printf("the display refreshes at %.2f Hz; showing %.2f frames a second%n",
          screen.refreshRate(), RATE);
      long start = System.nanoTime();
      long nextReport = start + 1_000_000_000L;
      long n = 0;
      for (; System.nanoTime() - start < seconds * 1e9; n++) {
        draw(pixels, n);
        screen.show(W, H, pixels); // waits for the frame's turn at 59.94 a second
        long now = System.nanoTime();
        if (now >= nextReport) {
          report(screen, n + 1, now - start);
          nextReport += 1_000_000_000L;
        }
      }
      long elapsed = System.nanoTime() - start;
      report(screen, n, elapsed);
      System.out.println("frame " + (n - 1) + " is on the screen");
      Thread.sleep((long) (hold * 1000));
    }
    System.exit(0);
  }

  static void report(Screen screen, long frames, long elapsedNanos) {
    long shownAt = screen.lastShownNanos();
    String when = shownAt == -1 ? "unknown" // no frame times on this display
        : String.format("%.3f ms ago", (System.nanoTime() - shownAt) / 1e6);
    System.out.printf("%d frames in %.3f s (%.2f a second), the newest shown %s, %d late%n",
        frames, elapsedNanos / 1e9, frames / (elapsedNanos / 1e9), when, screen.lateFrames());
  }

  /** Frame n: a counter in binary as a row of blocks, over a grey ramp, inside a magenta border. */
  static void draw(int[] pixels, long n) {
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        int grey = 0x20 + (x + y) % 0x80;
        pixels[y * W + x] = 0xFF000000 | grey << 16 | grey << 8 | grey;
      }
    }
    for (int bit = 0; bit < 16; bit++) {
      int colour = (n >> bit & 1) == 1 ? 0xFF40E040 : 0xFF404040;
      int left = W - 18 - bit * 18;
      for (int y = 100; y < 140; y++) {
        for (int x = left; x < left + 14; x++) {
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
