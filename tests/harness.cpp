/*
 * Shared test helpers: two window procedures and the globals they use, regular-expression escaping
 * and the expected fatal output for death tests, and access to and a reset of Corvane's screen
 * state.
 */
#include "harness.h"

#include <cstdlib>

std::vector<UINT> messagesSeen;

LRESULT CALLBACK recordingWindowProc(HWND, UINT message, WPARAM, LPARAM) {
  messagesSeen.push_back(message);
  return 1000 + static_cast<LRESULT>(message);
}

std::function<void()> onSetText;

LRESULT CALLBACK runsOnSetText(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_SETTEXT && onSetText) onSetText();
  return 0;
}

std::string literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Each POSIX extended special character gets a backslash before it, so it matches as itself.
    if (std::string(".[]{}()\\*+?^$|").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string fatalReportCalls(int number, const std::string& message) {
  return "call: ShowCursor(1)\ncall: MessageBoxA(null, \"Error (Corvane line " +
         std::to_string(number) + "): " + message +
         "\\n\", \"Corvane Native\", 0x2030)\ncall: ExitProcess(1)\n";
}

DisplayState& corvaneState() {
  FakeJni jni;
  const ScreenCall call(jni.env(), corvaneScreen(jni.env()));
  // With no state there is nothing to return a reference to, so the test is failed and the process
  // aborted.
  if (call.state() == nullptr) {
    ADD_FAILURE() << "Corvane's screen: " << jni.pendingMessage();
    std::abort();
  }
  return *call.state();
}

void freshCorvaneScreen() {
  FakeJni jni;
  Java_Corvane_releaseScreen(jni.env(), nullptr);
  DisplayState& state = corvaneState();
  // The old platform screen is destroyed before the state is reset and a new one created, so the
  // state never points at a destroyed platform.
  destroyPlatformScreen(state.platform);
  state = DisplayState{};
  state.platform = createPlatformScreen();
}
