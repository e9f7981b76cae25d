// The headless run's list of keys: "Enter,wait:500,Shift+F1,Down*3".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

struct ScriptedEvent {
  uint32_t time;  // virtual ms
  HostInput input;
};

// The most keys a list may hold, and the latest virtual time a key may come at.
constexpr size_t kMostKeys = 1000000;
constexpr uint32_t kLatestKeyTime = 4000000000u;

// Virtual key code of a key name, without regard to case: Enter (or Return), Alt, Escape
// (Esc), Home, PageUp (PgUp, Prior, Page_Up), PageDown (PgDn, Next, Page_Down), Left, Up,
// Right, Down, F1..F10; 0 when unknown.
uint16_t KeyCodeByName(const std::string& name);

// Parses a key list, its entries separated by commas or line ends. A key without a wait before
// it comes 1 ms after the previous event; "wait:MS" lets MS ms pass; "*N" repeats a key N
// times, 1 ms apart. At most kMostKeys keys, none after kLatestKeyTime.
// Returns false with a one-line reason in *error.
bool ParseKeyScript(const std::string& text, std::vector<ScriptedEvent>* events, uint32_t* lastTime,
                    std::string* error);
