import java.awt.EventQueue;
import java.awt.Frame;
import java.lang.management.ManagementFactory;
import java.util.ArrayList;
import java.util.List;
import org.corvane.Screen;

/**
 * One, two and four window screens at once, each in a 640x480 frame of its own showing a 320x240
 * picture at twice its size (INTEGER), each from a thread of its own at every refresh, on a real X
 * server. Prints, for each count, the frames a second of each screen and the processor time per
 * frame (all screens' frames together) of this JVM and of the X server (its pid in
 * CORVANE_XSERVER_PID, read from /proc), net of drawing: the picture is drawn once, and each frame
 * changes one pixel of it.
 *
 * <p>Usage: {@code java SeveralBenchmark [seconds]} (per measurement, 3 by default).
 */
public final class SeveralBenchmark {
  private static final int WIDTH = 320;
  private static final int HEIGHT = 240;

  private static volatile boolean stopping;

  private SeveralBenchmark() {}

  public static void main(String[] args) throws Exception {
    double seconds = args.length > 0 ? Double.parseDouble(args[0]) : 3;
    System.out.println("Several window screens at once, 320x240 pictures shown at 640x480:");
    for (int count : new int[] {1, 2, 4}) {
      measure(count, seconds);
    }
    System.exit(0);
  }

  private static void measure(int count, double seconds) throws Exception {
    List<Frame> frames = new ArrayList<>();
    List<Screen> screens = new ArrayList<>();
    long[] shown = new long[count];
    stopping = false;
    List<Thread> threads = new ArrayList<>();
    try {
      for (int i = 0; i < count; i++) {
        String title = "Corvane Several " + i;
        int x = (i % 2) * 660;
        int y = (i / 2) * 500;
        Frame[] made = new Frame[1];
        EventQueue.invokeAndWait(
            () -> {
              made[0] = new Frame(title);
              made[0].setUndecorated(true);
              made[0].setBounds(x, y, 640, 480);
              made[0].setVisible(true);
            });
        frames.add(made[0]);
        Screen screen = null;
        long deadline = System.nanoTime() + 10_000_000_000L;
        while (screen == null) {
          try {
            screen = Screen.inWindow(title, WIDTH, HEIGHT, Screen.Scaling.INTEGER);
          } catch (IllegalStateException notYet) {
            if (System.nanoTime() > deadline) {
              throw notYet;
            }
            Thread.sleep(50);
          }
        }
        screens.add(screen);
      }
      for (int i = 0; i < count; i++) {
        int index = i;
        Screen screen = screens.get(i);
        int[] picture = WindowBenchmark.randomPicture(WIDTH * HEIGHT, i);
        Thread thread =
            new Thread(
                () -> {
                  int f = 0;
                  while (!stopping) {
                    picture[f++ % picture.length] ^= 0xFFFFFF;
                    screen.show(WIDTH, HEIGHT, picture);
                    shown[index]++;
                  }
                });
        thread.start();
        threads.add(thread);
      }
      // A second of warm-up, or as long as the measurement when that is shorter.
      Thread.sleep((long) (Math.min(seconds, 1) * 1000));
      com.sun.management.OperatingSystemMXBean bean =
          (com.sun.management.OperatingSystemMXBean) ManagementFactory.getOperatingSystemMXBean();
      long[] before = shown.clone();
      long jvmBefore = bean.getProcessCpuTime();
      double serverBefore = WindowBenchmark.serverSeconds();
      long start = System.nanoTime();
      Thread.sleep((long) (seconds * 1000));
      double elapsed = (System.nanoTime() - start) / 1e9;
      long jvm = bean.getProcessCpuTime() - jvmBefore;
      double server = WindowBenchmark.serverSeconds() - serverBefore;
      long total = 0;
      StringBuilder rates = new StringBuilder();
      for (int i = 0; i < count; i++) {
        long n = shown[i] - before[i];
        total += n;
        rates.append(String.format("%s%.1f", i == 0 ? "" : ", ", n / elapsed));
      }
      System.out.printf(
          "  %d screen%s: frames per second %s; processor time per frame %.3f ms (JVM) + %.3f ms"
              + " (X server) = %.3f ms; per second of all screens %.1f ms%n",
          count,
          count == 1 ? "" : "s",
          rates,
          jvm / 1e6 / total,
          server * 1000 / total,
          jvm / 1e6 / total + server * 1000 / total,
          (jvm / 1e6 + server * 1000) / elapsed);
    } finally {
      stopping = true;
      for (Thread thread : threads) {
        thread.join(2000);
      }
      for (Screen screen : screens) {
        screen.close();
      }
      for (Frame frame : frames) {
        frame.dispose();
      }
    }
  }
}
