import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import org.corvane.Screen;
import org.corvane.internal.NativeLoader;
import org.junit.jupiter.api.Test;

/**
 * Run with corvane.jar and corvane-compat.jar on the class path and no library path: the native
 * comes out of the jar, into the per-user cache (corvane.expectFrom names the folder it must be
 * loaded from). Checks only what holds for the product native on any Linux machine, with or
 * without a display.
 */
class CorvaneJarTest {
  @Test
  void theNativeIsExtractedFromTheJarAndAnswers() {
    // Both classes' natives answer: a frame before set-up through Corvane, and a window no
    // desktop has through Screen.
    IllegalStateException early =
        assertThrows(
            IllegalStateException.class,
            () -> Corvane.pixelsToScreen(0, 0, 1, 1, new int[1], 0, 1));
    assertTrue(early.getMessage().contains("initScreen"), early.getMessage());
    IllegalStateException e =
        assertThrows(
            IllegalStateException.class,
            () -> Screen.takeOver("No Window Bears This Title", 640, 480));
    assertTrue(e.getMessage().contains("\"No Window Bears This Title\""), e.getMessage());
    String from = NativeLoader.loadedFrom();
    assertTrue(from.endsWith(File.separator + "libCorvaneNative.so"), from);
    String expected = System.getProperty("corvane.expectFrom");
    assertTrue(from.startsWith(expected + File.separator), from + " is not in " + expected);
  }

  /** The platform the JVM runs on is given as corvane.platform, linux-x64 if not. */
  @Test
  void platformNamesTheRunningSystem() {
    assertEquals(System.getProperty("corvane.platform", "linux-x64"), NativeLoader.platform());
  }
}
