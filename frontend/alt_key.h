// Alt as a key of its own, the same in the window and on the web page: it goes to the player
// when it is let go, and only when no other key was pressed while it was held and the keyboard
// stayed with the program. Alt+Tab and the other chords of the window manager or the browser
// are not the Alt key; Shift or Ctrl pressed alone while Alt is held do not make a chord, since
// they only change the keys that may follow.
#pragma once

class AltKey {
 public:
  // Alt pressed (auto-repeat included).
  void Pressed() {
    if (!held_) chord_ = false;
    held_ = true;
  }
  // Another key pressed: `modifier` for Shift and Ctrl, `repeat` for its auto-repeat.
  void OtherPressed(bool modifier, bool repeat) {
    if (!modifier && !repeat) chord_ = true;
  }
  // The keyboard went elsewhere (the window or the page lost it) while Alt may be held.
  void KeyboardLost() { chord_ = true; }
  // Alt let go; true when that was a press of Alt for the player.
  bool Released() {
    const bool alone = held_ && !chord_;
    held_ = false;
    return alone;
  }
  // Forgets a press in progress.
  void Reset() {
    held_ = false;
    chord_ = false;
  }

 private:
  bool held_ = false;
  bool chord_ = false;
};
