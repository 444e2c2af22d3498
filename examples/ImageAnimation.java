import java.awt.image.MemoryImageSource;
import org.corvane.Screen;
import org.corvane.ScreenConsumer;

/**
 * An animation drawn into a MemoryImageSource and shown full screen through a ScreenConsumer, as a
 * program that already draws for AWT's image producers does: the 320x240 picture goes from the
 * source's own array to the screen without a copy.
 *
 * <pre>
 *   java -cp corvane.jar:. ImageAnimation [seconds]
 * </pre>
 *
 * Runs for the given seconds (5 by default); the system property example.hold keeps the last
 * frame on the screen for that many seconds before closing.
 */
public class ImageAnimation {
  static final int W = 320;
  static final int H = 240;

  public static void main(String[] args) throws InterruptedException {
    double seconds = args.length > 0 ? Double.parseDouble(args[0]) : 5;
    double hold = Double.parseDouble(System.getProperty("example.hold", "0"));
    int[] pixels = new int[W * H];
    MemoryImageSource source = new MemoryImageSource(W, H, pixels, 0, W);
    source.setAnimated(true);
    source.setFullBufferUpdates(true);
    long shown = -1;
    try (Screen screen = Screen.open("Corvane ImageAnimation", W, H)) {
      source.addConsumer(new ScreenConsumer(screen));
      long start = System.nanoTime();
      for (long n = 0; System.nanoTime() - start < seconds * 1e9; n++) {
        draw(pixels, n);
        source.newPixels(); // the consumer shows the finished frame, paced by the display
        shown = n;
      }
      System.out.println("frame " + shown + " is on the screen");
      Thread.sleep((long) (hold * 1000));
    }
    System.exit(0);
  }

  /** Frame n: moving colour bands made of integer sums, inside a magenta border. */
  static void draw(int[] pixels, long n) {
    int t = (int) (n % 256);
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        int r = (x + 2 * t) & 0xFF;
        int g = (y * 2 + t) & 0xFF;
        int b = ((x ^ y) + 3 * t) & 0x7F;
        pixels[y * W + x] = 0xFF000000 | r << 16 | g << 8 | b;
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
