package app;

import java.awt.Color;
import java.awt.Dimension;
import java.awt.Robot;
import java.awt.Toolkit;
import java.lang.module.ModuleDescriptor;
import org.corvane.Screen;

/**
 * Shows frames through org.corvane from a module of its own, then reads the screen back: the
 * left half of the frame in one colour, the right half in another, black around it. Prints what
 * it found and exits with 0 when the module and the picture are as they must be, 1 otherwise.
 */
public final class Main {
  private static final int WIDTH = 320;
  private static final int HEIGHT = 240;
  private static final int LEFT = 0xFF2080C0;
  private static final int RIGHT = 0xFFE0A020;

  private Main() {}

  public static void main(String[] args) throws Exception {
    int failures = 0;
    Module library = Screen.class.getModule();
    ModuleDescriptor descriptor = library.getDescriptor();
    System.out.println(
        "app: Screen is in module "
            + library.getName()
            + (descriptor != null && descriptor.isAutomatic() ? " (automatic)" : ""));
    if (!"org.corvane".equals(library.getName()) || descriptor.isAutomatic()) {
      System.out.println("FAILED: org.corvane is not an explicit module");
      failures++;
    }
    if (library.isExported("org.corvane.internal")) {
      System.out.println("FAILED: org.corvane exports org.corvane.internal");
      failures++;
    }

    int[] pixels = new int[WIDTH * HEIGHT];
    for (int y = 0; y < HEIGHT; y++) {
      for (int x = 0; x < WIDTH; x++) {
        pixels[y * WIDTH + x] = x < WIDTH / 2 ? LEFT : RIGHT;
      }
    }
    Dimension size = Toolkit.getDefaultToolkit().getScreenSize();
    int cx = size.width / 2;
    int cy = size.height / 2;
    Robot robot = new Robot();
    try (Screen screen = Screen.open("Corvane Module App", WIDTH, HEIGHT)) {
      for (int frame = 0; frame < 30; frame++) {
        screen.show(WIDTH, HEIGHT, pixels);
      }
      // The frame is centred and scaled up by a whole factor: its halves lie either side of the
      // screen's centre, and the screen's corner is outside it.
      failures += expect(robot.getPixelColor(cx - 40, cy), LEFT, "left of the centre");
      failures += expect(robot.getPixelColor(cx + 40, cy), RIGHT, "right of the centre");
      failures += expect(robot.getPixelColor(0, 0), 0xFF000000, "the top-left corner");
    }
    System.out.println("app: " + (failures == 0 ? "passed" : failures + " failed"));
    System.exit(failures == 0 ? 0 : 1);
  }

  private static int expect(Color found, int argb, String where) {
    int rgb = found.getRGB();
    System.out.printf("app: %s is %06x, expected %06x%n", where, rgb & 0xFFFFFF, argb & 0xFFFFFF);
    return rgb == argb ? 0 : 1;
  }
}
