package org.corvane.internal;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

/**
 * The jar's platform names for the values os.name and os.arch take on the JVMs that run it, and
 * the error on every other system. Each case sets the two properties in this JVM for the call
 * and puts them back.
 */
class NativePlatformTest {
  record Case(String os, String arch, String platform) {}

  static String runningOn(String os, String arch) {
    String osBefore = System.getProperty("os.name");
    String archBefore = System.getProperty("os.arch");
    System.setProperty("os.name", os);
    System.setProperty("os.arch", arch);
    try {
      return NativePlatform.running();
    } finally {
      System.setProperty("os.name", osBefore);
      System.setProperty("os.arch", archBefore);
    }
  }

  @TestFactory
  Stream<DynamicTest> eachSupportedSystemHasItsFolder() {
    return Stream.of(
            new Case("Windows 10", "x86", "windows-x86"),
            new Case("Windows XP", "i386", "windows-x86"),
            new Case("Windows 7", "i686", "windows-x86"),
            new Case("Windows 11", "amd64", "windows-x64"),
            new Case("Windows Server 2022", "x86_64", "windows-x64"),
            new Case("Linux", "amd64", "linux-x64"),
            new Case("Linux", "x86_64", "linux-x64"),
            new Case("LINUX", "AMD64", "linux-x64"),
            new Case("Linux", "aarch64", "linux-aarch64"),
            new Case("Linux", "arm64", "linux-aarch64"))
        .map(
            c ->
                DynamicTest.dynamicTest(
                    c.os() + " on " + c.arch(),
                    () -> assertEquals(c.platform(), runningOn(c.os(), c.arch()))));
  }

  @TestFactory
  Stream<DynamicTest> anyOtherSystemIsNamedInTheError() {
    List<Case> unsupported =
        List.of(
            new Case("Mac OS X", "aarch64", null),
            new Case("Mac OS X", "x86_64", null),
            new Case("Windows 11", "aarch64", null),
            new Case("Linux", "arm", null),
            new Case("Linux", "i386", null),
            new Case("FreeBSD", "amd64", null),
            new Case("", "", null));
    return unsupported.stream()
        .map(
            c ->
                DynamicTest.dynamicTest(
                    c.os() + " on " + c.arch(),
                    () -> {
                      UnsatisfiedLinkError e =
                          assertThrows(
                              UnsatisfiedLinkError.class, () -> runningOn(c.os(), c.arch()));
                      assertEquals(
                          "CorvaneNative does not support "
                              + c.os()
                              + " on "
                              + c.arch()
                              + "; supported: windows-x86, windows-x64, linux-x64 and"
                              + " linux-aarch64 (X11)",
                          e.getMessage());
                    }));
  }

  /** The entries java/CMakeLists.txt packs: natives/<platform>/<the library's file name>. */
  @Test
  void theJarEntryIsTheLibraryInThePlatformsFolder() {
    assertEquals("libCorvaneNative.so", NativePlatform.libraryFile());
    assertEquals(
        "natives/windows-x86/CorvaneNative.dll",
        NativePlatform.entry("windows-x86", "CorvaneNative.dll"));
    assertEquals(
        "natives/linux-aarch64/libCorvaneNative.so",
        NativePlatform.entry("linux-aarch64", NativePlatform.libraryFile()));
  }
}
