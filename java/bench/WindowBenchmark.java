import java.awt.Color;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Graphics;
import java.awt.Rectangle;
import java.awt.Toolkit;
import java.awt.image.BufferStrategy;
import java.awt.image.BufferedImage;
import java.awt.image.DataBufferInt;
import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Random;
import java.util.concurrent.locks.LockSupport;
import org.corvane.Screen;

/**
 * A 640x480 picture shown in a window's client area of 1280x960 (twice its size) and of 1000x700
 * (933x700 by aspect, a ratio that is no whole number), on a real X server: through {@code
 * Screen.show} in the window, and AWT's own way on the same frame, a {@code BufferStrategy} whose
 * back buffer gets a {@code drawImage} of an {@code int[]}-backed {@code BufferedImage} scaled to
 * the same rectangle. Prints frames per second and processor time per frame of this JVM and of
 * the X server (its pid in CORVANE_XSERVER_PID, read from /proc), net of drawing the picture: the
 * picture is drawn once, and each frame changes one pixel of it.
 *
 * <p>Usage: {@code java WindowBenchmark paced|unpaced [seconds]} (per measurement, 2 by default). {@code paced}: show, presented
 * at the display's refresh, beside AWT paced by sleeping to 60 frames per second and AWT as fast
 * as it goes, and the same JVM and frame showing nothing at 60 a second; prints {@code ratio
 * show/awt <size> = X.XX}, the processor time per frame (JVM and server) of show over AWT's, both
 * at 60 frames per second. {@code unpaced}: show alone, for a
 * library that cannot present (scripts/bench hides libXpresent from it), frames put at once.
 */
public final class WindowBenchmark {
  private static final String TITLE = "Corvane Window Benchmark";
  private static final int WIDTH = 640;
  private static final int HEIGHT = 480;
  private static final long TICK = 1_000_000_000L / 60;
  private static final int ROUNDS = 3;

  private WindowBenchmark() {}

  /** Frames per second and milliseconds of processor time per frame, the JVM's and the server's. */
  static final class Figures {
    double framesPerSecond;
    double jvmMs;
    double serverMs;

    double totalMs() {
      return jvmMs + serverMs;
    }
  }

  interface FrameAction {
    void frame(int f);
  }

  public static void main(String[] args) throws Exception {
    boolean paced = args[0].equals("paced");
    double seconds = args.length > 1 ? Double.parseDouble(args[1]) : 2;
    int[] picture = randomPicture(WIDTH * HEIGHT, 1);
    Frame[] made = new Frame[1];
    EventQueue.invokeAndWait(
        () -> {
          Frame frame = new Frame(TITLE);
          frame.setBackground(Color.BLACK);
          frame.setIgnoreRepaint(true);
          frame.setBounds(0, 0, 1280, 960);
          frame.setVisible(true);
          made[0] = frame;
        });
    Frame frame = made[0];
    StringBuilder ratios = new StringBuilder();
    int[][] sizes = {{1280, 960}, {1000, 700}};
    for (int[] size : sizes) {
      int w = size[0];
      int h = size[1];
      EventQueue.invokeAndWait(() -> frame.setSize(w, h));
      Toolkit.getDefaultToolkit().sync();
      Thread.sleep(500);
      Rectangle fit = aspectFit(w, h);
      System.out.printf(
          "window %dx%d: the %dx%d picture at %dx%d by aspect, %s%n",
          w, h, WIDTH, HEIGHT, fit.width, fit.height, paced ? "paced" : "unpaced");
      BufferedImage image = new BufferedImage(WIDTH, HEIGHT, BufferedImage.TYPE_INT_RGB);
      int[] data = ((DataBufferInt) image.getRaster().getDataBuffer()).getData();
      System.arraycopy(picture, 0, data, 0, picture.length);
      FrameAction[] strategyFrame = new FrameAction[1];
      // Rounds of show and of AWT paced, in turn, so that load from elsewhere falls on both
      // alike; the round with the median processor time per frame is printed for each.
      Figures[] shows = new Figures[paced ? ROUNDS : 1];
      Figures[] awts = new Figures[ROUNDS];
      for (int round = 0; round < shows.length; round++) {
        try (Screen screen = Screen.inWindow(TITLE, WIDTH, HEIGHT)) {
          shows[round] =
              measure(seconds, false, f -> {
                picture[f % picture.length] ^= 1;
                screen.show(WIDTH, HEIGHT, picture);
              });
        }
        if (!paced) {
          break;
        }
        // AWT's own way on the same frame, once the screen has given it back.
        frame.createBufferStrategy(2);
        BufferStrategy strategy = frame.getBufferStrategy();
        strategyFrame[0] =
            f -> {
              data[f % data.length] ^= 1;
              do {
                do {
                  Graphics g = strategy.getDrawGraphics();
                  g.setColor(Color.BLACK);
                  g.fillRect(0, 0, fit.x, h);
                  g.fillRect(fit.x + fit.width, 0, w - fit.x - fit.width, h);
                  g.drawImage(image, fit.x, fit.y, fit.width, fit.height, null);
                  g.dispose();
                } while (strategy.contentsRestored());
                strategy.show();
              } while (strategy.contentsLost());
              Toolkit.getDefaultToolkit().sync();
            };
        awts[round] = measure(seconds, true, strategyFrame[0]);
        if (round < shows.length - 1) {
          strategy.dispose();
        }
      }
      for (int round = 0; round < shows.length; round++) {
        print("round " + (round + 1) + ": show", shows[round]);
        if (awts[round] != null) {
          print("round " + (round + 1) + ": awt paced", awts[round]);
        }
      }
      Figures show = median(shows);
      print(paced ? "show paced" : "show unpaced", show);
      if (!paced) {
        continue;
      }
      Figures awtPaced = median(awts);
      print("awt paced (sleeps to 60 per second)", awtPaced);
      print("awt unpaced", measure(seconds, false, strategyFrame[0]));
      frame.getBufferStrategy().dispose();
      // What any program of this JVM with this frame costs at 60 a second, showing nothing.
      print("idle (sleeps to 60 per second, shows nothing)", measure(seconds, true, f -> {}));
      ratios.append(
          String.format("ratio show/awt %dx%d = %.2f%n", w, h, show.totalMs() / awtPaced.totalMs()));
    }
    System.out.print(ratios);
    frame.dispose();
    System.exit(0);
  }

  /** The figures with the median processor time per frame. */
  static Figures median(Figures[] all) {
    Figures[] sorted = all.clone();
    java.util.Arrays.sort(sorted, java.util.Comparator.comparingDouble(Figures::totalMs));
    return sorted[sorted.length / 2];
  }

  /** The picture's rectangle in a client area by aspect, as the library fits it. */
  private static Rectangle aspectFit(int w, int h) {
    long across = (long) w * HEIGHT;
    long down = (long) h * WIDTH;
    int fw = w;
    int fh = h;
    if (across <= down) {
      fh = (int) ((2 * across + WIDTH) / (2L * WIDTH));
    } else {
      fw = (int) ((2 * down + HEIGHT) / (2L * HEIGHT));
    }
    return new Rectangle((w - fw) / 2, (h - fh) / 2, fw, fh);
  }

  /**
   * Runs frames for about {@code seconds} after a second of warm-up (as long as the measurement
   * when that is shorter); with {@code sleep}, 60 a second.
   */
  static Figures measure(double seconds, boolean sleep, FrameAction action)
      throws IOException {
    long warmUpEnd = System.nanoTime() + (long) (Math.min(seconds, 1) * 1e9);
    int f = 0;
    long due = System.nanoTime();
    while (System.nanoTime() < warmUpEnd) {
      action.frame(f++);
      due = pace(sleep, due);
    }
    com.sun.management.OperatingSystemMXBean bean =
        (com.sun.management.OperatingSystemMXBean) ManagementFactory.getOperatingSystemMXBean();
    long jvmBefore = bean.getProcessCpuTime();
    double serverBefore = serverSeconds();
    long start = System.nanoTime();
    long end = start + (long) (seconds * 1e9);
    int frames = 0;
    while (System.nanoTime() < end) {
      action.frame(f++);
      frames++;
      due = pace(sleep, due);
    }
    double elapsed = (System.nanoTime() - start) / 1e9;
    Figures out = new Figures();
    out.framesPerSecond = frames / elapsed;
    out.jvmMs = (bean.getProcessCpuTime() - jvmBefore) / 1e6 / frames;
    out.serverMs = (serverSeconds() - serverBefore) * 1000 / frames;
    return out;
  }

  private static long pace(boolean sleep, long due) {
    if (!sleep) {
      return due;
    }
    due += TICK;
    long now;
    while ((now = System.nanoTime()) < due) {
      LockSupport.parkNanos(due - now);
    }
    return due;
  }

  static void print(String name, Figures f) {
    System.out.printf(
        "  %s: %.1f frames per second, processor time per frame %.3f ms (JVM) + %.3f ms (X server)"
            + " = %.3f ms%n",
        name, f.framesPerSecond, f.jvmMs, f.serverMs, f.totalMs());
  }

  /** A picture of {@code pixels} opaque random colours from {@code seed}. */
  static int[] randomPicture(int pixels, long seed) {
    int[] picture = new int[pixels];
    Random random = new Random(seed);
    for (int i = 0; i < picture.length; i++) {
      picture[i] = random.nextInt() | 0xFF000000;
    }
    return picture;
  }

  /** The X server's user and system time so far, in seconds; 0 when its pid is not known. */
  static double serverSeconds() throws IOException {
    String pid = System.getenv("CORVANE_XSERVER_PID");
    if (pid == null) {
      return 0;
    }
    String stat = new String(Files.readAllBytes(Paths.get("/proc", pid, "stat")), StandardCharsets.UTF_8);
    // After the command's name in parentheses: utime and stime are fields 14 and 15, in ticks
    // of 1/100 s (USER_HZ on Linux).
    String[] fields = stat.substring(stat.lastIndexOf(')') + 2).split(" ");
    return (Long.parseLong(fields[11]) + Long.parseLong(fields[12])) / 100.0;
  }
}
