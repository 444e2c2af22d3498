import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * The module's natives class declares exactly the natives of Corvane, with the same signatures:
 * the library exports each under both names, and a native missing from one class would leave
 * Screen or a class-path program without it. Reflection only: neither class is initialised.
 */
class NativesTest {
  static List<String> natives(String className) throws ClassNotFoundException {
    Class<?> type = Class.forName(className, false, NativesTest.class.getClassLoader());
    return Arrays.stream(type.getDeclaredMethods())
        .filter(m -> Modifier.isNative(m.getModifiers()))
        .map(NativesTest::signature)
        .sorted()
        .toList();
  }

  static String signature(Method m) {
    return (Modifier.isStatic(m.getModifiers()) ? "static " : "")
        + m.getReturnType().getName()
        + " "
        + m.getName()
        + Arrays.toString(m.getParameterTypes());
  }

  @Test
  void theModuleDeclaresTheNativesOfCorvane() throws Exception {
    List<String> corvane = natives("Corvane");
    assertFalse(corvane.isEmpty());
    assertEquals(corvane, natives("org.corvane.internal.Natives"));
  }
}
