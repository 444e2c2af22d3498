import java.awt.image.MemoryImageSource;
import java.util.Arrays;
import java.util.Collections;
import java.util.Random;
import org.corvane.Screen;
import org.corvane.ScreenConsumer;

/**
 * Times whole frames through the JVM on the simulated display, beside the blit alone on the same
 * frame: {@code Corvane.pixelsToScreen} (lock, pin, blit, release, unlock, flip), the same through
 * the org.corvane API ({@code Screen.show}), and a {@code MemoryImageSource.newPixels()} shown by
 * a {@code ScreenConsumer}.
 *
 * <p>Every contender shows its frames in full screen, on a takeover of the same window: the class
 * {@code Corvane} on its own screen ({@code Corvane.initScreen}, whose screen the blit alone also
 * writes to), the other two on a {@code Screen.takeOver}. Full screen is one per process on this
 * display, so each round sets up one screen, times its contenders, gives it back and does the
 * same with the other, the two in a random order; a frame of each contender before its timed
 * batch brings the new screen's buffers in. The blit alone runs beside {@code pixelsToScreen} on
 * {@code Corvane}'s screen, and the ratios are each contender's median over the blit's.
 *
 * <p>Usage: {@code java FrameBenchmark DEPTH [runs]}; one JVM per depth, as the display's depths
 * are chosen once. Prints the medians and the lines {@code ratio frame<depth>/blit <size> =
 * X.XX}, {@code ratio show<depth>/blit ...} and {@code ratio consumer<depth>/blit ...}. The blit
 * alone writes one buffer again and again; whole frames alternate between the two buffers of the
 * flip chain, as a real display does, so they have twice the destination memory to keep in cache.
 */
public final class FrameBenchmark {
  private static final String TITLE = "Frame Benchmark";
  private static final int BATCH = 9;
  private static final String[] NAMES = {"frame", "show", "consumer", "blit"};
  // The contenders on Corvane's screen and on a Screen.
  private static final Integer[] ON_CORVANE = {0, 3};
  private static final Integer[] ON_SCREEN = {1, 2};

  private FrameBenchmark() {}

  public static void main(String[] args) {
    int depth = Integer.parseInt(args[0]);
    int runs = args.length > 1 ? Integer.parseInt(args[1]) : 2000;
    SimulatedDisplay.acceptDepths(new int[] {depth});
    SimulatedDisplay.addWindow(TITLE);
    int[][] sizes = {{640, 480}, {800, 600}, {1024, 768}};
    StringBuilder ratios = new StringBuilder();
    for (int[] size : sizes) {
      int w = size[0];
      int h = size[1];
      Frames frames = new Frames(w, h);
      Random random = new Random(w);
      for (int i = 0; i < frames.pixels.length; i++) {
        frames.pixels[i] = random.nextInt();
      }

      // Rounds run the contenders in a new random order, each timing a short
      // batch, so that load from elsewhere on the machine hits all alike.
      int rounds = Math.max(runs / BATCH, 1);
      long[][] medians = new long[NAMES.length][rounds];
      for (int warmUp = 0; warmUp < Math.max(rounds / 4, 1); warmUp++) {
        round(frames, random, null, 0);
      }
      for (int round = 0; round < rounds; round++) {
        round(frames, random, medians, round);
      }
      long[] median = new long[NAMES.length];
      for (int c = 0; c < NAMES.length; c++) {
        Arrays.sort(medians[c]);
        median[c] = medians[c][rounds / 2];
      }
      long blit = median[3];
      System.out.printf(
          "frame%d %dx%d: pixelsToScreen median %.1f us, Screen.show median %.1f us,"
              + " ScreenConsumer median %.1f us, blit alone median %.1f us%n",
          depth, w, h, median[0] / 1e3, median[1] / 1e3, median[2] / 1e3, blit / 1e3);
      for (int c = 0; c < 3; c++) {
        ratios.append(
            String.format(
                "ratio %s%d/blit %dx%d = %.2f%n",
                NAMES[c], depth, w, h, (double) median[c] / blit));
      }
    }
    System.out.print(ratios);
  }

  /** One size's frame, and what a round needs to show it. */
  private static final class Frames {
    final int w;
    final int h;
    final int[] pixels;
    final MemoryImageSource source;
    final long[] batch = new long[BATCH];
    Screen screen;

    Frames(int w, int h) {
      this.w = w;
      this.h = h;
      pixels = new int[w * h];
      source = new MemoryImageSource(w, h, pixels, 0, w);
      source.setAnimated(true);
    }
  }

  /**
   * One round: both screens in turn, in a random order, each set up, its contenders timed in a
   * random order and given back. Stores each contender's median in {@code medians[c][round]}
   * unless {@code medians} is null (warm-up).
   */
  private static void round(Frames frames, Random random, long[][] medians, int round) {
    boolean corvaneFirst = random.nextBoolean();
    for (int turn = 0; turn < 2; turn++) {
      boolean corvane = (turn == 0) == corvaneFirst;
      Integer[] contenders = corvane ? ON_CORVANE : ON_SCREEN;
      ScreenConsumer consumer = null;
      if (corvane) {
        // A request beyond the mode ladder keeps 1024 x 768: every size fits.
        Corvane.initScreen(1024, 768, TITLE);
      } else {
        frames.screen = Screen.takeOver(TITLE, 1024, 768);
        consumer = new ScreenConsumer(frames.screen);
        frames.source.addConsumer(consumer);
      }
      Collections.shuffle(Arrays.asList(contenders), random);
      for (int c : contenders) {
        // Two untimed frames: both buffers of the new chain are written once.
        run(c, frames, 2);
        long median = run(c, frames, BATCH);
        if (medians != null) {
          medians[c][round] = median;
        }
      }
      if (corvane) {
        Corvane.releaseScreen();
      } else {
        frames.source.removeConsumer(consumer);
        frames.screen.close();
      }
    }
  }

  /** Times {@code count} frames of one contender; returns the median nanoseconds per frame. */
  private static long run(int contender, Frames f, int count) {
    long[] batch = f.batch;
    switch (contender) {
      case 0:
        for (int i = 0; i < count; i++) {
          long start = System.nanoTime();
          Corvane.pixelsToScreen(0, 0, f.w, f.h, f.pixels, 0, f.w);
          batch[i] = System.nanoTime() - start;
        }
        break;
      case 1:
        for (int i = 0; i < count; i++) {
          long start = System.nanoTime();
          f.screen.show(f.w, f.h, f.pixels, 0, f.w);
          batch[i] = System.nanoTime() - start;
        }
        break;
      case 2:
        for (int i = 0; i < count; i++) {
          long start = System.nanoTime();
          f.source.newPixels();
          batch[i] = System.nanoTime() - start;
        }
        break;
      default:
        return SimulatedDisplay.medianBlitNanos(f.w, f.h, f.pixels, 0, f.w, count);
    }
    Arrays.sort(batch, 0, count);
    return batch[count / 2];
  }
}
