/**
 * Full-screen output for Java programs: {@link org.corvane.Screen} and {@link
 * org.corvane.ScreenConsumer}. The natives' Java side and the demos are in packages of their own
 * that the module does not export.
 */
module org.corvane {
  requires transitive java.desktop;

  exports org.corvane;
}
