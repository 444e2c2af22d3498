import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Frame;
import java.awt.Robot;
import java.awt.Toolkit;
import java.lang.management.ManagementFactory;
import org.corvane.Screen;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The display's refresh rate and frames at the program's rate, on an Xvfb whose Present clock runs
 * at corvane.hz (Xvfb's RandR mode reports no rate, so the rate is measured from the clock).
 */
class X11RateTest {
  static final String TITLE = "Corvane Rate";
  static final double HZ = Double.parseDouble(System.getProperty("corvane.hz", "60"));
  static final int FRAMES = 300;

  static Frame frame;
  static Screen screen;
  static final int[] picture = new int[320 * 240];

  @BeforeAll
  static void setUp() throws Exception {
    frame = new Frame(TITLE);
    frame.setSize(320, 240);
    frame.setVisible(true);
    Toolkit.getDefaultToolkit().sync();
    new Robot().waitForIdle();
    Thread.sleep(300);
    screen = Screen.takeOver(TITLE, 320, 240);
  }

  @AfterAll
  static void tearDown() {
    if (screen != null) {
      screen.close();
    }
    frame.dispose();
  }

  static long processCpuNanos() {
    return ((com.sun.management.OperatingSystemMXBean)
            ManagementFactory.getOperatingSystemMXBean())
        .getProcessCpuTime();
  }

  /** Shows FRAMES frames at `rate` and returns the frames a second measured. */
  static double run(double rate) {
    screen.setFrameRate(rate);
    screen.show(320, 240, picture); // the schedule starts from a shown frame
    long cpu = processCpuNanos();
    long start = System.nanoTime();
    for (int i = 0; i < FRAMES; i++) {
      picture[i % picture.length] = i;
      screen.show(320, 240, picture);
    }
    double seconds = (System.nanoTime() - start) / 1e9;
    double cpuMsPerFrame = (processCpuNanos() - cpu) / 1e6 / FRAMES;
    double measured = FRAMES / seconds;
    System.out.printf(
        "rate %.0f at %.0f Hz: %d frames in %.3f s, %.2f frames a second, JVM %.3f ms of"
            + " processor time a frame%n",
        rate, HZ, FRAMES, seconds, measured, cpuMsPerFrame);
    return measured;
  }

  @Test
  void refreshRateIsThePresentClocks() {
    double rate = screen.refreshRate();
    System.out.printf("refresh rate %.3f Hz on a %.0f Hz clock%n", rate, HZ);
    assertEquals(HZ, rate, HZ * 0.02);
  }

  /**
   * Each rate within 2 %. Xvfb's Present clock slips a refresh when the machine is busy (its
   * timer fires late), which a rate with frames one refresh apart cannot always make up: a rate
   * gets up to three runs, and one of them must hold it. A pacing that is off (a refresh too many
   * or too few per frame) misses it in every run.
   */
  @Test
  void framesRunAtTheProgramsRate() {
    double[] rates = HZ < 100 ? new double[] {30, 20, 45} : new double[] {60, 100};
    for (double rate : rates) {
      double measured = 0;
      for (int attempt = 0; attempt < 3; attempt++) {
        measured = run(rate);
        if (Math.abs(measured - rate) <= rate * 0.02) {
          break;
        }
      }
      assertEquals(rate, measured, rate * 0.02, "frames a second at a rate of " + rate);
    }
  }

  /**
   * A rate above the refresh rate shows every refresh, as no rate does: never faster than the
   * display, and not held back to fewer refreshes. With no spare refreshes a refresh that Xvfb's
   * Present clock slips on a busy machine is not made up, so each gets up to three runs, one of
   * which must come within 10 % of the clock; a rate that held frames back by a refresh would
   * run at half of it in all three.
   */
  @Test
  void aRateAboveTheRefreshRunsAtTheRefresh() {
    for (double rate : new double[] {1000, 0}) {
      double measured = 0;
      for (int attempt = 0; attempt < 3; attempt++) {
        measured = run(rate);
        assertTrue(measured <= HZ * 1.02, "rate " + rate + ": " + measured + " beyond the refresh");
        if (measured >= HZ * 0.9) {
          break;
        }
      }
      assertTrue(measured >= HZ * 0.9, "rate " + rate + ": " + measured + " a second");
    }
  }

  @Test
  void badRatesAreRefused() {
    for (double bad : new double[] {-1, Double.NaN, Double.POSITIVE_INFINITY, -0.001}) {
      assertThrows(IllegalArgumentException.class, () -> screen.setFrameRate(bad), "" + bad);
    }
  }
}
