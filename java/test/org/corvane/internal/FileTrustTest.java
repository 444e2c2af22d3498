package org.corvane.internal;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;

/**
 * The rules for what the loader trusts, each check on files and folders made for the case in a
 * new folder of its own in java.io.tmpdir: what passes, and the text of each refusal, which the loader's
 * error repeats. Folders of another owner are made as root only (the cases that need one are
 * skipped otherwise).
 */
class FileTrustTest {
  static final String NOBODY = "nobody";

  Path top;
  FileTrust.Owner me;

  interface Check {
    void run() throws Exception;
  }

  /** A check and its refusal: null when it must pass. */
  record Case(String name, Check check, String refusal) {}

  Path folder(String name, String permissions) throws IOException {
    Path dir = Files.createDirectory(top.resolve(name));
    Files.setPosixFilePermissions(dir, PosixFilePermissions.fromString(permissions));
    return dir;
  }

  Path file(String name, String permissions) throws IOException {
    Path file = Files.write(top.resolve(name), new byte[] {1, 2, 3});
    Files.setPosixFilePermissions(file, PosixFilePermissions.fromString(permissions));
    return file;
  }

  Path link(String name, Path target) throws IOException {
    return Files.createSymbolicLink(top.resolve(name), target);
  }

  /** A folder with the sticky bit, writable by all, as /tmp is. */
  Path sticky(String name) throws Exception {
    Path dir = folder(name, "rwxrwxrwx");
    Process chmod = new ProcessBuilder("chmod", "1777", dir.toString()).inheritIO().start();
    assertEquals(0, chmod.waitFor());
    return dir;
  }

  static boolean root() {
    return "root".equals(System.getProperty("user.name"));
  }

  static Path ownedByNobody(Path p) throws IOException {
    UserPrincipal nobody =
        p.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName(NOBODY);
    Files.setOwner(p, nobody);
    return p;
  }

  String user() {
    return System.getProperty("user.name");
  }

  @TestFactory
  Stream<DynamicTest> theChecksPassOnlyWhatNoOtherUserCanChange() {
    List<Case> cases =
        List.of(
            new Case("an owner-only folder", () -> check(folder("d", "rwx------")), null),
            new Case("a folder others may read", () -> check(folder("d", "rwxr-xr-x")), null),
            new Case(
                "a group-writable folder",
                () -> check(folder("d", "rwxrwx---")),
                "d can be written by its group (rwxrwx---)"),
            new Case(
                "a folder writable by others",
                () -> check(folder("d", "rwxr-xrwx")),
                "d can be written by others (rwxr-xrwx)"),
            new Case(
                "a world-writable folder",
                () -> check(folder("d", "rwxrwxrwx")),
                "d can be written by its group and others (rwxrwxrwx)"),
            new Case(
                "a sticky shared folder as the cache's own",
                () -> check(sticky("d")),
                "d can be written by its group and others (rwxrwxrwx)"),
            new Case(
                "a link to a folder",
                () -> check(link("d", folder("real", "rwx------"))),
                "d is a symbolic link or junction"),
            new Case(
                "a file where a folder must be",
                () -> check(file("d", "rw-------")),
                "d is not a folder"),
            new Case(
                "a sticky shared folder above",
                () -> FileTrust.checkAncestors(folderIn(sticky("shared")), me),
                null),
            new Case(
                "a world-writable folder above",
                () -> FileTrust.checkAncestors(folderIn(folder("shared", "rwxrwxrwx")), me),
                "shared can be written by its group and others (rwxrwxrwx)"),
            new Case(
                "a link above",
                () -> {
                  Path real = folder("real", "rwx------");
                  folderIn(real);
                  FileTrust.checkAncestors(link("up", real).resolve("inner"), me);
                },
                "up is a symbolic link"),
            new Case(
                "an owner-only file", () -> FileTrust.checkFile(file("f", "rwx------"), me, true), null),
            new Case(
                "a file others may read and run",
                () -> FileTrust.checkFile(file("f", "rwxr-xr-x"), me, false),
                null),
            new Case(
                "a group-writable file",
                () -> FileTrust.checkFile(file("f", "rw-rw-r--"), me, false),
                "f can be written by its group (rw-rw-r--)"),
            new Case(
                "a link to a file",
                () -> FileTrust.checkFile(link("f", file("real", "rw-------")), me, true),
                "f is a symbolic link"),
            new Case(
                "a folder where a file must be",
                () -> FileTrust.checkFile(folder("f", "rwx------"), me, true),
                "f is not a regular file"));
    return cases.stream().map(c -> DynamicTest.dynamicTest(c.name(), () -> expect(c)));
  }

  /** Root may own what is installed or above, never the cache's folders or its copy. */
  @TestFactory
  Stream<DynamicTest> rootAndOtherUsers() {
    List<Case> cases =
        List.of(
            new Case(
                "a folder of another user",
                () -> check(ownedByNobody(folder("d", "rwx------"))),
                "d belongs to " + NOBODY + ", not to " + user()),
            new Case(
                "a folder of another user above",
                () -> FileTrust.checkAncestors(folderIn(ownedByNobody(folder("up", "rwxr-xr-x"))), me),
                "up belongs to " + NOBODY + ", not to " + user()),
            new Case(
                "a file of another user",
                () -> FileTrust.checkFile(ownedByNobody(file("f", "rw-r--r--")), me, false),
                "f belongs to " + NOBODY + ", not to " + user()),
            new Case(
                "root's installed file, for another user",
                () -> FileTrust.checkFile(file("f", "rwxr-xr-x"), nobody(), false),
                null),
            new Case(
                "root's folder above, for another user",
                () -> FileTrust.checkAncestors(folderIn(folder("up", "rwxr-xr-x")), nobody()),
                null),
            new Case(
                "root's copy in another user's cache",
                () -> FileTrust.checkFile(file("f", "rwx------"), nobody(), true),
                "f belongs to root, not to " + NOBODY),
            new Case(
                "root's folder as another user's cache",
                () -> FileTrust.checkFolder(folder("d", "rwx------"), nobody()),
                "d belongs to root, not to " + NOBODY));
    return cases.stream()
        .map(
            c ->
                DynamicTest.dynamicTest(
                    c.name(),
                    () -> {
                      Assumptions.assumeTrue(root(), "handing files to another user needs root");
                      expect(c);
                    }));
  }

  void check(Path dir) throws Exception {
    FileTrust.checkFolder(dir, me);
  }

  /** A new folder inside {@code dir}, itself owner-only. */
  Path folderIn(Path dir) throws IOException {
    Path inner = Files.createDirectory(dir.resolve("inner"));
    Files.setPosixFilePermissions(inner, PosixFilePermissions.fromString("rwx------"));
    return inner;
  }

  /** The user nobody, as the owner of a file it has. */
  FileTrust.Owner nobody() throws IOException {
    return FileTrust.Owner.of(ownedByNobody(Files.createDirectory(top.resolve("nobody's"))));
  }

  /** Runs the case in a new folder of its own, deleted afterwards. */
  void expect(Case c) throws Exception {
    Assumptions.assumeTrue(FileTrust.posix(), "owners and permissions are POSIX ones");
    top = Files.createTempDirectory("corvane-trust-").toRealPath();
    me = FileTrust.Owner.currentUser();
    try {
      if (c.refusal() == null) {
        c.check().run();
        return;
      }
      Refused refused = assertThrows(Refused.class, () -> c.check().run());
      assertEquals(top + "/" + c.refusal(), refused.getMessage());
    } finally {
      try (Stream<Path> all = Files.walk(top)) {
        for (Path p : (Iterable<Path>) all.sorted(Comparator.reverseOrder())::iterator) {
          Files.delete(p);
        }
      }
    }
  }
}
