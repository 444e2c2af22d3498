package org.corvane.internal;

/**
 * The native entry points of CorvaneNative for {@link org.corvane.Screen}: the same as those of
 * the class {@code Corvane}, bound to the library's exports for this class. The package is not
 * exported from the module; programs use {@code org.corvane}.
 */
public final class Natives {
  static {
    NativeLoader.load();
  }

  private Natives() {}

  /**
   * Takes over the top-level window titled {@code title} and enters full-screen mode.
   *
   * @param width the widest frame the program will show, in pixels
   * @param height the tallest frame the program will show, in pixels
   * @param title the exact title of the window to take over
   * @return false, having changed nothing, when no top-level window bears the title; true once the
   *     screen is set up
   */
  public static native boolean initScreen(int width, int height, String title);

  /**
   * Leaves full screen and gives the display and the window back.
   *
   * @return null when everything was given back (or nothing was set up), else what could not be
   *     restored, the screen being released all the same
   * @throws IllegalStateException if called from inside another call of the library on the same
   *     thread (nothing is released)
   */
  public static native String releaseScreen();

  /**
   * Shows one frame, centred on the screen.
   *
   * @param x not used
   * @param y not used
   * @param width pixels per row
   * @param height rows
   * @param pixels the frame's ARGB pixels
   * @param offset the index in {@code pixels} of the frame's top-left pixel
   * @param scansize the distance in elements from the start of one row to the start of the next
   */
  public static native void pixelsToScreen(
      int x, int y, int width, int height, int[] pixels, int offset, int scansize);

  /**
   * Shows the frames in the client area of the window titled {@code title}, without taking it
   * over.
   *
   * @param width the picture's width in pixels
   * @param height the picture's height in pixels
   * @param title the exact title of the window
   * @param scaling 0: aspect; 1: integer; 2: stretch
   * @return false, having changed nothing, when no top-level window bears the title; true once the
   *     screen is set up
   */
  public static native boolean initWindow(int width, int height, String title, int scaling);

  /**
   * The refresh rate of the display the screen shows on.
   *
   * @return the refresh rate in Hz, or 0 when it cannot be known
   */
  public static native double refreshRate();

  /**
   * Shows at most {@code framesPerSecond} frames a second; 0 for every refresh.
   *
   * @param framesPerSecond the most frames a second, or 0
   */
  public static native void setFrameRate(double framesPerSecond);

  /**
   * How many frames may be on their way to the screen when {@link #pixelsToScreen} returns.
   *
   * @param frames 1 or 2
   */
  public static native void setFrameLatency(int frames);

  /**
   * When the newest frame reached the screen, on {@link System#nanoTime()}'s clock.
   *
   * @return the instant in nanoseconds, or -1 when it cannot be known
   */
  public static native long lastShownNanos();

  /**
   * How many frames were shown one refresh or more after the refresh they were due at.
   *
   * @return the late frames since the screen was set up
   */
  public static native long lateFrames();

  /** Makes sure the native library is loaded (the class's initialiser does it). */
  public static void ensureLoaded() {}
}
