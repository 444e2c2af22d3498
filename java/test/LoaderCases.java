import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.jar.JarFile;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestInstance;

/**
 * Cases of the native loader against what another local user can prepare, for the tests of its
 * parts ({@link NativeLoaderTest}, {@link NativeCacheTest}). Each case runs {@link LoaderProbe} in
 * a JVM of its own with corvane.jar on the class path, an empty library path, its own user.home,
 * XDG_CACHE_HOME and java.io.tmpdir, and says where the native must be loaded from, or what the
 * error must name. Where a library is planted it is one whose constructor leaves a marker file;
 * the marker must never appear, and planted files must be left as they were.
 *
 * <p>Properties: corvane.jar (the jar), corvane.testClassPath (the jar and the test classes),
 * corvane.planted (the planted library), corvane.work (a folder for the cases; each test class
 * works in a folder of its own there). Run as root: handing folders to another user and mounting
 * need it; without it the cases are skipped.
 */
@TestInstance(TestInstance.Lifecycle.PER_CLASS)
abstract class LoaderCases {
  static final String LIBRARY = "libCorvaneNative.so";
  static final String NOBODY = "nobody";

  Path work;
  byte[] nativeBytes;
  byte[] plantedBytes;
  String folder;
  boolean root;
  final List<Path> mounts = new ArrayList<>();

  /** Where a case must end. */
  enum Outcome {
    CACHE,
    TEMPORARY,
    INSTALLED,
    FAILURE
  }

  /** One run of the probe: its folders and what it is started with. */
  final class Run {
    final Path dir;
    final Path home;
    final Path cache;
    final Path tmp;
    final Path marker;
    String libraryPath;
    /** java.library.path; an empty folder when null. */
    String searchPath;
    /** Where an installed library must be loaded from (Outcome.INSTALLED). */
    Path installed;
    /** The file key of a cached copy that must be replaced, not reused. */
    Object replacedKey;
    boolean asNobody;
    boolean cacheVariable = true;
    /** Planted files that must be left as they were (link targets, other users' files). */
    final List<Path> untouched = new ArrayList<>();

    Run(Path dir) throws IOException {
      this.dir = dir;
      home = Files.createDirectories(dir.resolve("home"));
      cache = Files.createDirectories(dir.resolve("cache"));
      tmp = Files.createDirectories(dir.resolve("tmp"));
      // In a folder any user can write, so that a load by a second user would show too.
      Path markers = Files.createDirectories(dir.resolve("markers"));
      Files.setPosixFilePermissions(markers, PosixFilePermissions.fromString("rwxrwxrwx"));
      marker = markers.resolve("planted-was-loaded");
    }

    Path cacheFolder() {
      return cache.resolve("corvane").resolve(folder);
    }

    Path cachedLibrary() {
      return cacheFolder().resolve(LIBRARY);
    }

    /** Puts the planted library at {@code path}, making the folders above it. */
    Path plant(Path path) throws IOException {
      Files.createDirectories(path.getParent());
      Files.write(path, plantedBytes);
      untouched.add(path);
      return path;
    }
  }

  /** What a run printed and how it ended. */
  record Result(int exitCode, String output) {
    String line(String prefix) {
      return output
          .lines()
          .filter(l -> l.startsWith(prefix + " "))
          .map(l -> l.substring(prefix.length() + 1))
          .findFirst()
          .orElse(null);
    }
  }

  interface Preparation {
    void prepare(Run run) throws Exception;
  }

  record Case(
      String name, boolean needsMount, Preparation preparation, Outcome outcome, String... named) {}

  @BeforeAll
  void setUp() throws Exception {
    work = Paths.get(System.getProperty("corvane.work")).resolve(getClass().getSimpleName());
    unmountAll(work);
    deleteTree(work);
    Files.createDirectories(work);
    try (JarFile jar = new JarFile(System.getProperty("corvane.jar"));
        InputStream in = jar.getInputStream(jar.getEntry("natives/linux-x64/" + LIBRARY))) {
      nativeBytes = in.readAllBytes();
    }
    plantedBytes = Files.readAllBytes(Paths.get(System.getProperty("corvane.planted")));
    byte[] digest = MessageDigest.getInstance("SHA-256").digest(nativeBytes);
    folder = "linux-x64-" + HexFormat.of().formatHex(digest, 0, 8);
    root = "root".equals(System.getProperty("user.name"));
  }

  @AfterAll
  void tearDown() throws Exception {
    for (Path mount : mounts) {
      command("umount", mount.toString());
    }
  }

  /** The cases as tests, each named by its case. */
  Stream<DynamicTest> tests(List<Case> cases) {
    return cases.stream().map(c -> DynamicTest.dynamicTest(c.name(), () -> check(c)));
  }

  void check(Case c) throws Exception {
    Assumptions.assumeTrue(root, "handing folders to another user needs root");
    Path dir = work.resolve(c.name().replaceAll("[^A-Za-z0-9]+", "-"));
    Run run = new Run(dir);
    chmod(dir, "rwxr-xr-x");
    for (Path p : List.of(run.home, run.cache, run.tmp)) {
      chmod(p, "rwx------");
    }
    if (c.needsMount()) {
      String why = canMount();
      Assumptions.assumeTrue(why == null, "mounting a tmpfs is not permitted here: " + why);
    }
    c.preparation().prepare(run);
    List<byte[]> before = new ArrayList<>();
    for (Path p : run.untouched) {
      before.add(Files.readAllBytes(p));
    }

    Result result = probe(run);
    String report = c.name() + ":\n" + result.output();
    assertFalse(Files.exists(run.marker), "the planted library was loaded: " + report);
    for (int i = 0; i < run.untouched.size(); i++) {
      Path p = run.untouched.get(i);
      assertArrayEquals(before.get(i), Files.readAllBytes(p), p + " was changed: " + report);
    }

    if (c.outcome() == Outcome.FAILURE) {
      assertEquals(3, result.exitCode(), report);
      String message = result.line("failed");
      for (String part : c.named()) {
        assertTrue(message.contains(part), "the error does not name " + part + ": " + report);
      }
      if (run.libraryPath != null) {
        assertFalse(
            Files.exists(run.cache.resolve("corvane")),
            "a failed corvane.library.path must not fall back to the jar: " + report);
      }
      return;
    }
    assertEquals(0, result.exitCode(), report);
    String answer = result.line("answers");
    assertTrue(answer != null && answer.contains("initScreen"), report);
    Path from = Paths.get(result.line("loaded"));
    switch (c.outcome()) {
      case CACHE -> {
        assertEquals(run.cachedLibrary(), from, report);
        assertPrivate(run.cacheFolder());
        assertPrivate(run.cache.resolve("corvane"));
        assertPrivate(run.cachedLibrary());
        assertEquals("rwx------", permissions(run.cachedLibrary()), report);
        assertArrayEquals(nativeBytes, Files.readAllBytes(run.cachedLibrary()), report);
        if (c.name().startsWith("an empty cache")) {
          // The folders the loader made are the owner's alone.
          assertEquals("rwx------", permissions(run.cacheFolder()), report);
          assertEquals("rwx------", permissions(run.cache.resolve("corvane")), report);
          // Loaded again from the copy that is there: not written anew.
          Object key = attributes(run.cachedLibrary()).fileKey();
          Result again = probe(run);
          assertEquals(run.cachedLibrary().toString(), again.line("loaded"), again.output());
          assertEquals(key, attributes(run.cachedLibrary()).fileKey(), "rewritten");
        }
        if (run.replacedKey != null) {
          assertNotEquals(run.replacedKey, attributes(run.cachedLibrary()).fileKey(), report);
        }
      }
      case TEMPORARY -> {
        assertEquals(run.tmp.toRealPath(), from.getParent().getParent(), report);
        assertTrue(from.getParent().getFileName().toString().startsWith("corvane-"), report);
        assertEquals(LIBRARY, from.getFileName().toString(), report);
        // Deleted once loaded: nothing is left behind.
        assertFalse(Files.exists(from.getParent(), LinkOption.NOFOLLOW_LINKS), report);
      }
      case INSTALLED -> {
        assertEquals(run.installed, from, report);
        assertFalse(Files.exists(run.cache.resolve("corvane")), report);
      }
      default -> throw new AssertionError(c.outcome());
    }
  }

  Result probe(Run run) throws Exception {
    String java = Paths.get(System.getProperty("java.home"), "bin", "java").toString();
    Path noLibraries = Files.createDirectories(run.dir.resolve("no-libraries"));
    List<String> command = new ArrayList<>();
    if (run.asNobody) {
      command.addAll(
          List.of("setpriv", "--reuid=" + NOBODY, "--regid=nogroup", "--clear-groups"));
    }
    command.addAll(
        List.of(
            java,
            "-XX:-UsePerfData",
            "-Djava.awt.headless=true",
            "-Duser.home=" + run.home,
            "-Djava.io.tmpdir=" + run.tmp,
            "-Djava.library.path="
                + (run.searchPath != null ? run.searchPath : noLibraries.toString())));
    if (run.libraryPath != null) {
      command.add("-Dcorvane.library.path=" + run.libraryPath);
    }
    command.addAll(List.of("-cp", System.getProperty("corvane.testClassPath"), "LoaderProbe"));
    ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
    Map<String, String> env = builder.environment();
    env.remove("DISPLAY");
    env.put("CORVANE_PLANTED_MARKER", run.marker.toString());
    if (run.cacheVariable) {
      env.put("XDG_CACHE_HOME", run.cache.toString());
    } else {
      env.remove("XDG_CACHE_HOME");
    }
    Process process = builder.start();
    String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(process.waitFor(60, TimeUnit.SECONDS), "the probe did not end");
    return new Result(process.exitValue(), output);
  }

  // --- files ----------------------------------------------------------------------------------

  static PosixFileAttributes attributes(Path p) throws IOException {
    return Files.readAttributes(p, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
  }

  /** This user's, not a link, writable by nobody else. */
  static void assertPrivate(Path p) throws IOException {
    PosixFileAttributes a = attributes(p);
    assertFalse(a.isSymbolicLink(), p + " is a link");
    assertEquals(System.getProperty("user.name"), a.owner().getName(), p.toString());
    String permissions = PosixFilePermissions.toString(a.permissions());
    assertEquals('-', permissions.charAt(4), p + " " + permissions);
    assertEquals('-', permissions.charAt(7), p + " " + permissions);
  }

  static String permissions(Path p) throws IOException {
    return PosixFilePermissions.toString(attributes(p).permissions());
  }

  static void chmod(Path p, String permissions) throws IOException {
    // The sticky bit has no PosixFilePermission: "t" in the last place sets it through chmod.
    if (permissions.endsWith("t")) {
      command("chmod", "1777", p.toString());
      return;
    }
    Files.setPosixFilePermissions(p, PosixFilePermissions.fromString(permissions));
  }

  static void chmodTree(Path top, String permissions) throws IOException {
    try (Stream<Path> all = Files.walk(top)) {
      for (Path p : (Iterable<Path>) all::iterator) {
        chmod(p, permissions);
      }
    }
  }

  static void chown(Path p, String user) throws IOException {
    UserPrincipal principal =
        p.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName(user);
    Files.setOwner(p, principal);
  }

  static void chownTree(Path top, String user) throws IOException {
    try (Stream<Path> all = Files.walk(top)) {
      for (Path p : (Iterable<Path>) all::iterator) {
        chown(p, user);
      }
    }
  }

  static void deleteTree(Path top) throws IOException {
    if (!Files.exists(top, LinkOption.NOFOLLOW_LINKS)) {
      return;
    }
    try (Stream<Path> all = Files.walk(top)) {
      for (Path p : (Iterable<Path>) all.sorted(Comparator.reverseOrder())::iterator) {
        Files.delete(p);
      }
    }
  }

  // --- mounts ---------------------------------------------------------------------------------

  String mountRefusal;
  boolean mountTried;

  /** Null when a tmpfs can be mounted here, else why not. */
  String canMount() throws Exception {
    if (!mountTried) {
      mountTried = true;
      Path trial = Files.createDirectories(work.resolve("mount-trial"));
      String out = command("mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", trial.toString());
      if (out == null) {
        command("umount", trial.toString());
      } else {
        mountRefusal = out;
      }
    }
    return mountRefusal;
  }

  void mount(Path dir, String option) throws Exception {
    String options = option + ",size=16m,mode=700";
    String out = command("mount", "-t", "tmpfs", "-o", options, "tmpfs", dir.toString());
    assertEquals(null, out, "mount " + dir);
    mounts.add(dir);
  }

  /** Mounts left by an earlier run under the folder, innermost first. */
  static void unmountAll(Path top) throws Exception {
    List<String> inside = new ArrayList<>();
    for (String line : Files.readAllLines(Paths.get("/proc/self/mounts"))) {
      String[] fields = line.split(" ");
      if (fields.length > 1 && fields[1].startsWith(top + "/")) {
        inside.add(fields[1]);
      }
    }
    inside.sort(Comparator.reverseOrder());
    for (String point : inside) {
      command("umount", point);
    }
  }

  /** Runs a command; null when it succeeded, else its output. */
  static String command(String... command) throws IOException {
    try {
      Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
      String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
      if (!p.waitFor(30, TimeUnit.SECONDS)) {
        p.destroyForcibly();
        return String.join(" ", command) + " did not end";
      }
      return p.exitValue() == 0 ? null : out.isEmpty() ? "exit code " + p.exitValue() : out.trim();
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      return "interrupted";
    }
  }
}
