# Registers the checks of the aarch64 builds with the Linux build's tests,
# all run under qemu-user with an arm64 Debian root (scripts/arm64-root): the
# C++ tests of the simulated build (CORVANE_AARCH64_TESTS, its build tree)
# and of the X11 platform on Xvfb, and X11 JVM tests in the root's arm64 JVM
# against the aarch64 X11 library (CORVANE_LINUX_AARCH64_LIB), also loaded
# from corvane.jar.
set(CORVANE_AARCH64_TESTS "" CACHE PATH "The aarch64 simulated build tree whose tests run under qemu")
# The JVM tests use the classes and the probe of the X11 JVM tests.
if(NOT CORVANE_AARCH64_TESTS OR NOT CORVANE_LINUX_AARCH64_LIB OR NOT TARGET corvane_x11_probe)
  return()
endif()

set(qemu_run ${CMAKE_CURRENT_LIST_DIR}/qemu-run)
# The root is built once per machine (about 6 minutes the first time); every
# other aarch64 test waits for it.
add_test(NAME aarch64.root COMMAND ${CMAKE_SOURCE_DIR}/scripts/arm64-root)
set_tests_properties(aarch64.root PROPERTIES FIXTURES_SETUP arm64_root TIMEOUT 1800)

add_test(NAME aarch64.cpp COMMAND ${qemu_run} ${CORVANE_AARCH64_TESTS}/tests/corvane_tests)
add_test(NAME aarch64.x11.host
  COMMAND ${CMAKE_SOURCE_DIR}/tests/x11/on-xvfb 1024x768x24 none
          ${qemu_run} ${CORVANE_AARCH64_TESTS}/tests/corvane_x11_tests
          --gtest_filter=X11Logic.*:X11Host.*)

# The X11 JVM tests in the arm64 JVM: the same classes, the aarch64 library.
get_filename_component(aarch64_library_dir "${CORVANE_LINUX_AARCH64_LIB}" DIRECTORY)
set(aarch64_java ${qemu_run} java -Djava.library.path=${aarch64_library_dir}
    -Dcorvane.probe=$<TARGET_FILE:corvane_x11_probe>
    -Dcorvane.testClassPath=${x11_classes}:${x11_test_classes})
# name, screen, window manager, where the 640x480 mode lands: scale, left, top
set(aarch64_screens
  "plain 1024x768x24 none 1 192 144"
  "scale2 1280x960x24 openbox 2 0 0"
  "depth16 800x600x16 none 1 80 60")
foreach(entry ${aarch64_screens})
  separate_arguments(fields UNIX_COMMAND "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 screen)
  list(GET fields 2 wm)
  list(GET fields 3 scale)
  list(GET fields 4 left)
  list(GET fields 5 top)
  string(REGEX MATCH "[0-9]+$" depth "${screen}")
  add_test(NAME aarch64.jvm.screen.${name}
    COMMAND ${on_xvfb} ${screen} ${wm} ${aarch64_java}
            -Dcorvane.scale=${scale} -Dcorvane.left=${left} -Dcorvane.top=${top}
            -Dcorvane.depth=${depth} ${x11_junit} --select-class X11ScreenTest)
endforeach()
add_test(NAME aarch64.jvm.nodisplay
  COMMAND env -u DISPLAY ${aarch64_java} -Djava.awt.headless=true ${x11_junit}
          --select-class X11NoDisplayTest)
# The native extracted from corvane.jar, with no library path, into an empty
# per-user cache of its own, as a program that uses Corvane and Screen loads it.
set(aarch64_jar_cache ${CMAKE_BINARY_DIR}/aarch64-jar-cache)
add_test(NAME aarch64.jvm.jar
  COMMAND sh -c "rm -rf \"$1\" && mkdir \"$1\" && shift && exec \"$@\"" jar ${aarch64_jar_cache}
          env XDG_CACHE_HOME=${aarch64_jar_cache}
          ${qemu_run} java -Dcorvane.expectFrom=${aarch64_jar_cache}/corvane
          -Dcorvane.platform=linux-aarch64
          -jar /usr/share/java/junit-platform-console-standalone.jar --disable-banner
          --disable-ansi-colors --fail-if-no-tests --details=tree
          --class-path ${CMAKE_BINARY_DIR}/corvane.jar:${CMAKE_BINARY_DIR}/corvane-compat.jar:${CMAKE_BINARY_DIR}/java/test-classes
          --select-class CorvaneJarTest)

set_tests_properties(aarch64.cpp aarch64.x11.host aarch64.jvm.screen.plain
  aarch64.jvm.screen.scale2 aarch64.jvm.screen.depth16 aarch64.jvm.nodisplay aarch64.jvm.jar
  PROPERTIES FIXTURES_REQUIRED arm64_root TIMEOUT 900)
