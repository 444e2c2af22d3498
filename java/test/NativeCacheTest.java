import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;

/**
 * The per-user cache against what another local user can prepare in it: folders of another owner,
 * group- or world-writable folders, symbolic links in place of the folder or the file, a file with
 * other bytes or writable by others, a cache root prepared by root for a second user, a home the
 * user cannot write. A cache that is refused sends the loader to a new private temporary folder;
 * a file that is refused is replaced by an owner-only copy of the native, a link's target left as
 * it was. See {@link LoaderCases} for how each case runs.
 */
class NativeCacheTest extends LoaderCases {
  @TestFactory
  Stream<DynamicTest> theCacheNeverLoadsWhatAnotherUserCanWrite() {
    return tests(
        List.of(
            new Case("an empty cache, then the same cache again", false, run -> {}, Outcome.CACHE),
            new Case(
                "a corvane folder of another user, holding a planted library",
                false,
                run -> {
                  run.plant(run.cachedLibrary());
                  chownTree(run.cache.resolve("corvane"), NOBODY);
                },
                Outcome.TEMPORARY),
            new Case(
                "a world-writable folder holding a planted library",
                false,
                run -> {
                  run.plant(run.cachedLibrary());
                  chmod(run.cacheFolder(), "rwxrwxrwx");
                },
                Outcome.TEMPORARY),
            new Case(
                "a group-writable corvane folder",
                false,
                run -> {
                  run.plant(run.cachedLibrary());
                  chmod(run.cache.resolve("corvane"), "rwxrwx---");
                },
                Outcome.TEMPORARY),
            new Case(
                "a world-writable XDG_CACHE_HOME without the sticky bit",
                false,
                run -> {
                  run.plant(run.cachedLibrary());
                  chmod(run.cache, "rwxrwxrwx");
                },
                Outcome.TEMPORARY),
            new Case(
                "an XDG_CACHE_HOME of another user",
                false,
                run -> chownTree(run.cache, NOBODY),
                Outcome.TEMPORARY),
            new Case(
                "a symbolic link in place of the folder",
                false,
                run -> {
                  Path elsewhere = run.dir.resolve("elsewhere");
                  run.plant(elsewhere.resolve(LIBRARY));
                  Files.createDirectories(run.cacheFolder().getParent());
                  Files.createSymbolicLink(run.cacheFolder(), elsewhere);
                },
                Outcome.TEMPORARY),
            new Case(
                "a symbolic link in place of the file",
                false,
                run -> {
                  Path target = run.plant(run.dir.resolve("elsewhere").resolve(LIBRARY));
                  Files.createDirectories(run.cacheFolder());
                  Files.createSymbolicLink(run.cachedLibrary(), target);
                },
                Outcome.CACHE),
            new Case(
                "a file with other bytes",
                false,
                run -> {
                  run.plant(run.cachedLibrary());
                  run.untouched.clear(); // to be replaced by the native itself
                },
                Outcome.CACHE),
            new Case(
                "a planted file of another user",
                false,
                run -> {
                  run.plant(run.cachedLibrary());
                  run.untouched.clear();
                  chown(run.cachedLibrary(), NOBODY);
                },
                Outcome.CACHE),
            new Case(
                "the native's own bytes in a file writable by others",
                false,
                run -> {
                  Files.createDirectories(run.cacheFolder());
                  Files.write(run.cachedLibrary(), nativeBytes);
                  chmod(run.cachedLibrary(), "rwxrwxrwx");
                  run.replacedKey = attributes(run.cachedLibrary()).fileKey();
                },
                Outcome.CACHE),
            new Case(
                "a second user, a cache prepared by root and a shared sticky temporary folder",
                false,
                run -> {
                  run.asNobody = true;
                  run.plant(run.cachedLibrary());
                  chmodTree(run.cache, "rwxr-xr-x");
                  chmod(run.tmp, "rwxrwxrwt");
                },
                Outcome.TEMPORARY),
            new Case(
                "a second user whose home it cannot write, without XDG_CACHE_HOME",
                false,
                run -> {
                  run.asNobody = true;
                  run.cacheVariable = false;
                  chmod(run.home, "rwxr-xr-x");
                  chmod(run.tmp, "rwxrwxrwt");
                },
                Outcome.TEMPORARY)));
  }
}
