/**
 * Full-screen output for Java programs: {@link org.corvane.Screen} takes over a window by its title
 * and shows frames of ARGB pixels; {@link org.corvane.ScreenConsumer} shows the frames of any
 * {@link java.awt.image.ImageProducer}, such as a {@link java.awt.image.MemoryImageSource}.
 *
 * <p>Both reach the native library CorvaneNative through the module's own natives class, which
 * loads the native for the running platform from the jar into a folder only the current user can
 * write (or from the folder the system property {@code corvane.library.path} names). The jar is
 * the module {@code org.corvane}: it works on the class path (Java 8 and later), on the module
 * path and in a {@code jlink} image.
 *
 * <p>Calls from several threads are safe and serialised: a second caller waits until the first
 * returns.
 */
package org.corvane;
