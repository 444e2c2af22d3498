import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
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

  /**
   * Starts a JVM of the tests' classes and library running {@code mainClassAndArguments}, its
   * output read through pipes and its standard error sent to {@code errors}.
   */
  static Process startJava(ProcessBuilder.Redirect errors, String... mainClassAndArguments)
      throws IOException {
    List<String> command = new ArrayList<>();
    command.add(System.getProperty("java.home") + File.separator + "bin" + File.separator + "java");
    command.add("-cp");
    command.add(System.getProperty("corvane.testClassPath"));
    command.add("-Djava.library.path=" + System.getProperty("java.library.path"));
    command.addAll(Arrays.asList(mainClassAndArguments));
    return new ProcessBuilder(command)
        .redirectOutput(ProcessBuilder.Redirect.PIPE)
        .redirectError(errors)
        .start();
  }

  /** The id of the one client window whose name matches {@code pattern}, by xdotool. */
  static String windowNamed(String pattern) throws Exception {
    String out = run("xdotool", "search", "--name", pattern).trim();
    assertTrue(!out.isEmpty() && !out.contains("\n"), "one window named " + pattern + ": " + out);
    return out;
  }
}
