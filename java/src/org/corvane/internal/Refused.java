package org.corvane.internal;

/** Why a place to load the native from could not be used; its message names the reason. */
final class Refused extends Exception {
  private static final long serialVersionUID = 1L;

  Refused(String why) {
    super(why);
  }
}
