import java.awt.Color;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Graphics;
import java.awt.Rectangle;
import java.awt.Toolkit;
import java.awt.image.BufferStrategy;
import java.awt.image.BufferedImage;
import java.awt.image.DataBufferInt;
import org.corvane.Screen;

/**
 * A 640x480 picture full screen on a real X server whose screen is one monitor, at 60 frames a
 * second: through {@code Screen.takeOver} of an undecorated frame covering the screen (the
 * picture scaled by the largest whole multiple that fits, centred), and AWT's own way on the
 * same frame, a {@code BufferStrategy} whose back buffer gets a {@code drawImage} of an {@code
 * int[]}-backed {@code BufferedImage} scaled to the same rectangle, black around it. Prints frames
 * per second and processor time per frame of this JVM and of the X server (its pid in
 * CORVANE_XSERVER_PID), net of drawing the picture (drawn once; each frame changes one pixel), in
 * rounds of the two in turn, and {@code ratio show/awt WxH = X.XX} of the median rounds.
 *
 * <p>Usage: {@code java FullScreenBenchmark [seconds]} (per round, 2 by default).
 */
public final class FullScreenBenchmark {
  private static final String TITLE = "Corvane Full Screen Benchmark";
  private static final int WIDTH = 640;
  private static final int HEIGHT = 480;
  private static final int ROUNDS = 3;

  private FullScreenBenchmark() {}

  public static void main(String[] args) throws Exception {
    double seconds = args.length > 0 ? Double.parseDouble(args[0]) : 2;
    Rectangle bounds =
        java.awt.GraphicsEnvironment.getLocalGraphicsEnvironment()
            .getDefaultScreenDevice()
            .getDefaultConfiguration()
            .getBounds();
    int w = bounds.width;
    int h = bounds.height;
    int scale = Math.max(1, Math.min(w / WIDTH, h / HEIGHT));
    Rectangle fit =
        new Rectangle(
            (w - WIDTH * scale) / 2, (h - HEIGHT * scale) / 2, WIDTH * scale, HEIGHT * scale);
    int[] picture = WindowBenchmark.randomPicture(WIDTH * HEIGHT, 1);
    Frame[] made = new Frame[1];
    EventQueue.invokeAndWait(
        () -> {
          Frame frame = new Frame(TITLE);
          frame.setUndecorated(true);
          frame.setBackground(Color.BLACK);
          frame.setIgnoreRepaint(true);
          frame.setBounds(bounds);
          frame.setVisible(true);
          made[0] = frame;
        });
    Frame frame = made[0];
    Toolkit.getDefaultToolkit().sync();
    Thread.sleep(500);
    System.out.printf(
        "full screen %dx%d: the %dx%d picture at %d times, %dx%d at %d,%d%n",
        w, h, WIDTH, HEIGHT, scale, fit.width, fit.height, fit.x, fit.y);
    BufferedImage image = new BufferedImage(WIDTH, HEIGHT, BufferedImage.TYPE_INT_RGB);
    int[] data = ((DataBufferInt) image.getRaster().getDataBuffer()).getData();
    System.arraycopy(picture, 0, data, 0, picture.length);
    WindowBenchmark.Figures[] shows = new WindowBenchmark.Figures[ROUNDS];
    WindowBenchmark.Figures[] awts = new WindowBenchmark.Figures[ROUNDS];
    for (int round = 0; round < ROUNDS; round++) {
      Screen screen = null;
      long deadline = System.nanoTime() + 10_000_000_000L;
      while (screen == null) {
        try {
          screen = Screen.takeOver(TITLE, WIDTH, HEIGHT);
        } catch (IllegalStateException notYet) {
          if (System.nanoTime() > deadline) {
            throw notYet;
          }
          Thread.sleep(50);
        }
      }
      try (Screen shown = screen) {
        shows[round] =
            WindowBenchmark.measure(seconds, false, f -> {
              picture[f % picture.length] ^= 1;
              shown.show(WIDTH, HEIGHT, picture);
            });
      }
      frame.createBufferStrategy(2);
      BufferStrategy strategy = frame.getBufferStrategy();
      awts[round] =
          WindowBenchmark.measure(seconds, true, f -> {
            data[f % data.length] ^= 1;
            do {
              do {
                Graphics g = strategy.getDrawGraphics();
                g.setColor(Color.BLACK);
                g.fillRect(0, 0, w, fit.y);
                g.fillRect(0, fit.y + fit.height, w, h - fit.y - fit.height);
                g.fillRect(0, fit.y, fit.x, fit.height);
                g.fillRect(fit.x + fit.width, fit.y, w - fit.x - fit.width, fit.height);
                g.drawImage(image, fit.x, fit.y, fit.width, fit.height, null);
                g.dispose();
              } while (strategy.contentsRestored());
              strategy.show();
            } while (strategy.contentsLost());
            Toolkit.getDefaultToolkit().sync();
          });
      strategy.dispose();
      WindowBenchmark.print("round " + (round + 1) + ": show", shows[round]);
      WindowBenchmark.print("round " + (round + 1) + ": awt paced", awts[round]);
    }
    WindowBenchmark.Figures show = WindowBenchmark.median(shows);
    WindowBenchmark.Figures awt = WindowBenchmark.median(awts);
    WindowBenchmark.print("show", show);
    WindowBenchmark.print("awt paced (sleeps to 60 per second)", awt);
    System.out.printf("ratio show/awt %dx%d = %.2f%n", w, h, show.totalMs() / awt.totalMs());
    frame.dispose();
    System.exit(0);
  }
}
