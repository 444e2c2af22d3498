package org.corvane.internal;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Deque;
import java.util.List;
import java.util.Locale;
import java.util.Set;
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
 */
public final class NativeLoader {
  /** The library's name, as {@link System#loadLibrary} takes it. */
  public static final String LIBRARY = "CorvaneNative";

  /** A folder to load the library from, and from nowhere else. */
  public static final String PATH_PROPERTY = "corvane.library.path";

  private static final LinkOption[] NO_FOLLOW = {LinkOption.NOFOLLOW_LINKS};
  private static final Set<PosixFilePermission> OWNER_ONLY =
      PosixFilePermissions.fromString("rwx------");

  private static String loadedFrom;

  private NativeLoader() {}

  /** The failure of one place: why it could not be used. */
  private static final class Refused extends Exception {
    private static final long serialVersionUID = 1L;

    Refused(String why) {
      super(why);
    }
  }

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
    String file = System.mapLibraryName(LIBRARY);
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
      platform = platform();
    } catch (UnsatisfiedLinkError unsupported) {
      throw failure(unsupported.getMessage(), tried);
    }
    String resource = "/natives/" + platform + "/" + file;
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
    byte[] digest = sha256(bytes);
    String folder = platform + "-" + hex(digest, 8);

    Path cache = null;
    try {
      cache = cacheBase();
      Path library = extractIntoCache(cache, folder, file, bytes, digest);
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
      loadedFrom = loadFromNewTemporaryFolder(file, bytes);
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
      if (!Files.exists(library, NO_FOLLOW)) {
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
    Owner owner = Owner.currentUser();
    checkAncestors(real.getParent(), owner);
    checkFile(real, owner, false);
    System.load(real.toString());
    return real.toString();
  }

  // --- the per-user cache -------------------------------------------------------------------

  /** $XDG_CACHE_HOME or ~/.cache; on Windows %LOCALAPPDATA% or ~\AppData\Local. */
  private static Path cacheBase() throws Refused {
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

  private static Path extractIntoCache(
      Path base, String folder, String file, byte[] bytes, byte[] digest)
      throws IOException, Refused {
    Owner owner = Owner.currentUser();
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
    checkAncestors(dir, owner);
    missing.add(Paths.get("corvane"));
    missing.add(Paths.get(folder));
    for (Path name : missing) {
      dir = dir.resolve(name.toString());
      if (!Files.exists(dir, NO_FOLLOW)) {
        makePrivateFolder(dir);
      }
      checkFolder(dir, owner);
    }
    Path library = dir.resolve(file);
    if (holds(library, owner, digest)) {
      return library;
    }
    writePrivately(dir, library, bytes);
    checkFile(library, owner, true);
    return library;
  }

  /** Whether the file is this user's own regular file, writable by nobody else, with the bytes. */
  private static boolean holds(Path library, Owner owner, byte[] digest) throws IOException {
    if (!Files.exists(library, NO_FOLLOW)) {
      return false;
    }
    try {
      checkFile(library, owner, true);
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

  // --- the fallback: a new private temporary folder -----------------------------------------

  private static String loadFromNewTemporaryFolder(String file, byte[] bytes)
      throws IOException, Refused {
    Path dir = Files.createTempDirectory("corvane-").toRealPath();
    Path library = dir.resolve(file);
    boolean loaded = false;
    try {
      // The folder was made by this process just now: its owner is this user.
      Owner owner = Owner.of(dir);
      checkAncestors(dir.getParent(), owner);
      checkFolder(dir, owner);
      writePrivately(dir, library, bytes);
      checkFile(library, owner, true);
      System.load(library.toString());
      loaded = true;
      return library.toString();
    } finally {
      // A loaded library stays mapped once its file is gone; Windows keeps it until the end.
      if (!loaded || Owner.posix()) {
        try {
          Files.deleteIfExists(library);
          Files.deleteIfExists(dir);
        } catch (IOException inUse) {
          dir.toFile().deleteOnExit();
        }
      }
    }
  }

  // --- files and folders --------------------------------------------------------------------

  private static void makePrivateFolder(Path dir) throws IOException {
    try {
      if (Owner.posix()) {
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
        Owner.posix()
            ? new FileAttribute<?>[] {PosixFilePermissions.asFileAttribute(OWNER_ONLY)}
            : new FileAttribute<?>[0];
    Path partial = Files.createTempFile(dir, LIBRARY + "-", ".part", attributes);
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

  /** A folder: a real one, not a link, this user's, writable by nobody else. */
  private static void checkFolder(Path dir, Owner owner) throws IOException, Refused {
    BasicFileAttributes attributes = owner.attributes(dir);
    // A junction on Windows is a directory and "other" at once.
    if (attributes.isSymbolicLink() || attributes.isOther()) {
      throw new Refused(dir + " is a symbolic link or junction");
    }
    if (!attributes.isDirectory()) {
      throw new Refused(dir + " is not a folder");
    }
    owner.checkPrivate(dir, attributes, false);
  }

  /** A regular file, not a link, writable by nobody else, and this user's when asked. */
  private static void checkFile(Path file, Owner owner, boolean ownOnly)
      throws IOException, Refused {
    BasicFileAttributes attributes = owner.attributes(file);
    if (attributes.isSymbolicLink()) {
      throw new Refused(file + " is a symbolic link");
    }
    if (!attributes.isRegularFile()) {
      throw new Refused(file + " is not a regular file");
    }
    owner.checkPrivate(file, attributes, !ownOnly);
  }

  /**
   * The folder and every folder above it: none may be replaceable or renamable by another user.
   * Each belongs to this user or root and is writable by nobody else, or has the sticky bit (as
   * /tmp has), under which only an entry's owner may rename it.
   */
  private static void checkAncestors(Path dir, Owner owner) throws IOException, Refused {
    for (Path d = dir; d != null; d = d.getParent()) {
      BasicFileAttributes attributes = owner.attributes(d);
      if (attributes.isSymbolicLink()) {
        throw new Refused(d + " is a symbolic link");
      }
      owner.checkPrivate(d, attributes, true);
    }
  }

  // --- whose files: POSIX owners and permissions where the file system has them -------------

  /** This user, as the file system names owners, and the rules for what this user may trust. */
  private static final class Owner {
    private final UserPrincipal user;

    private Owner(UserPrincipal user) {
      this.user = user;
    }

    static boolean posix() {
      return FileSystems.getDefault().supportedFileAttributeViews().contains("posix");
    }

    /** The user running this JVM, found by its name. */
    static Owner currentUser() throws IOException, Refused {
      if (!posix()) {
        return new Owner(null);
      }
      String name = System.getProperty("user.name");
      try {
        return new Owner(
            FileSystems.getDefault().getUserPrincipalLookupService().lookupPrincipalByName(name));
      } catch (IOException e) {
        throw new Refused("cannot find the user " + name + ": " + e);
      }
    }

    /** The owner of a file this process has just made. */
    static Owner of(Path made) throws IOException {
      if (!posix()) {
        return new Owner(null);
      }
      return new Owner(Files.getOwner(made, LinkOption.NOFOLLOW_LINKS));
    }

    BasicFileAttributes attributes(Path path) throws IOException {
      return user == null
          ? Files.readAttributes(path, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS)
          : Files.readAttributes(path, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
    }

    /**
     * Refuses a path of another owner (root is allowed when {@code rootAllowed}) or one that
     * users other than its owner can write. A folder with the sticky bit may be writable by
     * others when {@code rootAllowed}. Without POSIX attributes (Windows) there is nothing to
     * check here: the per-user folders' access lists keep other users out.
     */
    void checkPrivate(Path path, BasicFileAttributes attributes, boolean rootAllowed)
        throws IOException, Refused {
      if (user == null) {
        return;
      }
      PosixFileAttributes posix = (PosixFileAttributes) attributes;
      UserPrincipal owner = posix.owner();
      boolean root = rootAllowed && isRoot(path, owner);
      if (!owner.equals(user) && !root) {
        throw new Refused(
            path + " belongs to " + owner.getName() + ", not to " + user.getName());
      }
      Set<PosixFilePermission> permissions = posix.permissions();
      boolean group = permissions.contains(PosixFilePermission.GROUP_WRITE);
      boolean others = permissions.contains(PosixFilePermission.OTHERS_WRITE);
      if ((group || others) && !(rootAllowed && posix.isDirectory() && sticky(path))) {
        throw new Refused(
            path
                + " can be written by "
                + (group && others ? "its group and others" : group ? "its group" : "others")
                + " ("
                + PosixFilePermissions.toString(permissions)
                + ")");
      }
    }

    private static boolean isRoot(Path path, UserPrincipal owner) throws IOException {
      try {
        return ((Integer) Files.getAttribute(path, "unix:uid", LinkOption.NOFOLLOW_LINKS)) == 0;
      } catch (UnsupportedOperationException | IllegalArgumentException noUnixView) {
        return owner.getName().equals("root");
      }
    }

    private static boolean sticky(Path dir) throws IOException {
      try {
        return (((Integer) Files.getAttribute(dir, "unix:mode", LinkOption.NOFOLLOW_LINKS))
                & 01000)
            != 0;
      } catch (UnsupportedOperationException | IllegalArgumentException noUnixView) {
        return false;
      }
    }
  }

  // --- bytes --------------------------------------------------------------------------------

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

  private static MessageDigest newSha256() {
    try {
      return MessageDigest.getInstance("SHA-256");
    } catch (NoSuchAlgorithmException e) {
      throw new IllegalStateException("every Java platform has SHA-256", e);
    }
  }

  private static byte[] sha256(byte[] bytes) {
    return newSha256().digest(bytes);
  }

  private static String hex(byte[] bytes, int count) {
    StringBuilder text = new StringBuilder(2 * count);
    for (int i = 0; i < count; i++) {
      text.append(String.format("%02x", bytes[i]));
    }
    return text.toString();
  }

  /**
   * The jar's name for the running OS and architecture, e.g. "windows-x64".
   *
   * @return the platform's folder under natives/ in the jar
   * @throws UnsatisfiedLinkError on a platform the jar carries no native for
   */
  public static String platform() {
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
}
