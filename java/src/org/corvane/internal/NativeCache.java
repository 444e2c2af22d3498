package org.corvane.internal;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayDeque;
import java.util.Deque;
import java.util.Set;

/**
 * The jar's native copied to a place only this user can change: the per-user cache, {@code
 * <base>/corvane/<platform>-<digest>/}, where a copy is kept and reused while it holds exactly the
 * jar's bytes; else a new folder made for this process alone in {@code java.io.tmpdir}, the copy
 * deleted once loaded (on POSIX systems). Every folder and file is checked by {@link FileTrust};
 * folders made here are owner-only, and a symbolic link is never followed inside them.
 */
final class NativeCache {
  private static final LinkOption[] NO_FOLLOW = {LinkOption.NOFOLLOW_LINKS};
  private static final Set<PosixFilePermission> OWNER_ONLY =
      PosixFilePermissions.fromString("rwx------");

  private NativeCache() {}

  /** $XDG_CACHE_HOME or ~/.cache; on Windows %LOCALAPPDATA% or ~\AppData\Local. */
  static Path base() throws Refused {
    boolean windows = System.getProperty("os.name", "").startsWith("Windows");
    String variable = windows ? "LOCALAPPDATA" : "XDG_CACHE_HOME";
    String value = System.getenv(variable);
    try {
      if (value != null && !value.isEmpty() && Paths.get(value).isAbsolute()) {
        return Paths.get(value);
      }
      String home = System.getProperty("user.home");
      if (home == null || home.isEmpty() || !Paths.get(home).isAbsolute()) {
        throw new Refused("no " + variable + " and no absolute user.home");
      }
      return windows
          ? Paths.get(home, "AppData", "Local")
          : Paths.get(home, ".cache");
    } catch (InvalidPathException e) {
      throw new Refused("not a path: " + e.getMessage());
    }
  }

  /**
   * The cache's folder for a native: the platform and the first 8 bytes of its SHA-256, in hex.
   */
  static String folder(String platform, byte[] digest) {
    return platform + "-" + hex(digest, 8);
  }

  /**
   * The native in the cache under {@code base}, reused when the copy there is trusted and holds
   * the bytes of {@code digest}, else written anew.
   *
   * @return the library file, checked, not yet loaded
   */
  static Path extract(Path base, String folder, String file, byte[] bytes, byte[] digest)
      throws IOException, Refused {
    FileTrust.Owner owner = FileTrust.Owner.currentUser();
    // The folders that do not exist yet are made below the deepest one that does.
    Deque<Path> missing = new ArrayDeque<>();
    Path existing = base;
    while (!Files.exists(existing, NO_FOLLOW)) {
      missing.push(existing.getFileName());
      existing = existing.getParent();
      if (existing == null) {
        throw new Refused("no part of " + base + " exists");
      }
    }
    // Symbolic links in the part that exists are resolved once; from here on every folder is
    // named by its real path, and none of them can be replaced by another user.
    Path dir = existing.toRealPath();
    FileTrust.checkAncestors(dir, owner);
    missing.add(Paths.get("corvane"));
    missing.add(Paths.get(folder));
    for (Path name : missing) {
      dir = dir.resolve(name.toString());
      if (!Files.exists(dir, NO_FOLLOW)) {
        makePrivateFolder(dir);
      }
      FileTrust.checkFolder(dir, owner);
    }
    Path library = dir.resolve(file);
    if (holds(library, owner, digest)) {
      return library;
    }
    writePrivately(dir, library, bytes);
    FileTrust.checkFile(library, owner, true);
    return library;
  }

  /** Whether the file is this user's own regular file, writable by nobody else, with the bytes. */
  private static boolean holds(Path library, FileTrust.Owner owner, byte[] digest)
      throws IOException {
    if (!Files.exists(library, NO_FOLLOW)) {
      return false;
    }
    try {
      FileTrust.checkFile(library, owner, true);
    } catch (Refused notOurs) {
      return false; // replaced below by a copy of our own
    }
    MessageDigest sha = newSha256();
    byte[] chunk = new byte[1 << 16];
    try (InputStream in = Files.newInputStream(library, LinkOption.NOFOLLOW_LINKS)) {
      for (int n; (n = in.read(chunk)) != -1; ) {
        sha.update(chunk, 0, n);
      }
    }
    return MessageDigest.isEqual(sha.digest(), digest);
  }

  /**
   * Writes the native into a new folder of its own in {@code java.io.tmpdir} and loads it.
   *
   * @return the path of the library loaded
   */
  static String loadFromNewTemporaryFolder(String file, byte[] bytes)
      throws IOException, Refused {
    Path dir = Files.createTempDirectory("corvane-").toRealPath();
    Path library = dir.resolve(file);
    boolean loaded = false;
    try {
      // The folder was made by this process just now: its owner is this user.
      FileTrust.Owner owner = FileTrust.Owner.of(dir);
      FileTrust.checkAncestors(dir.getParent(), owner);
      FileTrust.checkFolder(dir, owner);
      writePrivately(dir, library, bytes);
      FileTrust.checkFile(library, owner, true);
      System.load(library.toString());
      loaded = true;
      return library.toString();
    } finally {
      // A loaded library stays mapped once its file is gone; Windows keeps it until the end.
      if (!loaded || FileTrust.posix()) {
        try {
          Files.deleteIfExists(library);
          Files.deleteIfExists(dir);
        } catch (IOException inUse) {
          dir.toFile().deleteOnExit();
        }
      }
    }
  }

  private static void makePrivateFolder(Path dir) throws IOException {
    try {
      if (FileTrust.posix()) {
        Files.createDirectory(dir, PosixFilePermissions.asFileAttribute(OWNER_ONLY));
        // The umask may have taken bits away; owner-only is what is wanted, no more or less.
        Files.setPosixFilePermissions(dir, OWNER_ONLY);
      } else {
        Files.createDirectory(dir);
      }
    } catch (FileAlreadyExistsException madeMeanwhile) {
      // by another process; checked like any folder that exists
    }
  }

  /** Writes the bytes to a new file in the folder and renames it over the target. */
  private static void writePrivately(Path dir, Path target, byte[] bytes) throws IOException {
    FileAttribute<?>[] attributes =
        FileTrust.posix()
            ? new FileAttribute<?>[] {PosixFilePermissions.asFileAttribute(OWNER_ONLY)}
            : new FileAttribute<?>[0];
    Path partial = Files.createTempFile(dir, NativeLoader.LIBRARY + "-", ".part", attributes);
    try {
      try (OutputStream out =
          Files.newOutputStream(
              partial, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)) {
        out.write(bytes);
      }
      // The rename replaces whatever entry had the name, a symbolic link included, never the
      // file a link points to.
      Files.move(
          partial, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
    } finally {
      Files.deleteIfExists(partial);
    }
  }

  static byte[] sha256(byte[] bytes) {
    return newSha256().digest(bytes);
  }

  private static MessageDigest newSha256() {
    try {
      return MessageDigest.getInstance("SHA-256");
    } catch (NoSuchAlgorithmException e) {
      throw new IllegalStateException("every Java platform has SHA-256", e);
    }
  }

  private static String hex(byte[] bytes, int count) {
    StringBuilder text = new StringBuilder(2 * count);
    for (int i = 0; i < count; i++) {
      text.append(String.format("%02x", bytes[i]));
    }
    return text.toString();
  }
}
