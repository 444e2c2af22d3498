import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.Arrays;
import java.util.Map;
import java.util.TreeMap;
import org.junit.jupiter.api.Test;

/**
 * The module's natives class declares exactly the natives of Corvane, with the same parameters:
 * the library exports each under both names, and a native missing from one class would leave
 * Screen or a class-path program without it. Where Corvane's throws an outcome that Screen acts
 * on, the module's answers it instead: a set-up answers whether a window bore the title, and the
 * release what it could not give back. Reflection only: neither class is initialised.
 */
class NativesTest {
  static Map<String, Method> natives(String className) throws ClassNotFoundException {
    Class<?> type = Class.forName(className, false, NativesTest.class.getClassLoader());
    Map<String, Method> natives = new TreeMap<>();
    for (Method m : type.getDeclaredMethods()) {
      if (Modifier.isNative(m.getModifiers())) {
        assertTrue(Modifier.isStatic(m.getModifiers()), m.toString());
        natives.put(m.getName() + Arrays.toString(m.getParameterTypes()), m);
      }
    }
    return natives;
  }

  @Test
  void theModuleDeclaresTheNativesOfCorvane() throws Exception {
    Map<String, Method> corvane = natives("Corvane");
    Map<String, Method> module = natives("org.corvane.internal.Natives");
    assertFalse(corvane.isEmpty());
    assertEquals(corvane.keySet(), module.keySet());
    Map<String, Class<?>> answers =
        Map.of("initScreen", boolean.class, "initWindow", boolean.class, "releaseScreen",
            String.class);
    for (Map.Entry<String, Method> entry : corvane.entrySet()) {
      String name = entry.getValue().getName();
      Class<?> expected = answers.getOrDefault(name, entry.getValue().getReturnType());
      assertEquals(expected, module.get(entry.getKey()).getReturnType(), name);
    }
  }
}
