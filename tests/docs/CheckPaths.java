import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Checks that every repository path the documentation names exists.
 *
 * <pre>
 *   java tests/docs/CheckPaths.java REPOSITORY
 * </pre>
 *
 * It reads README.md, BENCHMARKS.md, examples/README.md and docs/*.md. A path is named in two ways:
 *
 * <ul>
 *   <li>in backticks, outside fenced code blocks: each word of the backticked text (split at
 *       spaces, after dropping a trailing ":", "," or ")") that starts with the name of a
 *       top-level folder of the repository followed by "/", or is the name of a top-level file
 *       of the repository or a name ending in .md, is a path from the repository's root;
 *       words with "*", "<", "$" or "..." in them are patterns, not paths, and paths under
 *       build/ are made by the build, so neither is checked;
 *   <li>as the target of a Markdown link or image that is not a URL or an anchor: a path from
 *       the folder of the file that names it (its "#anchor" dropped).
 * </ul>
 *
 * At least one path must be checked in each file.
 */
public class CheckPaths {
  static final Pattern FENCE = Pattern.compile("(?ms)^```.*?^```[ \\t]*$");
  static final Pattern TICKS = Pattern.compile("`([^`\\n]+)`");
  static final Pattern LINK = Pattern.compile("\\]\\(([^)\\s]+)\\)");

  public static void main(String[] args) throws IOException {
    Path root = Path.of(args[0]).toAbsolutePath().normalize();
    Set<String> folders = new TreeSet<>();
    Set<String> topFiles = new TreeSet<>();
    for (File entry : root.toFile().listFiles()) {
      if (entry.getName().startsWith(".") && !entry.getName().equals(".ci")) {
        continue;
      }
      if (entry.isDirectory()) {
        if (!entry.getName().equals("build")) {
          folders.add(entry.getName());
        }
      } else {
        topFiles.add(entry.getName());
      }
    }
    List<Path> documents = new ArrayList<>();
    documents.add(root.resolve("README.md"));
    documents.add(root.resolve("BENCHMARKS.md"));
    documents.add(root.resolve("examples/README.md"));
    File[] docs = root.resolve("docs").toFile().listFiles((dir, name) -> name.endsWith(".md"));
    if (docs != null) {
      for (File doc : docs) {
        documents.add(doc.toPath());
      }
    }
    List<String> missing = new ArrayList<>();
    int checked = 0;
    for (Path document : documents) {
      String text = new String(Files.readAllBytes(document), StandardCharsets.UTF_8);
      String prose = FENCE.matcher(text).replaceAll("");
      String name = root.relativize(document).toString();
      int here = 0;
      Matcher ticks = TICKS.matcher(prose);
      while (ticks.find()) {
        for (String word : ticks.group(1).trim().split("\\s+")) {
          word = word.replaceAll("[:,;)]+$", "");
          if (!isRepositoryPath(word, folders, topFiles)) {
            continue;
          }
          here++;
          if (!Files.exists(root.resolve(word))) {
            missing.add(name + ": `" + word + "`");
          }
        }
      }
      Matcher links = LINK.matcher(prose);
      while (links.find()) {
        String target = links.group(1);
        if (target.matches("^[a-z]+:.*") || target.startsWith("#")) {
          continue;
        }
        target = target.replaceAll("#.*$", "");
        here++;
        if (!Files.exists(document.getParent().resolve(target))) {
          missing.add(name + ": link (" + links.group(1) + ")");
        }
      }
      System.out.println(name + ": " + here + " paths");
      checked += here;
      if (here == 0) {
        missing.add(name + ": names no path at all (is the check reading it?)");
      }
    }
    if (!missing.isEmpty()) {
      missing.forEach(m -> System.out.println("FAILED: no such path: " + m));
      System.exit(1);
    }
    System.out.println("ok: " + checked + " paths in " + documents.size() + " files exist");
  }

  static boolean isRepositoryPath(String word, Set<String> folders, Set<String> topFiles) {
    if (word.contains("*") || word.contains("<") || word.contains("$") || word.contains("...")
        || word.startsWith("build/")) {
      return false;
    }
    if (topFiles.contains(word) || word.matches("[\\w.-]+\\.md")) {
      return true;
    }
    int slash = word.indexOf('/');
    return slash > 0 && folders.contains(word.substring(0, slash));
  }
}
