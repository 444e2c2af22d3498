import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.TimeUnit;

/** The X tools the JVM tests look at the server with. */
final class X11Commands {
  private X11Commands() {}

  static String run(String... command) throws IOException, InterruptedException {
    Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
    String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(p.waitFor(30, TimeUnit.SECONDS), String.join(" ", command));
    return out;
  }

  /** The id of the one client window whose name matches {@code pattern}, by xdotool. */
  static String windowNamed(String pattern) throws Exception {
    String out = run("xdotool", "search", "--name", pattern).trim();
    assertTrue(!out.isEmpty() && !out.contains("\n"), "one window named " + pattern + ": " + out);
    return out;
  }
}
