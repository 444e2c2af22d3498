import java.awt.EventQueue;
import java.awt.Frame;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import org.corvane.Screen;

/**
 * Input to the screen with and without a frame delay, measured from outside on a real X server.
 * A loop reads its input at its top (the moment {@code show()} returned), renders (a spin-wait of
 * an exact length) and shows; another X client ({@code corvane_x11_probe shown}) reads the
 * Present completions of every window, whose times are CLOCK_MONOTONIC, {@code
 * System.nanoTime()}'s clock, and asks for a notification at every refresh on a window of its
 * own, which tells when each refresh began. A frame reached the screen at the first refresh that
 * began at or after the first completion at or after its {@code show()} call (at frame latency 1
 * the frame before is on the screen by then): a present the server carried out at once, before
 * a refresh, is on the screen at that refresh; one carried out at a refresh, at that one.
 *
 * <p>For each path (full screen, a window at 1:1, a window the server scales, borderless), each
 * delay (none, {@code setFrameDelay} of a fixed time, {@code setAutoFrameDelay}) and each render
 * (1, 2 and 7 ms, and 2 ms growing to 7 ms), prints a Markdown table row: median and 95th
 * percentile of input to the screen, frames a second by the completions, the frames counted late
 * ({@code lateFrames()}), the frames the server showed at once (its completion within 0.5 ms of
 * the call: a present for a refresh the server counted as begun) and the delay in force at the
 * end. For the growing render the rows are
 * the frames before the growth, the first 60 after it and the frames after those. Nothing is
 * asserted; a last column says, where a goal applies, whether it was met.
 *
 * <p>Usage: {@code java -Dcorvane.probe=PROBE DelayBenchmark HZ SECONDS}: HZ the refresh rate of
 * the server's Present clock (Xvfb -fakescreenfps), SECONDS the time measured per case (a warm-up
 * of up to 1.5 s comes first, as long as the measurement when that is shorter).
 */
public final class DelayBenchmark {
  private static final int WIDTH = 320;
  private static final int HEIGHT = 240;
  /** Frames reported after the render grows. */
  private static final int AFTER_GROWTH = 60;
  /** The automatic delay's goal: input to the screen within a render and this much. */
  private static final double AUTO_MARGIN_MS = 4;
  /**
   * A completion this soon after show() was called is a present the server carried out at once,
   * for a refresh it counted as begun, rather than at a refresh it waited for.
   */
  private static final long AT_ONCE_NANOS = 500_000;
  /** The fixed delay's goal: within this much of a refresh less the delay. */
  private static final double FIXED_TOLERANCE_MS = 2;

  private final double hz;
  private final double refreshMs;
  private final double fixedDelayMs;
  private final int measured;
  private final int warmUp;
  private final int afterGrowth;
  private final int[] picture = new int[WIDTH * HEIGHT];
  private final List<String> rows = new ArrayList<>();

  private DelayBenchmark(double hz, double seconds) {
    this.hz = hz;
    this.refreshMs = 1000 / hz;
    // A delay that leaves the shortest renders room before the next refresh.
    this.fixedDelayMs = hz <= 60 ? 10 : 4;
    this.measured = Math.max(4, (int) Math.round(seconds * hz));
    this.warmUp = Math.max(4, (int) Math.round(Math.min(1.5, seconds) * hz));
    this.afterGrowth = Math.min(AFTER_GROWTH, measured);
    Random random = new Random(41);
    for (int i = 0; i < picture.length; i++) {
      picture[i] = 0xFF000000 | random.nextInt(0x1000000);
    }
  }

  /** The completion times the probe printed, in nanoseconds, read as they come. */
  private static final class Probe implements AutoCloseable {
    private final Process process;
    private final List<Long> completions = new ArrayList<>();
    /** When the server's refreshes began, from the probe's own notification at each. */
    private final List<Long> refreshes = new ArrayList<>();
    private final CountDownLatch watching = new CountDownLatch(1);
    private final Thread reader;

    Probe(String path) throws IOException, InterruptedException {
      process =
          new ProcessBuilder(path, "refreshes").redirectError(ProcessBuilder.Redirect.INHERIT).start();
      reader =
          new Thread(
              () -> {
                try (BufferedReader in =
                    new BufferedReader(
                        new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
                  for (String line; (line = in.readLine()) != null; ) {
                    if (line.equals("watching")) {
                      watching.countDown();
                      continue;
                    }
                    String[] fields = line.trim().split(" ");
                    synchronized (completions) {
                      if (fields[0].equals("refresh")) {
                        refreshes.add(Long.parseLong(fields[1]) * 1000);
                      } else {
                        completions.add(Long.parseLong(fields[0]) * 1000);
                      }
                    }
                  }
                } catch (IOException e) {
                  throw new IllegalStateException(e);
                }
              });
      reader.setDaemon(true);
      reader.start();
      if (!watching.await(10, TimeUnit.SECONDS)) {
        throw new IllegalStateException("the probe does not watch");
      }
    }

    /**
     * The refresh at which what the server completed at {@code nanos} is on the screen: the first
     * to begin at or after it (a completion at a refresh carries that refresh's instant, give or
     * take the server's timer); -1 when none is known yet.
     */
    long refreshShowing(long nanos) {
      synchronized (completions) {
        int lo = 0, hi = refreshes.size();
        while (lo < hi) {
          int mid = (lo + hi) >>> 1;
          if (refreshes.get(mid) < nanos - 200_000) {
            lo = mid + 1;
          } else {
            hi = mid;
          }
        }
        return lo < refreshes.size() ? refreshes.get(lo) : -1;
      }
    }

    long[] snapshot() {
      synchronized (completions) {
        long[] out = new long[completions.size()];
        for (int i = 0; i < out.length; i++) {
          out[i] = completions.get(i);
        }
        return out;
      }
    }

    @Override
    public void close() throws IOException {
      process.getOutputStream().close();
      try {
        if (!process.waitFor(10, TimeUnit.SECONDS)) {
          process.destroyForcibly();
        }
        reader.join(10_000);
      } catch (InterruptedException e) {
        process.destroyForcibly();
        Thread.currentThread().interrupt();
      }
    }
  }

  /** The frames of one run: when each read its input and when it was given to show(). */
  private static final class Run {
    final long[] read;
    final long[] given;
    final long[] libraryShown;
    long late;

    Run(int frames) {
      read = new long[frames];
      given = new long[frames];
      libraryShown = new long[frames];
    }
  }

  public static void main(String[] args) throws Exception {
    if (args.length != 2) {
      System.err.println("usage: DelayBenchmark HZ SECONDS");
      System.exit(2);
    }
    new DelayBenchmark(Double.parseDouble(args[0]), Double.parseDouble(args[1])).run();
    System.exit(0);
  }

  private void run() throws Exception {
    String probePath = System.getProperty("corvane.probe");
    if (probePath == null) {
      throw new IllegalStateException("-Dcorvane.probe= names corvane_x11_probe");
    }
    long started = System.nanoTime();
    for (String path :
        new String[] {"full screen", "window 1:1", "window scaled", "borderless"}) {
      Frame own = null;
      Screen screen;
      switch (path) {
        case "full screen":
          screen = Screen.open("Delay Full", WIDTH, HEIGHT);
          break;
        case "window 1:1":
          own = frame("Delay One", WIDTH, HEIGHT);
          screen = Screen.inWindow("Delay One", WIDTH, HEIGHT, Screen.Scaling.INTEGER);
          break;
        case "window scaled":
          own = frame("Delay Scaled", 2 * WIDTH + 30, 2 * HEIGHT);
          screen = Screen.inWindow("Delay Scaled", WIDTH, HEIGHT, Screen.Scaling.ASPECT);
          break;
        default:
          screen = Screen.openBorderless("Delay Borderless", WIDTH, HEIGHT);
      }
      try (Probe probe = new Probe(probePath)) {
        if (rows.isEmpty()) {
          System.out.printf(
              "Input read to the screen at %.0f Hz (the display says %.2f Hz), %d frames a case"
                  + " after %d of warm-up:%n",
              hz, screen.refreshRate(), measured, warmUp);
        }
        for (String delay : new String[] {"none", "fixed", "auto"}) {
          for (int render : new int[] {1, 2, 7}) {
            setDelay(screen, delay);
            frames(screen, render, warmUp);
            Run run = frames(screen, render, measured);
            row(path, delay, render + " ms", run, 0, measured, probe, screen, render);
          }
          setDelay(screen, delay);
          frames(screen, 2, warmUp);
          Run before = frames(screen, 2, measured);
          row(path, delay, "2 ms, before 7", before, 0, measured, probe, screen, 2);
          Run grown = frames(screen, 7, afterGrowth + measured);
          row(path, delay, "grown to 7: first " + afterGrowth, grown, 0, afterGrowth, probe,
              screen, 7);
          row(path, delay, "grown to 7: after", grown, afterGrowth, afterGrowth + measured, probe,
              screen, 7);
        }
      } finally {
        screen.close();
        if (own != null) {
          dispose(own);
        }
      }
    }
    System.out.println();
    System.out.println(
        "| Path | Delay | Render | median | p95 | frames/s | late | at once | delay at end | goal |");
    System.out.println("|---|---|---|---|---|---|---|---|---|---|");
    rows.forEach(System.out::println);
    System.out.printf("(%.0f Hz: %.0f s in all)%n", hz, (System.nanoTime() - started) / 1e9);
  }

  private void setDelay(Screen screen, String delay) {
    switch (delay) {
      case "none":
        screen.setFrameDelay(0);
        break;
      case "fixed":
        screen.setFrameDelay(fixedDelayMs);
        break;
      default:
        screen.setAutoFrameDelay();
    }
  }

  /** {@code count} frames, each rendered for {@code renderMs} after reading its input. */
  private Run frames(Screen screen, int renderMs, int count) {
    Run run = new Run(count);
    long lateBefore = screen.lateFrames();
    for (int f = 0; f < count; f++) {
      run.read[f] = System.nanoTime(); // the top of the loop: show() has just returned
      spin(renderMs * 1_000_000L);
      picture[f % picture.length] ^= 0x00FFFFFF; // a frame of its own
      run.given[f] = System.nanoTime();
      screen.show(WIDTH, HEIGHT, picture);
      run.libraryShown[f] = screen.lastShownNanos();
    }
    run.late = screen.lateFrames() - lateBefore;
    return run;
  }

  /** Adds the row of frames [from, to) of a run, matched to the probe's completions. */
  private void row(String path, String delay, String render, Run run, int from, int to,
      Probe probe, Screen screen, double renderMs) throws InterruptedException {
    long[] completions = probe.snapshot();
    for (int tries = 0; tries < 20 && !covered(completions, run.given[run.given.length - 1]); tries++) {
      Thread.sleep(20); // the last frames' completions are on their way
      completions = probe.snapshot();
    }
    Thread.sleep(50); // and the refresh after the last of them
    int n = to - from;
    double[] toScreen = new double[n];
    long first = -1, last = -1;
    int unmatched = 0, disagree = 0, atOnce = 0;
    for (int i = 0; i < n; i++) {
      int f = from + i;
      long shown = firstAtOrAfter(completions, run.given[f]);
      if (shown < 0) {
        unmatched++;
        toScreen[i] = Double.NaN;
        continue;
      }
      if (shown - run.given[f] < AT_ONCE_NANOS) {
        atOnce++;
      }
      if (shown != run.libraryShown[f]) {
        disagree++;
      }
      shown = probe.refreshShowing(shown);
      if (shown < 0) {
        unmatched++;
        toScreen[i] = Double.NaN;
        continue;
      }
      toScreen[i] = (shown - run.read[f]) / 1e6;
      if (first < 0) {
        first = shown;
      }
      last = shown;
    }
    double[] known = Arrays.stream(toScreen).filter(v -> !Double.isNaN(v)).sorted().toArray();
    double median = known.length == 0 ? Double.NaN : known[known.length / 2];
    double p95 =
        known.length == 0 ? Double.NaN : known[Math.max(0, (int) Math.ceil(0.95 * known.length) - 1)];
    double fps = known.length > 1 && last > first ? (known.length - 1) / ((last - first) / 1e9) : Double.NaN;
    long late = from == 0 && to == run.read.length ? run.late : -1;
    String delayName =
        delay.equals("none") ? "none" : delay.equals("fixed") ? String.format("%.0f ms", fixedDelayMs) : "auto";
    String lateText = late >= 0 ? Long.toString(late) : "(" + run.late + " in all)";
    StringBuilder notes = new StringBuilder(goal(delay, renderMs, median, fps));
    if (unmatched > 0) {
      notes.append(notes.length() > 0 ? "; " : "").append(unmatched).append(" frames without a completion");
    }
    if (disagree > 0) {
      notes.append(notes.length() > 0 ? "; " : "").append("lastShownNanos differs on ").append(disagree);
    }
    rows.add(
        String.format(
            "| %s | %s | %s | %.1f | %.1f | %.1f | %s | %d of %d | %.2f ms | %s |",
            path, delayName, render, median, p95, fps, lateText, atOnce, n, screen.frameDelay(),
            notes));
  }

  /** Whether a goal applies to the row and, then, whether it was met. */
  private String goal(String delay, double renderMs, double median, double fps) {
    boolean fullRate = fps >= 0.97 * hz;
    if (delay.equals("auto") && renderMs < refreshMs) {
      boolean met = fullRate && median <= renderMs + AUTO_MARGIN_MS;
      return String.format("≤ %.0f at full rate: %s", renderMs + AUTO_MARGIN_MS, met ? "met" : "missed");
    }
    if (delay.equals("fixed") && hz <= 60 && renderMs + fixedDelayMs < refreshMs) {
      double want = refreshMs - fixedDelayMs;
      boolean met = Math.abs(median - want) <= FIXED_TOLERANCE_MS;
      return String.format("%.1f ± %.0f: %s", want, FIXED_TOLERANCE_MS, met ? "met" : "missed");
    }
    return "";
  }

  private static boolean covered(long[] completions, long given) {
    return completions.length > 0 && completions[completions.length - 1] >= given;
  }

  /** The first completion at or after {@code at}, or -1. */
  private static long firstAtOrAfter(long[] completions, long at) {
    int lo = 0, hi = completions.length;
    while (lo < hi) {
      int mid = (lo + hi) >>> 1;
      if (completions[mid] < at) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo < completions.length ? completions[lo] : -1;
  }

  private static void spin(long nanos) {
    long end = System.nanoTime() + nanos;
    while (System.nanoTime() < end) {
      Thread.onSpinWait();
    }
  }

  /** A frame of the program's own, undecorated, its client area width x height. */
  private static Frame frame(String title, int width, int height) throws Exception {
    Frame[] made = new Frame[1];
    EventQueue.invokeAndWait(
        () -> {
          made[0] = new Frame(title);
          made[0].setUndecorated(true);
          made[0].setBounds(100, 100, width, height);
          made[0].setVisible(true);
        });
    java.awt.Toolkit.getDefaultToolkit().sync();
    return made[0];
  }

  private static void dispose(Frame frame) throws Exception {
    EventQueue.invokeAndWait(frame::dispose);
  }
}
