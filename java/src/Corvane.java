/**
 * Full-screen output through the native library CorvaneNative.
 *
 * <p>{@link #initScreen} takes over a top-level window by its exact title and switches the
 * display into full-screen mode; {@link #pixelsToScreen} then shows one frame of ARGB pixels per
 * call, centred on the screen; {@link #releaseScreen} gives the window and the display back,
 * after which {@link #initScreen} may be called again.
 *
 * <p>The methods may be called from any thread. Calls are serialised: while one call runs, a
 * call from another thread waits until it has returned. A call made from inside another on the
 * same thread (a window procedure run during set-up) throws {@link IllegalStateException}.
 *
 * <p>This class is for programs written against it, on the class path: it is in {@code
 * corvane-compat.jar}, which goes beside {@code corvane.jar}. Programs in named packages and
 * modules use {@code org.corvane.Screen}.
 */
public final class Corvane {
  static {
    // The library is loaded by the jar's own natives class (org.corvane.internal.Natives, which
    // finds the native for the platform): once loaded for this class loader, it serves this
    // class's natives too. By name, so that this class compiles and loads on its own.
    try {
      Class.forName("org.corvane.internal.Natives", true, Corvane.class.getClassLoader());
    } catch (ClassNotFoundException e) {
      UnsatisfiedLinkError error =
          new UnsatisfiedLinkError("Corvane needs corvane.jar beside it on the class path");
      error.initCause(e);
      throw error;
    }
  }

  private Corvane() {}

  /**
   * Takes over the top-level window titled {@code title} and enters full-screen mode at the
   * smallest display mode that holds {@code width} x {@code height}.
   *
   * @param width the widest frame the program will show, in pixels
   * @param height the tallest frame the program will show, in pixels
   * @param title the exact title of the window to take over
   * @throws NullPointerException if {@code title} is null
   * @throws IllegalStateException if no window bears the title, or the screen is already set up
   *     (and not released since)
   */
  public static native void initScreen(int width, int height, String title);

  /**
   * Leaves full screen: gives back the display (its mode, where it was changed) and the window
   * as it was before {@link #initScreen} took it over (title, frame, background, painting,
   * geometry, the mouse cursor over it), and releases everything the library made for the
   * screen. The library is then as it was when it was loaded: {@link #initScreen} may be called
   * again, with any title and size. Does nothing when the screen is not set up.
   *
   * <p>A failure to restore something does not end the process: everything else is still given
   * back and released, and the exception then names what could not be restored.
   *
   * @throws IllegalStateException if something could not be restored (the screen is released
   *     all the same), or if called from inside another call of the library on the same thread
   */
  public static native void releaseScreen();

  /**
   * Shows one frame: {@code height} rows of {@code width} ARGB pixels, row r starting at {@code
   * pixels[offset + r * scansize]}, centred on the screen. {@code x} and {@code y} are not used.
   *
   * @param x not used
   * @param y not used
   * @param width pixels per row
   * @param height rows
   * @param pixels the frame's ARGB pixels
   * @param offset the index in {@code pixels} of the frame's top-left pixel
   * @param scansize the distance in elements from the start of one row to the start of the next
   * @throws IllegalStateException if the screen is not set up
   * @throws NullPointerException if {@code pixels} is null
   * @throws IllegalArgumentException if the frame is larger than the display mode
   * @throws ArrayIndexOutOfBoundsException if a row lies outside {@code pixels}
   */
  public static native void pixelsToScreen(
      int x, int y, int width, int height, int[] pixels, int offset, int scansize);

  /**
   * Shows the frames in the client area of the top-level window titled {@code title}, without
   * taking it over: its title, frame, cursor, painting and place stay as they are, and the
   * display mode does not change. The picture is {@code width} x {@code height} pixels and fills
   * the client area by {@code scaling}, following the window as it is resized, moved, minimised
   * and restored; frames are paced by the display where the platform can.
   *
   * @param width the picture's width, 1 to 16384 pixels
   * @param height the picture's height, 1 to 16384 pixels
   * @param title the exact title of the window, compared as by {@link #initScreen}
   * @param scaling 0: aspect (the largest size of the picture's aspect ratio that fits, centred,
   *     black around); 1: integer (the largest whole multiple that fits, centred, black around;
   *     the picture's centre at scale 1 when the client area is smaller); 2: stretch (the whole
   *     client area). Nearest-neighbour sampling.
   * @throws NullPointerException if {@code title} is null
   * @throws IllegalArgumentException if {@code scaling} is not 0, 1 or 2, or a side is out of
   *     range
   * @throws IllegalStateException if no window bears the title, the screen is already set up,
   *     or the display cannot show a picture in the window (nothing is then left set up)
   */
  public static native void initWindow(int width, int height, String title, int scaling);

  /**
   * The refresh rate, in Hz, of the display the screen shows on, or 0 when it cannot be known.
   * It follows changes: after a mode or monitor change the next call returns the new rate.
   *
   * @return the refresh rate in Hz, or 0
   * @throws IllegalStateException if the screen is not set up
   */
  public static native double refreshRate();

  /**
   * Shows at most {@code framesPerSecond} frames a second: each {@link #pixelsToScreen} then
   * waits, without spinning, until its frame's turn, each frame shown at a refresh and spaced as
   * evenly as the refreshes allow. 0, the default of every new screen, shows every frame at the
   * next refresh; a rate above the refresh rate shows every refresh.
   *
   * @param framesPerSecond the most frames a second, or 0 for every refresh
   * @throws IllegalArgumentException if the rate is negative, below 1/60 (a frame a minute), NaN or
   *     infinite
   * @throws IllegalStateException if the screen is not set up
   */
  public static native void setFrameRate(double framesPerSecond);

  /**
   * How many frames may be on their way to the screen when {@link #pixelsToScreen} returns: 1, the
   * default of every new screen, returns once the frame is on the screen; 2 may return while it
   * waits behind the frame being shown.
   *
   * @param frames 1 or 2
   * @throws IllegalArgumentException if {@code frames} is neither 1 nor 2
   * @throws IllegalStateException if the screen is not set up
   */
  public static native void setFrameLatency(int frames);

  /**
   * When the newest frame reached the screen, on {@link System#nanoTime()}'s clock, or -1 when
   * it cannot be known.
   *
   * @return the refresh's instant in nanoseconds, or -1
   * @throws IllegalStateException if the screen is not set up
   */
  public static native long lastShownNanos();

  /**
   * How many frames since the screen was set up were shown one refresh or more after the refresh
   * they were due at.
   *
   * @return the late frames so far
   * @throws IllegalStateException if the screen is not set up
   */
  public static native long lateFrames();

  /** Makes sure the native library is loaded (the class's initialiser does it). */
  static void ensureLoaded() {}
}
