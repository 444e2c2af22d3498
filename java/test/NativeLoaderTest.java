import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;

/**
 * The loader's order against what another local user can prepare: corvane.library.path, the
 * library there or an error and never the jar; java.library.path, folder by folder, a library
 * another user can write passed over; the per-user cache before the temporary folder; and when
 * neither can be used (noexec, read-only, refused), an error that names each place tried and why.
 * See {@link LoaderCases} for how each case runs.
 */
class NativeLoaderTest extends LoaderCases {
  @TestFactory
  Stream<DynamicTest> theLoaderNeverLoadsWhatAnotherUserCanWrite() {
    return tests(
        List.of(
            new Case(
                "a noexec temporary folder",
                true,
                run -> mount(run.tmp, "noexec"),
                Outcome.CACHE),
            new Case(
                "a noexec cache and temporary folder",
                true,
                run -> {
                  mount(run.cache, "noexec");
                  mount(run.tmp, "noexec");
                },
                Outcome.FAILURE,
                "per-user cache",
                "java.io.tmpdir",
                "failed to map segment"),
            new Case(
                "a cache of another user and a read-only temporary folder",
                true,
                run -> {
                  run.plant(run.cachedLibrary());
                  chownTree(run.cache.resolve("corvane"), NOBODY);
                  mount(run.tmp, "ro");
                },
                Outcome.FAILURE,
                "belongs to nobody",
                "java.io.tmpdir",
                "Read-only file system"),
            new Case(
                "corvane.library.path naming a folder with the native",
                false,
                run -> {
                  Path installed = Files.createDirectories(run.dir.resolve("installed"));
                  Files.write(installed.resolve(LIBRARY), nativeBytes);
                  chmod(installed, "rwxr-xr-x");
                  run.libraryPath = installed.toString();
                  run.installed = installed.resolve(LIBRARY);
                },
                Outcome.INSTALLED),
            new Case(
                "corvane.library.path naming a world-writable folder",
                false,
                run -> {
                  Path installed = Files.createDirectories(run.dir.resolve("installed"));
                  Files.write(installed.resolve(LIBRARY), nativeBytes);
                  chmod(installed, "rwxrwxrwx");
                  run.libraryPath = installed.toString();
                },
                Outcome.FAILURE,
                "corvane.library.path=",
                "can be written by its group and others"),
            new Case(
                "corvane.library.path naming a library of another user",
                false,
                run -> {
                  Path installed = run.dir.resolve("installed");
                  run.plant(installed.resolve(LIBRARY));
                  chownTree(installed, NOBODY);
                  run.libraryPath = installed.toString();
                },
                Outcome.FAILURE,
                "corvane.library.path=",
                "belongs to nobody"),
            new Case(
                "java.library.path with the native in a folder of this user",
                false,
                run -> {
                  Path installed = Files.createDirectories(run.dir.resolve("installed"));
                  Files.write(installed.resolve(LIBRARY), nativeBytes);
                  run.searchPath = run.dir.resolve("no-libraries") + ":" + installed;
                  run.installed = installed.resolve(LIBRARY);
                },
                Outcome.INSTALLED),
            new Case(
                "java.library.path with a planted library in a world-writable folder",
                false,
                run -> {
                  Path shared = run.dir.resolve("shared");
                  run.plant(shared.resolve(LIBRARY));
                  chmod(shared, "rwxrwxrwx");
                  run.searchPath = shared.toString();
                },
                Outcome.CACHE),
            new Case(
                "java.library.path with a planted library of another user before the native",
                false,
                run -> {
                  Path planted = run.dir.resolve("planted");
                  run.plant(planted.resolve(LIBRARY));
                  chownTree(planted, NOBODY);
                  Path installed = Files.createDirectories(run.dir.resolve("installed"));
                  Files.write(installed.resolve(LIBRARY), nativeBytes);
                  run.searchPath = planted + ":" + installed;
                  run.installed = installed.resolve(LIBRARY);
                },
                Outcome.INSTALLED)));
  }
}
