import org.corvane.internal.NativeLoader;
import org.corvane.internal.Natives;

/**
 * Loads the native as a program does, for {@link NativeLoaderTest}, and prints what happened:
 * "loaded PLACE" and then "answers MESSAGE" when a native of the library answered (a frame before
 * set-up throws IllegalStateException), or "failed MESSAGE" with exit code 3 when it could not be
 * loaded.
 */
public final class LoaderProbe {
  private LoaderProbe() {}

  public static void main(String[] args) {
    try {
      Natives.ensureLoaded();
    } catch (UnsatisfiedLinkError e) {
      System.out.println("failed " + e.getMessage());
      System.exit(3);
    }
    System.out.println("loaded " + NativeLoader.loadedFrom());
    try {
      long screen = Natives.newScreen();
      try {
        Natives.pixelsToScreen(screen, 1, 1, new int[1], 0, 1);
      } finally {
        Natives.closeScreen(screen);
      }
      System.out.println("no answer: a frame before set-up was accepted");
    } catch (IllegalStateException expected) {
      System.out.println("answers " + expected.getMessage());
    } catch (UnsatisfiedLinkError e) {
      System.out.println("no answer: " + e);
    }
  }
}
