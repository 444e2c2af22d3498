/** A program of its own module that uses the library's module. */
module app {
  requires org.corvane;
}
