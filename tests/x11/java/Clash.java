import java.awt.Frame;
import java.awt.Insets;
import java.awt.Point;
import java.awt.Toolkit;
import org.corvane.Screen;

/**
 * A program whose main class is named like its window, as most programs are: the toolkit then
 * makes a hidden leader window titled "Clash" too, and this program makes a second frame titled
 * "Clash" that it never shows, before the screen is set up one of four ways (the first argument:
 * takeOver, inWindow, open or openBorderless). It prints where its frame's client area is
 * ("area X Y WIDTH HEIGHT", for a screen in a window), then "showing", and shows the picture of
 * X11Pictures.random(PICTURE, seed 26) until its standard input ends; then it closes the screen,
 * prints "closed" and ends.
 */
public final class Clash {
  static final String TITLE = "Clash";
  static final int WIDTH = 160;
  static final int HEIGHT = 120;

  private Clash() {}

  public static void main(String[] args) {
    try {
      run(args[0]);
    } catch (Throwable e) {
      // The frames would keep the program alive.
      System.out.println("failed: " + e);
      System.exit(1);
    }
  }

  static void run(String way) throws Exception {
    Frame neverShown = new Frame(TITLE);
    neverShown.setSize(500, 400);
    neverShown.addNotify();
    Frame shown = null;
    Screen screen;
    switch (way) {
      case "takeOver":
        shown = show();
        screen = Screen.takeOver(TITLE, WIDTH, HEIGHT);
        break;
      case "inWindow":
        shown = show();
        screen = Screen.inWindow(TITLE, WIDTH, HEIGHT, Screen.Scaling.INTEGER);
        Insets insets = shown.getInsets();
        // The toolkit learns where the window system put the frame a little after it is shown:
        // until then it may report 0,0.
        Point at = shown.getLocationOnScreen();
        for (int tries = 0; tries < 100 && !at.equals(new Point(200, 150)); tries++) {
          Thread.sleep(50);
          at = shown.getLocationOnScreen();
        }
        System.out.printf(
            "area %d %d %d %d%n",
            at.x + insets.left,
            at.y + insets.top,
            shown.getWidth() - insets.left - insets.right,
            shown.getHeight() - insets.top - insets.bottom);
        break;
      case "open":
        screen = Screen.open(TITLE, WIDTH, HEIGHT);
        break;
      case "openBorderless":
        screen = Screen.openBorderless(TITLE, WIDTH, HEIGHT);
        break;
      default:
        throw new IllegalArgumentException(way);
    }
    int[] picture = X11Pictures.random(WIDTH, HEIGHT, 26);
    Thread frames =
        new Thread(
            () -> {
              try {
                while (!Thread.currentThread().isInterrupted()) {
                  screen.show(WIDTH, HEIGHT, picture);
                }
              } catch (IllegalStateException closed) {
                // closed under it
              }
            });
    frames.start();
    System.out.println("showing");
    System.out.flush();
    while (System.in.read() >= 0) {
      // until the test is done looking
    }
    frames.interrupt();
    frames.join();
    screen.close();
    System.out.println("closed");
    if (shown != null) {
      shown.dispose();
    }
    neverShown.dispose();
    System.exit(0);
  }

  /** Shows a decorated frame titled like the program, its client area 400x300. */
  static Frame show() throws Exception {
    Frame frame = new Frame(TITLE);
    frame.addNotify();
    Insets insets = frame.getInsets();
    frame.setSize(400 + insets.left + insets.right, 300 + insets.top + insets.bottom);
    frame.setLocation(200, 150);
    frame.setVisible(true);
    Toolkit.getDefaultToolkit().sync();
    return frame;
  }
}
