// The headless run's list of keys: "Enter,wait:500,Shift+F1,Down*3".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

struct ScriptedEvent {
  uint32_t time;  // virtual ms
  HostInput input;
};

// Virtual key code of a key name (Enter, Alt, Escape, Home, PageUp, PageDown, Left, Up,
// Right, Down, F1..F10), without regard to case; 0 when unknown.
uint16_t KeyCodeByName(const std::string& name);

// Parses a comma-separated key list. A key without a wait before it comes 1 ms after the
// previous event; "wait:MS" lets MS ms pass; "*N" repeats a key N times, 1 ms apart.
// Returns false with a one-line reason in *error.
bool ParseKeyScript(const std::string& text, std::vector<ScriptedEvent>* events, uint32_t* lastTime,
                    std::string* error);
