#include "backends/headless/key_script.h"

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
    if (ParseCount(key.substr(1), 10, &n) && n >= 1) return static_cast<uint16_t>(kKeyF1 + n - 1);
  }
  return 0;
}

namespace {

// A key list being read: the events so far and the time of the last.
struct KeyListReader {
  std::vector<ScriptedEvent>* events;
  uint32_t time = 0;
  bool afterWait = false;  // a wait came since the last key: the next key comes at `time`
  std::string* error;

  bool Fail(const std::string& why) {
    *error = why;
    return false;
  }
  bool PastTheEnd(const std::string& item) {
    return Fail("the key list runs past " + std::to_string(kLatestKeyTime) + " ms at " + item);
  }

  // "wait:MS".
  bool TakeWait(const std::string& item) {
    uint32_t ms = 0;
    if (!ParseCount(item.substr(5), 100000000, &ms)) return Fail("bad wait in the key list: " + item);
    if (ms > kLatestKeyTime - time) return PastTheEnd(item);
    time += ms;
    afterWait = true;
    return true;
  }

  // "Shift+Ctrl+KEY*N": the modifiers, the key and the count.
  bool ReadKey(const std::string& item, HostInput* input, uint32_t* count) {
    std::string rest = item;
    for (;;) {
      const std::string l = Lower(rest);
      if (l.rfind("shift+", 0) == 0) {
        input->shift = true;
        rest = rest.substr(6);
      } else if (l.rfind("ctrl+", 0) == 0) {
        input->ctrl = true;
        rest = rest.substr(5);
      } else {
        break;
      }
    }
    *count = 1;
    if (const size_t star = rest.find('*'); star != std::string::npos) {
      if (!ParseCount(rest.substr(star + 1), 100000, count) || *count == 0) {
        return Fail("bad repeat count in the key list: " + item);
      }
      rest = rest.substr(0, star);
    }
    input->key = KeyCodeByName(rest);
    if (input->key == 0) return Fail("unknown key in the key list: " + item);
    return true;
  }

  // A key, `count` times, each 1 ms after the event before it unless a wait came between.
  bool TakeKey(const std::string& item) {
    HostInput input;
    uint32_t count = 0;
    if (!ReadKey(item, &input, &count)) return false;
    if (count > kMostKeys - events->size()) {
      return Fail("the key list holds more than " + std::to_string(kMostKeys) + " keys at " + item);
    }
    if (count > kLatestKeyTime - time) return PastTheEnd(item);
    for (uint32_t i = 0; i < count; ++i) {
      if (!afterWait) time += 1;
      afterWait = false;
      events->push_back({time, input});
    }
    return true;
  }

  bool Take(const std::string& item) { return Lower(item).rfind("wait:", 0) == 0 ? TakeWait(item) : TakeKey(item); }

  // One line's entries, separated by commas; a comma that ends the line separates nothing.
  bool TakeLine(const std::string& line) {
    size_t start = 0;
    while (start <= line.size()) {
      size_t end = line.find(',', start);
      if (end == std::string::npos) end = line.size();
      const std::string item = Trim(line.substr(start, end - start));
      start = end + 1;
      if (item.empty()) {
        if (end == line.size()) break;
        return Fail("empty entry in the key list");
      }
      if (!Take(item)) return false;
    }
    return true;
  }
};

}  // namespace

bool ParseKeyScript(const std::string& text, std::vector<ScriptedEvent>* events, uint32_t* lastTime,
                    std::string* error) {
  events->clear();
  KeyListReader reader{events, 0, false, error};
  // Entries are separated by commas and by line ends; an empty line separates nothing.
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    if (!reader.TakeLine(text.substr(lineStart, lineEnd - lineStart))) return false;
    lineStart = lineEnd + 1;
  }
  *lastTime = reader.time;
  return true;
}
