package org.corvane.internal;

import java.util.Locale;

/**
 * The platforms the jar carries a native for, by the names of its folders under {@code natives/}:
 * the running OS and architecture as {@code os.name} and {@code os.arch} give them, mapped to
 * "windows-x86", "windows-x64", "linux-x64" or "linux-aarch64".
 */
final class NativePlatform {
  private NativePlatform() {}

  /**
   * The jar's name for the running OS and architecture, e.g. "windows-x64".
   *
   * @return the platform's folder under natives/ in the jar
   * @throws UnsatisfiedLinkError on a platform the jar carries no native for
   */
  static String running() {
    String os = System.getProperty("os.name", "").toLowerCase(Locale.ROOT);
    String arch = System.getProperty("os.arch", "").toLowerCase(Locale.ROOT);
    String name = null;
    if (os.startsWith("windows")) {
      if (arch.equals("x86") || arch.equals("i386") || arch.equals("i686")) {
        name = "windows-x86";
      } else if (arch.equals("amd64") || arch.equals("x86_64")) {
        name = "windows-x64";
      }
    } else if (os.startsWith("linux")) {
      if (arch.equals("amd64") || arch.equals("x86_64")) {
        name = "linux-x64";
      } else if (arch.equals("aarch64") || arch.equals("arm64")) {
        name = "linux-aarch64";
      }
    }
    if (name == null) {
      throw new UnsatisfiedLinkError(
          "CorvaneNative does not support "
              + System.getProperty("os.name")
              + " on "
              + System.getProperty("os.arch")
              + "; supported: windows-x86, windows-x64, linux-x64 and linux-aarch64 (X11)");
    }
    return name;
  }

  /**
   * The library's file name on this system, as {@link System#loadLibrary} seeks it.
   *
   * @return e.g. "libCorvaneNative.so" or "CorvaneNative.dll"
   */
  static String libraryFile() {
    return System.mapLibraryName(NativeLoader.LIBRARY);
  }

  /**
   * The jar's entry for a platform's native, e.g. "natives/linux-x64/libCorvaneNative.so".
   *
   * @param platform a name {@link #running} gives
   * @param file the library's file name
   * @return the entry's name, without a leading slash
   */
  static String entry(String platform, String file) {
    return "natives/" + platform + "/" + file;
  }
}
