/*
 * Turns a key list such as "wait:500,shift+pgdn*3" into timed key events. ParseKeyScript splits
 * the text at line ends and commas and hands each trimmed entry to `take`, which either moves the
 * time on or appends events, with KeyCodeByName resolving the names. The time and afterWait carry
 * over from entry to entry. The first bad entry ends the parse, with the events before it still in
 * the list.
 */
#include "frontend/key_script.h"

#include <cctype>
#include <cstdlib>

#include "platform/host/messages.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

bool ParseCount(const std::string& text, uint32_t max, uint32_t* value) {
  // Nine digits always fit in 32 bits, so the conversion cannot overflow. Signs and spaces are
  // refused too.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  return *value <= max;
}

}  // namespace

uint16_t KeyCodeByName(const std::string& name) {
  static const struct {
    const char* name;
    uint16_t code;
  } kKeys[] = {
      {"enter", kKeyEnter},       {"return", kKeyEnter},     {"alt", kKeyAlt},       {"escape", kKeyEscape},
      {"esc", kKeyEscape},        {"home", kKeyHome},        {"pageup", kKeyPageUp}, {"pgup", kKeyPageUp},
      {"prior", kKeyPageUp},      {"page_up", kKeyPageUp},   {"pagedown", kKeyPageDown}, {"pgdn", kKeyPageDown},
      {"next", kKeyPageDown},     {"page_down", kKeyPageDown}, {"left", kKeyLeft},   {"up", kKeyUp},
      {"right", kKeyRight},       {"down", kKeyDown},
  };
  const std::string key = Lower(name);
  for (const auto& k : kKeys) {
    if (key == k.name) return k.code;
  }
  if (key.size() >= 2 && key[0] == 'f') {
    uint32_t n = 0;
    // Takes f1 to f10, counting on consecutive key codes; f0 and f11 fall through to 0, the result
    // for an unknown name.
    if (ParseCount(key.substr(1), 10, &n) && n >= 1) return static_cast<uint16_t>(kKeyF1 + n - 1);
  }
  return 0;
}

bool ParseKeyScript(const std::string& text, std::vector<ScriptedEvent>* events, uint32_t* lastTime,
                    std::string* error) {
  events->clear();
  uint32_t time = 0;
  bool afterWait = false;
  // Takes one entry of the list; false with *error set.
  auto take = [&](const std::string& item) {
    const std::string lower = Lower(item);
    if (lower.rfind("wait:", 0) == 0) {
      uint32_t ms = 0;
      if (!ParseCount(item.substr(5), 100000000, &ms)) {
        *error = "bad wait in the key list: " + item;
        return false;
      }
      // `time` never passes kLatestKeyTime, so this subtraction cannot wrap, while adding first
      // might.
      if (ms > kLatestKeyTime - time) {
        *error = "the key list runs past " + std::to_string(kLatestKeyTime) + " ms at " + item;
        return false;
      }
      time += ms;
      afterWait = true;
      return true;
    }
    HostInput input;
    std::string rest = item;
    // Prefixes may come in either order, and repeating one changes nothing.
    for (;;) {
      const std::string l = Lower(rest);
      if (l.rfind("shift+", 0) == 0) {
        input.shift = true;
        rest = rest.substr(6);
      } else if (l.rfind("ctrl+", 0) == 0) {
        input.ctrl = true;
        rest = rest.substr(5);
      } else {
        break;
      }
    }
    uint32_t count = 1;
    if (const size_t star = rest.find('*'); star != std::string::npos) {
      if (!ParseCount(rest.substr(star + 1), 100000, &count) || count == 0) {
        *error = "bad repeat count in the key list: " + item;
        return false;
      }
      rest = rest.substr(0, star);
    }
    input.key = KeyCodeByName(rest);
    if (input.key == 0) {
      *error = "unknown key in the key list: " + item;
      return false;
    }
    // Both limits are checked for the whole repeat before its first event is added.
    if (count > kMostKeys - events->size()) {
      *error = "the key list holds more than " + std::to_string(kMostKeys) + " keys at " + item;
      return false;
    }
    if (count > kLatestKeyTime - time) {
      *error = "the key list runs past " + std::to_string(kLatestKeyTime) + " ms at " + item;
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      // A key comes 1 ms after the one before, but the first after a wait comes just as the wait
      // ends: "enter,wait:100,enter*2" gives 1, 101 and 102.
      if (!afterWait) time += 1;
      afterWait = false;
      events->push_back({time, input});
    }
    return true;
  };
  // Entries are separated by commas and by line ends; an empty line, and a comma that ends a
  // line, separate nothing.
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const std::string line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    size_t start = 0;
    while (start <= line.size()) {
      size_t end = line.find(',', start);
      if (end == std::string::npos) end = line.size();
      const std::string item = Trim(line.substr(start, end - start));
      start = end + 1;
      if (item.empty()) {
        // Only the last piece of a line may be empty: "up," passes, "up,,down" does not.
        if (end == line.size()) break;
        *error = "empty entry in the key list";
        return false;
      }
      if (!take(item)) return false;
    }
  }
  *lastTime = time;
  // The last time includes a closing wait, though that adds no event: "enter,wait:500" gives 501.
  return true;
}
