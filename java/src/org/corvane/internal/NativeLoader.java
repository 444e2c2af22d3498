package org.corvane.internal;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Pattern;

/**
 * Loads the native library CorvaneNative, trusting only files that no other user can write.
 *
 * <p>In this order:
 *
 * <ol>
 *   <li>When the system property {@value #PATH_PROPERTY} names a folder, the library in it, and
 *       nothing else: the folder and the file must be writable by nobody but this user (or root).
 *   <li>A library on {@code java.library.path}, found as {@code System.loadLibrary} finds it,
 *       under the same rule; one that others can write is passed over.
 *   <li>The native for the running platform, carried in the jar, in the per-user cache: {@code
 *       $XDG_CACHE_HOME/corvane/<platform>-<digest>/} (else {@code ~/.cache/corvane/...}; on
 *       Windows {@code %LOCALAPPDATA%\corvane\...}). Folders it makes there are owner-only. The file is
 *       loaded when it holds exactly the jar's bytes; otherwise a new copy is written beside it and
 *       renamed over it. The folder and every folder above it must belong to this user (or root)
 *       and be writable by nobody else (a folder with the sticky bit may be writable by others).
 *   <li>A new folder made for this process alone by {@link Files#createTempDirectory}, in {@code
 *       java.io.tmpdir}, under the same rules; on POSIX systems the copy is deleted once loaded.
 * </ol>
 *
 * <p>A symbolic link is never followed inside the folders it makes or checks. When nothing can be
 * loaded, the {@link UnsatisfiedLinkError} names every place tried and why each failed.
 *
 * <p>This class is the order; {@link NativePlatform} names the platforms, {@link NativeCache} makes
 * the copies of the jar's native, and {@link FileTrust} decides which files and folders are safe.
 */
public final class NativeLoader {
  /** The library's name, as {@link System#loadLibrary} takes it. */
  public static final String LIBRARY = "CorvaneNative";

  /** A folder to load the library from, and from nowhere else. */
  public static final String PATH_PROPERTY = "corvane.library.path";

  private static String loadedFrom;

  private NativeLoader() {}

  /**
   * The path of the library file loaded; null before it is loaded.
   *
   * @return the place, or null
   */
  public static synchronized String loadedFrom() {
    return loadedFrom;
  }

  /**
   * Loads the library, once per class loader of this class.
   *
   * @throws UnsatisfiedLinkError naming every place tried, when none could be used
   */
  public static synchronized void load() {
    if (loadedFrom != null) {
      return;
    }
    String file = NativePlatform.libraryFile();
    List<String> tried = new ArrayList<>();

    String configured = System.getProperty(PATH_PROPERTY);
    if (configured != null && !configured.isEmpty()) {
      loadedFrom = loadConfigured(configured, file);
      return;
    }

    String searched = System.getProperty("java.library.path", "");
    boolean found = false;
    for (String entry : searched.split(Pattern.quote(File.pathSeparator), -1)) {
      // As the JVM searches it: an empty entry is the current folder.
      Path candidate;
      try {
        candidate = Paths.get(entry.isEmpty() ? "." : entry).toAbsolutePath().resolve(file);
      } catch (InvalidPathException notAPath) {
        continue;
      }
      if (!Files.exists(candidate)) {
        continue;
      }
      found = true;
      try {
        loadedFrom = loadTrusted(candidate);
        return;
      } catch (Refused | IOException | UnsatisfiedLinkError e) {
        tried.add("java.library.path: " + candidate + ": " + reason(e));
      }
    }
    if (!found) {
      tried.add("java.library.path (" + searched + "): no " + file);
    }

    String platform;
    try {
      platform = NativePlatform.running();
    } catch (UnsatisfiedLinkError unsupported) {
      throw failure(unsupported.getMessage(), tried);
    }
    String resource = "/" + NativePlatform.entry(platform, file);
    byte[] bytes;
    try (InputStream in = NativeLoader.class.getResourceAsStream(resource)) {
      if (in == null) {
        tried.add("the jar: it has no " + resource.substring(1));
        throw failure("no " + LIBRARY + " for " + platform, tried);
      }
      bytes = readAll(in);
    } catch (IOException e) {
      tried.add("the jar: reading " + resource.substring(1) + " failed: " + e);
      throw failure("cannot read " + LIBRARY + " from the jar", tried);
    }
    byte[] digest = NativeCache.sha256(bytes);
    String folder = NativeCache.folder(platform, digest);

    Path cache = null;
    try {
      cache = NativeCache.base();
      Path library = NativeCache.extract(cache, folder, file, bytes, digest);
      System.load(library.toString());
      loadedFrom = library.toString();
      return;
    } catch (Refused
        | IOException
        | UnsatisfiedLinkError
        | SecurityException
        | UnsupportedOperationException e) {
      String where =
          cache == null
              ? "the per-user cache"
              : "the per-user cache " + cache.resolve("corvane").resolve(folder);
      tried.add(where + ": " + reason(e));
    }

    String tmp = System.getProperty("java.io.tmpdir");
    try {
      loadedFrom = NativeCache.loadFromNewTemporaryFolder(file, bytes);
      return;
    } catch (Refused
        | IOException
        | UnsatisfiedLinkError
        | SecurityException
        | UnsupportedOperationException e) {
      tried.add("a new private folder in java.io.tmpdir " + tmp + ": " + reason(e));
    }
    throw failure("cannot load " + LIBRARY + " for " + platform, tried);
  }

  private static String reason(Throwable e) {
    if (e instanceof Refused || e instanceof UnsatisfiedLinkError) {
      return e.getMessage();
    }
    return e.toString();
  }

  private static UnsatisfiedLinkError failure(String what, List<String> tried) {
    StringBuilder message = new StringBuilder(what).append("; tried:");
    for (int i = 0; i < tried.size(); i++) {
      message.append(' ').append(i + 1).append(". ").append(tried.get(i));
      message.append(i + 1 < tried.size() ? ';' : '.');
    }
    return new UnsatisfiedLinkError(message.toString());
  }

  /** The folder named by the system property: its library or an error, never anything else. */
  private static String loadConfigured(String folder, String file) {
    String where = PATH_PROPERTY + "=" + folder;
    Path library;
    try {
      library = Paths.get(folder).toAbsolutePath().resolve(file);
      if (!Files.exists(library, LinkOption.NOFOLLOW_LINKS)) {
        throw new Refused("there is no " + library);
      }
      return loadTrusted(library);
    } catch (Refused | IOException | InvalidPathException | UnsatisfiedLinkError e) {
      UnsatisfiedLinkError error =
          new UnsatisfiedLinkError("cannot load " + LIBRARY + " from " + where + ": " + reason(e));
      error.initCause(e);
      throw error;
    }
  }

  /**
   * Loads an installed library (one on java.library.path or in the configured folder) when
   * nobody but this user or root can write or replace it. Installed libraries may be links: what
   * is checked and loaded is the file they lead to, named by its real path, every folder of which
   * is checked.
   */
  private static String loadTrusted(Path library) throws IOException, Refused {
    Path real = library.toRealPath();
    FileTrust.Owner owner = FileTrust.Owner.currentUser();
    FileTrust.checkAncestors(real.getParent(), owner);
    FileTrust.checkFile(real, owner, false);
    System.load(real.toString());
    return real.toString();
  }

  private static byte[] readAll(InputStream in) throws IOException {
    byte[] buffer = new byte[1 << 20];
    int size = 0;
    for (int n; (n = in.read(buffer, size, buffer.length - size)) != -1; ) {
      size += n;
      if (size == buffer.length) {
        buffer = Arrays.copyOf(buffer, buffer.length * 2);
      }
    }
    return Arrays.copyOf(buffer, size);
  }

  /**
   * The jar's name for the running OS and architecture, e.g. "windows-x64".
   *
   * @return the platform's folder under natives/ in the jar
   * @throws UnsatisfiedLinkError on a platform the jar carries no native for
   */
  public static String platform() {
    return NativePlatform.running();
  }
}
