import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.tools.JavaCompiler;
import javax.tools.ToolProvider;

/**
 * Compiles every ```java block of a Markdown file against the library's classes, so that the
 * README cannot drift from the API.
 *
 * <pre>
 *   java tests/docs/CheckSnippets.java README.md CLASSES OUT_DIR
 * </pre>
 *
 * The rule for a block:
 *
 * <ul>
 *   <li>A block whose first line of code starts with {@code import}, {@code package}, {@code
 *       public class} or {@code class} is a compilation unit, compiled as it is, in a file named
 *       after its first top-level class. The quick start must be one: a whole program.
 *   <li>Any other block must start with the line {@code // fragment}, optionally followed by
 *       {@code ; given:} and the declarations the fragment uses (e.g. {@code // fragment; given:
 *       Screen screen; int[] pixels;}). It is put into the body of a method of a class that
 *       imports org.corvane.*, java.awt.*, java.awt.image.* and java.util.*, with the given
 *       declarations as the class's fields. The method may throw any exception.
 *   <li>A block that is neither fails the check.
 * </ul>
 *
 * Every block is compiled with --release 8 (the jar's promise: Java 8 and later), all warnings
 * as errors, into OUT_DIR/classes; the sources are left in OUT_DIR/src. At least one block must be
 * there, and a complete program with a main method among them.
 */
public class CheckSnippets {
  static final Pattern BLOCK = Pattern.compile("(?ms)^```java[ \\t]*\\n(.*?)^```[ \\t]*$");
  static final Pattern UNIT_START =
      Pattern.compile("(?s)^\\s*(import|package|public\\s+(final\\s+)?class|class)\\b.*");
  static final Pattern CLASS_NAME = Pattern.compile("(?m)^(?:public\\s+)?(?:final\\s+)?class\\s+(\\w+)");
  static final Pattern FRAGMENT = Pattern.compile("^\\s*//\\s*fragment\\s*(?:;\\s*given:(.*))?$");

  public static void main(String[] args) throws IOException {
    Path markdown = Path.of(args[0]);
    String classes = args[1];
    Path out = Path.of(args[2]);
    deleteTree(out);
    Path src = out.resolve("src");
    Path bin = out.resolve("classes");
    Files.createDirectories(src);
    Files.createDirectories(bin);

    String text = new String(Files.readAllBytes(markdown), StandardCharsets.UTF_8);
    Matcher m = BLOCK.matcher(text);
    List<String> files = new ArrayList<>();
    List<String> problems = new ArrayList<>();
    boolean program = false;
    int index = 0;
    while (m.find()) {
      index++;
      String code = m.group(1);
      int line = lineOf(text, m.start()) + 1;
      String where = markdown + ":" + line;
      String name;
      String source;
      if (UNIT_START.matcher(code).matches()) {
        Matcher c = CLASS_NAME.matcher(code);
        if (!c.find()) {
          problems.add(where + ": a compilation unit without a top-level class");
          continue;
        }
        name = c.group(1);
        source = code;
        program |= code.contains("public static void main(");
      } else {
        String first = code.split("\n", 2)[0];
        Matcher f = FRAGMENT.matcher(first);
        if (!f.matches()) {
          problems.add(where + ": neither a whole compilation unit nor marked // fragment");
          continue;
        }
        String given = f.group(1) == null ? "" : f.group(1).trim();
        name = "Snippet" + index;
        // The block's own lines keep their numbers: the wrapper takes a single line before them.
        source = "import org.corvane.*; import java.awt.*; import java.awt.image.*; import java.util.*; "
            + "@SuppressWarnings(\"unused\") class " + name + " { " + given
            + " void snippet() throws Exception {\n" + code + "\n} }\n";
      }
      Path file = src.resolve("block" + index).resolve(name + ".java");
      Files.createDirectories(file.getParent());
      Files.write(file, source.getBytes(StandardCharsets.UTF_8));
      files.add(file.toString());
      System.out.println(where + ": " + name + " (" + file + ")");
    }
    if (index == 0) {
      problems.add(markdown + ": no ```java block at all");
    } else if (!program) {
      problems.add(markdown + ": no whole program (a class with main) among the blocks");
    }
    if (!problems.isEmpty()) {
      problems.forEach(p -> System.out.println("FAILED: " + p));
      System.exit(1);
    }
    JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
    List<String> options = new ArrayList<>();
    options.add("--release");
    options.add("8");
    options.add("-Xlint:all,-options");
    options.add("-Werror");
    options.add("-cp");
    options.add(classes);
    options.add("-d");
    options.add(bin.toString());
    options.addAll(files);
    int status = javac.run(null, System.out, System.out, options.toArray(new String[0]));
    if (status != 0) {
      System.out.println("FAILED: the blocks of " + markdown + " do not compile against " + classes);
      System.exit(1);
    }
    System.out.println("ok: " + index + " java blocks of " + markdown + " compile");
  }

  static int lineOf(String text, int offset) {
    int line = 0;
    for (int i = 0; i < offset; i++) {
      if (text.charAt(i) == '\n') {
        line++;
      }
    }
    return line;
  }

  static void deleteTree(Path path) throws IOException {
    File file = path.toFile();
    if (!file.exists()) {
      return;
    }
    File[] children = file.listFiles();
    if (children != null) {
      for (File child : children) {
        deleteTree(child.toPath());
      }
    }
    Files.delete(path);
  }
}
