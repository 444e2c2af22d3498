# corvane.jar three ways, each with the x86-64 Linux native from the jar on
# an Xvfb of its own: on the class path (the demo in exclusive full screen,
# as java -jar runs it), on the module path (tests/module/app, a module that
# requires org.corvane, shows frames and reads them back), and in a jlink
# image of that module (the same program, and the demo). Needs the X11
# native in the jar.
if(NOT CORVANE_LINUX_X64_LIB)
  return()
endif()

set(module_app_classes ${CMAKE_BINARY_DIR}/module-app)
set(module_app_sources ${CMAKE_CURRENT_LIST_DIR}/app/module-info.java
  ${CMAKE_CURRENT_LIST_DIR}/app/app/Main.java)
set(corvane_jar ${CMAKE_BINARY_DIR}/corvane.jar)
add_custom_command(
  OUTPUT ${module_app_classes}/module-info.class
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${module_app_classes}
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -Xlint:all -Werror --module-path ${corvane_jar}
          -d ${module_app_classes} ${module_app_sources}
  DEPENDS ${module_app_sources} ${corvane_jar}
  COMMENT "Compiling the module app against corvane.jar")
add_custom_target(corvane_module_app ALL DEPENDS ${module_app_classes}/module-info.class)
add_dependencies(corvane_module_app corvane_java)

set(with_cache ${CMAKE_CURRENT_LIST_DIR}/with-cache)
set(module_xvfb ${CMAKE_SOURCE_DIR}/tests/x11/on-xvfb 1024x768x24 none)
set(module_cache ${CMAKE_BINARY_DIR}/module-cache)

add_test(NAME module.classpath.demo
  COMMAND ${with_cache} ${module_cache}/classpath linux-x64 ${module_xvfb}
          java -Djava.library.path=${module_cache}/classpath/no-libraries -jar ${corvane_jar} 30 0 full)
add_test(NAME module.modulepath.app
  COMMAND ${with_cache} ${module_cache}/modulepath linux-x64 ${module_xvfb}
          java -Djava.library.path=${module_cache}/modulepath/no-libraries --module-path ${corvane_jar}:${module_app_classes} -m app/app.Main)

# The image is made by the test, not the build: jlink takes a few seconds
# and the image about 90 MB.
set(jlink_image ${CMAKE_BINARY_DIR}/module-image)
set(java_home ${jdk_home})
add_test(NAME module.jlink.image
  COMMAND sh -c "rm -rf \"$1\" && shift && exec \"$@\"" jlink ${jlink_image}
          ${java_home}/bin/jlink --module-path ${corvane_jar}:${module_app_classes}:${java_home}/jmods
          --add-modules org.corvane,app --output ${jlink_image})
set_tests_properties(module.jlink.image PROPERTIES FIXTURES_SETUP jlink_image)
add_test(NAME module.jlink.app
  COMMAND ${with_cache} ${module_cache}/jlink-app linux-x64 ${module_xvfb}
          ${jlink_image}/bin/java -Djava.library.path=${module_cache}/jlink-app/no-libraries -m app/app.Main)
add_test(NAME module.jlink.demo
  COMMAND ${with_cache} ${module_cache}/jlink-demo linux-x64 ${module_xvfb}
          ${jlink_image}/bin/java -Djava.library.path=${module_cache}/jlink-demo/no-libraries -m org.corvane/org.corvane.demo.CorvaneDemo 30 0 full)
set_tests_properties(module.jlink.app module.jlink.demo PROPERTIES FIXTURES_REQUIRED jlink_image)
set_tests_properties(module.classpath.demo module.modulepath.app module.jlink.image module.jlink.app
  module.jlink.demo PROPERTIES TIMEOUT 120)
