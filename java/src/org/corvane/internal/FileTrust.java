package org.corvane.internal;

import java.io.IOException;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.util.Set;

/**
 * What the loader may trust: files and folders that no other user can write, replace or rename.
 * Each check reads the path itself, never what a symbolic link points to, and refuses with a
 * {@link Refused} that names the path and what is wrong with it.
 */
final class FileTrust {
  private FileTrust() {}

  /** Whether the file system has POSIX owners and permissions (not on Windows). */
  static boolean posix() {
    return FileSystems.getDefault().supportedFileAttributeViews().contains("posix");
  }

  /** A folder: a real one, not a link, this user's, writable by nobody else. */
  static void checkFolder(Path dir, Owner owner) throws IOException, Refused {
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
  static void checkFile(Path file, Owner owner, boolean ownOnly) throws IOException, Refused {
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
  static void checkAncestors(Path dir, Owner owner) throws IOException, Refused {
    for (Path d = dir; d != null; d = d.getParent()) {
      BasicFileAttributes attributes = owner.attributes(d);
      if (attributes.isSymbolicLink()) {
        throw new Refused(d + " is a symbolic link");
      }
      owner.checkPrivate(d, attributes, true);
    }
  }

  /** This user, as the file system names owners, and the rules for what this user may trust. */
  static final class Owner {
    private final UserPrincipal user;

    private Owner(UserPrincipal user) {
      this.user = user;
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
}
