// The host shell's window messages and virtual key codes: what the host sends a window
// procedure and what a frontend turns its keys into.
#pragma once
#include <cstdint>

// Window messages (the message number of a message record).
constexpr uint16_t kCreateMessage = 1;      // sent while HostCreateWindow makes the window
constexpr uint16_t kDestroyMessage = 2;     // sent while HostDestroyWindow takes it down
constexpr uint16_t kPaintMessage = 15;      // the window is to be drawn
constexpr uint16_t kCloseMessage = 16;      // the user asks to close the window
constexpr uint16_t kQuitMessage = 0x12;     // the record HostGetMessage fills as the loop ends
constexpr uint16_t kKeyDownMessage = 256;   // word: the virtual key pressed
constexpr uint16_t kTimerMessage = 275;     // word: the id of the timer that fired
// Messages whose meaning is the host's own; the player ignores 0x111 and hands 0x503 and
// 0x505 back to the host only with one word each.
constexpr uint16_t kHostMessage111 = 0x111;
constexpr uint16_t kHostMessage503 = 0x503;
constexpr uint16_t kHostMessage505 = 0x505;

// Virtual key codes (the word of a key-down message, the argument of HostKeyState).
constexpr uint16_t kKeyEnter = 0x0d;
constexpr uint16_t kKeyShift = 0x10;
constexpr uint16_t kKeyCtrl = 0x11;
constexpr uint16_t kKeyAlt = 0x12;
constexpr uint16_t kKeyEscape = 0x1b;
constexpr uint16_t kKeyPageUp = 0x21;
constexpr uint16_t kKeyPageDown = 0x22;
constexpr uint16_t kKeyHome = 0x24;
constexpr uint16_t kKeyLeft = 0x25;
constexpr uint16_t kKeyUp = 0x26;
constexpr uint16_t kKeyRight = 0x27;
constexpr uint16_t kKeyDown = 0x28;
constexpr uint16_t kKeyF1 = 0x70;  // F1 to F10 follow one another
constexpr uint16_t kKeyF10 = 0x79;
