import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.image.BufferedImage;
import java.io.File;
import java.util.Random;
import javax.imageio.ImageIO;

/** Pictures shown in an area of the screen, read back and checked against where they should be. */
final class X11Pictures {
  private X11Pictures() {}

  /** A picture of random colours, no two neighbours alike. */
  static int[] random(int width, int height, long seed) {
    Random random = new Random(seed);
    int[] pixels = new int[width * height];
    for (int i = 0; i < pixels.length; i++) {
      pixels[i] = random.nextInt() | 0xFF000000;
      if (i > 0 && pixels[i] == pixels[i - 1]) {
        pixels[i] ^= 0x808080;
      }
    }
    return pixels;
  }

  /**
   * The pixels of {@code area} on the screen as 0xRRGGBB: from the root window through {@code
   * robot}, or, with {@code window} given (under XWayland, whose root cannot be read), from that
   * window through ImageMagick's import, the window being the area.
   */
  static int[] read(Robot robot, Rectangle area, String window) throws Exception {
    BufferedImage image;
    if (window != null) {
      File file = File.createTempFile("corvane-shot", ".png");
      try {
        X11Commands.run("import", "-window", window, file.getPath());
        image = ImageIO.read(file);
      } finally {
        file.delete();
      }
    } else {
      image = robot.createScreenCapture(area);
    }
    int[] rgb = image.getRGB(0, 0, area.width, area.height, null, 0, area.width);
    for (int i = 0; i < rgb.length; i++) {
      rgb[i] &= 0xFFFFFF;
    }
    return rgb;
  }

  /**
   * Checks {@code shot}, an area of {@code areaWidth} pixels across, against a picture of {@code
   * width} x {@code height} scaled to {@code fit} (in the area's coordinates; the area clips it),
   * black around it. A pixel that lies wholly inside one pixel's block of the scaled picture must
   * have that pixel's colour; one on the edge between blocks the colour of one of the blocks it
   * touches, whatever the rounding. Returns null when all is right, else what is wrong.
   */
  static String mismatch(
      int[] shot, int areaWidth, int[] picture, int width, int height, Rectangle fit) {
    int areaHeight = shot.length / areaWidth;
    int wrong = 0;
    int inside = 0;
    String first = null;
    for (int y = 0; y < areaHeight; y++) {
      for (int x = 0; x < areaWidth; x++) {
        int seen = shot[y * areaWidth + x];
        boolean ok;
        if (!fit.contains(x, y)) {
          ok = seen == 0;
        } else {
          // The picture's columns and rows this screen pixel overlaps.
          long dx = x - fit.x;
          long dy = y - fit.y;
          int c0 = (int) (dx * width / fit.width);
          int c1 = (int) (((dx + 1) * width - 1) / fit.width);
          int r0 = (int) (dy * height / fit.height);
          int r1 = (int) (((dy + 1) * height - 1) / fit.height);
          if (c0 == c1 && r0 == r1) {
            inside++;
          }
          ok = false;
          for (int r = r0; r <= r1 && !ok; r++) {
            for (int c = c0; c <= c1 && !ok; c++) {
              ok = seen == (picture[r * width + c] & 0xFFFFFF);
            }
          }
        }
        if (!ok && wrong++ == 0) {
          first = String.format("(%d, %d): 0x%06X", x, y, seen);
        }
      }
    }
    if (wrong > 0) {
      return wrong + " pixels wrong in " + fit + ", the first at " + first;
    }
    // Most of the picture is checked exactly, not only its edges.
    Rectangle shown = fit.intersection(new Rectangle(0, 0, areaWidth, areaHeight));
    if (inside < shown.width * shown.height / 4) {
      return "only " + inside + " pixels lie wholly inside a block";
    }
    return null;
  }
}
