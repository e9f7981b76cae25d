#include "verbs/check/script_lines.h"

#include <algorithm>
#include <cstdlib>

#include "platform/dos/cp932.h"
#include "platform/dos/stream.h"
#include "script/player_rules.h"
#include "script/text_routines.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// A number as the player's "%d" reads it from `from`: the value from the player's own reader,
// and the index after its last digit (or `from` when none is read).
struct Number {
  bool read = false;
  int16_t value = 0;
  size_t start = 0;  // its sign or first digit
  size_t end = 0;
};
Number ReadNumber(const std::string& line, size_t from) {
  Number n;
  n.start = n.end = from;
  if (from > line.size()) return n;
  n.read = DosScanInt(line.c_str() + from, &n.value) == 1;
  if (!n.read) return n;
  size_t i = from;
  while (i < line.size() && IsScanSpace(line[i])) ++i;
  n.start = i;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
  while (i < line.size() && IsDigit(line[i])) ++i;
  n.end = i;
  return n;
}

size_t TokenEnd(const std::string& line, size_t pos) {
  return pos + static_cast<size_t>(TokenLength(line.c_str() + pos));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The placement options as the table has them: "x, y, h, v with =NUMBER, and xc, yc".
std::string OptionList() {
  std::string letters, centring;
  for (int i = 0; i < kPlacementOptionCount; ++i) {
    const PlacementOption& option = kPlacementOptions[i];
    letters += std::string(i == 0 ? "" : ", ") + option.letter;
    if (option.field == &PlayerState::viewX || option.field == &PlayerState::viewY) {
      centring += std::string(centring.empty() ? "" : ", ") + option.letter + "c";
    }
  }
  return letters + " with =NUMBER, and " + centring;
}

// The number meant to follow a separator at `from` ("= 100" gives 100), for a fix that puts
// it back in its place; "NUMBER" when there is none. `*to` is the index after what was looked at.
std::string NumberMeant(const std::string& line, size_t from, size_t tokenEnd, size_t* to) {
  size_t i = from;
  while (i < line.size() && (IsBlank(line[i]) || line[i] == '=' || line[i] == ':')) ++i;
  size_t j = i;
  if (j < line.size() && (line[j] == '-' || line[j] == '+')) ++j;
  const size_t digits = j;
  while (j < line.size() && IsDigit(line[j])) ++j;
  if (j == digits) {
    *to = tokenEnd;
    return "NUMBER";
  }
  *to = j;
  return line.substr(i, j - i);
}

// The line with [from, to) replaced.
std::string Replaced(const std::string& line, size_t from, size_t to, const std::string& with) {
  return line.substr(0, from) + with + line.substr(to);
}

void OptionFindings(const std::string& line, size_t pos, size_t* covered, std::vector<LineFinding>* out) {
  const PlacementOption* option = PlacementOptionFor(line[pos]);
  const size_t end = TokenEnd(line, pos);
  const std::string token = line.substr(pos, end - pos);
  const int32_t column = static_cast<int32_t>(pos + 1);
  if (option == nullptr) {
    out->push_back({Reason::kOptionUnknown, column, {Quoted(token), OptionList()}});
    return;
  }
  const std::string letter(1, line[pos]);
  const char second = pos + 1 < line.size() ? line[pos + 1] : '\0';
  if (Lower(second) == 'c') {
    const size_t read = pos + (pos + 2 < line.size() && line[pos + 2] == ':' ? 3 : 2);
    if (read < end) {
      out->push_back({Reason::kOptionRestIgnored, column,
                      {Quoted(token), line.substr(pos, read - pos), Quoted(line.substr(read, end - read)),
                       Replaced(line, read, end, "")}});
    }
    return;
  }
  const std::string field = option->does;
  if (second == '\0') {
    out->push_back({Reason::kOptionNoNumber, column, {Quoted(token), field, Replaced(line, pos, end, letter + "=NUMBER")}});
    return;
  }
  const Number number = ReadNumber(line, pos + 2);
  if (!number.read) {
    // What follows up to the number meant for it belongs to this finding.
    size_t to = end;
    const std::string digits = NumberMeant(line, pos + 1, end, &to);
    *covered = to;
    const std::string shown = line.substr(pos, to - pos);
    out->push_back({Reason::kOptionNoNumber, column, {Quoted(shown), field, Replaced(line, pos, to, letter + "=" + digits)}});
    return;
  }
  if (number.end > end) *covered = number.end;  // "x 100": the number stands in the next token
  if (IsDigit(second)) {
    const std::string fixed = letter + "=" + token.substr(1);
    out->push_back({Reason::kOptionDigitSeparator, column,
                    {Quoted(token), std::to_string(number.value), Replaced(line, pos, end, fixed)}});
    return;
  }
  if (number.end < end) {
    const std::string rest = line.substr(number.end, end - number.end);
    const bool nextOption = rest.size() > 1 && !IsBlank(rest[1]) && PlacementOptionFor(rest[1]) != nullptr &&
                            (rest[0] == ',' || rest[0] == ';');
    const std::string fixed = nextOption ? line.substr(pos, number.end - pos) + " " + rest.substr(1)
                                         : line.substr(pos, number.end - pos);
    out->push_back({Reason::kOptionRestIgnored, column,
                    {Quoted(token), line.substr(pos, number.end - pos), Quoted(rest), Replaced(line, pos, end, fixed)}});
    return;
  }
  if (option->toFour && number.value % 4 != 0) {
    out->push_back({Reason::kOptionTruncated, column,
                    {Quoted(token), field, std::to_string(number.value / 4 * 4)}});
  }
}

// A time in tenths of a second, read at `n` inside the token [start, tokenEnd), checked as
// the timer takes it. A pause that is capped is told how to make up the rest.
void TimeFindings(const std::string& line, const Number& n, size_t start, size_t tokenEnd, bool pause,
                  bool pair, std::vector<LineFinding>* out) {
  const std::string token = Quoted(line.substr(start, tokenEnd - start));
  const int32_t column = static_cast<int32_t>(start + 1);
  const auto fixed = [&](int32_t tenths, size_t to) {
    return line.substr(0, n.start) + std::to_string(tenths) + line.substr(to);
  };
  std::string rest = line.substr(n.end, tokenEnd - n.end);
  if (!rest.empty()) {
    std::string unit;
    for (char c : rest) unit += Lower(c);
    int32_t tenths = n.value;
    if (unit == "s" || unit == "sec" || unit == "secs" || unit == "second" || unit == "seconds") tenths = n.value * 10;
    if (unit == "ms") tenths = n.value / 100;
    if (unit == "m" || unit == "min") tenths = n.value * 600;
    if (tenths > kTenthsCap) tenths = kTenthsCap;
    // A scroll setting's own pair read once more as the interval: the interval is missing.
    const std::string fix = pair ? line + " " + std::to_string(n.value) : fixed(tenths, tokenEnd);
    out->push_back({Reason::kPauseRestIgnored, column, {token, std::to_string(n.value), rest, fix}});
  } else if (n.value > kTenthsCap) {
    std::string fix = fixed(kTenthsCap, tokenEnd);
    if (pause) {
      const int32_t left = n.value - kTenthsCap;
      fix += left > kTenthsCap ? " and more such lines" : " and -" + std::to_string(left) + " on the next line";
    }
    out->push_back({Reason::kTimeCapped, column, {token, std::to_string(kTenthsCap), fix}});
  } else if (n.value < 0) {
    const uint16_t ms = TimerMilliseconds(n.value);
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.1f", ms / 1000.0);
    out->push_back({Reason::kTimeNegative, column,
                    {token, std::to_string(ms), seconds, fixed(std::min<int32_t>(-static_cast<int32_t>(n.value), kTenthsCap), tokenEnd)}});
  }
}

void AutoScrollFindings(const std::string& line, std::vector<LineFinding>* out) {
  // The player's reading of the line, token by token from the command letter on.
  const char* text = line.c_str();
  const size_t length = line.size();
  int16_t counts[2] = {0, 0};
  uint16_t interval = 0;
  size_t pos = 1;
  size_t pairAt = 0;  // where the last scroll setting read its pair
  std::vector<LineFinding> times;
  while (pos < length) {
    pos += static_cast<size_t>(SkipBlanks(text + pos));
    if (pos >= length) break;
    const char c = static_cast<char>(text[pos] | 0x20);
    const size_t end = TokenEnd(line, pos);
    int16_t step = 0, count = 0;
    if (c == 'x' || c == 'y') {
      if (pos + 2 <= length && DosScanPair(text + pos + 2, &step, &count) == 2) counts[c == 'y'] = count;
      pairAt = pos + 2 + static_cast<size_t>(SkipBlanks(text + pos + 2));
    } else {
      const Number n = ReadNumber(line, pos);
      if (n.read) {
        interval = TimerMilliseconds(n.value);
        times.clear();  // a later interval replaces an earlier one
        TimeFindings(line, n, pos, end, false, pos == pairAt, &times);
      }
    }
    pos = end;
  }
  const std::string shown = Quoted(line);
  if (counts[0] <= 0 && counts[1] <= 0) {
    out->push_back({Reason::kScrollNoCount, 0, {shown}});
  } else if (interval == 0) {
    out->push_back({Reason::kScrollNoInterval, 0, {shown}});
    times.clear();  // the interval is told of there
  }
  out->insert(out->end(), times.begin(), times.end());
}

void BeepFindings(const std::string& line, std::vector<LineFinding>* out) {
  const char* text = line.c_str();
  bool played = false;
  size_t pos = 2;
  while (text[pos] != '\0') {
    pos += static_cast<size_t>(SkipBlanks(text + pos));
    if (text[pos] == '\0') break;
    int16_t frequency = 0, duration = 0;
    if (DosScanPair(text + pos, &frequency, &duration) != 2) {
      out->push_back({Reason::kBeepOdd, 0,
                      {line.substr(pos, TokenEnd(line, pos) - pos),
                       played ? "it and the rest of the line are not played"
                              : "nothing of the line is played but the default beep"}});
      return;
    }
    played = true;
    pos = TokenEnd(line, pos);
  }
}

void PauseFindings(const std::string& line, std::vector<LineFinding>* out) {
  const unsigned char c = line.size() < 2 ? '\0' : static_cast<unsigned char>(line[1]);
  const Number n = ReadNumber(line, 1);
  if (n.read) {
    TimeFindings(line, n, 0, TokenEnd(line, 0), true, false, out);
    return;
  }
  // A number, a sign or a blank after the '-' is a pause as meant.
  if (c == '\0' || IsDigit(static_cast<char>(c)) || c == '+' || c == '-' || IsBlank(static_cast<char>(c))) return;
  const size_t n2 = IsCp932Lead(c) && line.size() > 2 ? 2 : 1;
  out->push_back({Reason::kDashUnknown, 0, {line.substr(1, n2)}});
}

}  // namespace

uint16_t TimerMilliseconds(int16_t tenths) {
  if (tenths > kTenthsCap) tenths = kTenthsCap;
  return static_cast<uint16_t>(tenths * kMillisecondsPerTenth);
}

std::vector<LineFinding> PictureLineFindings(const std::string& line) {
  std::vector<LineFinding> out;
  if (line.empty()) return out;
  if (IsBlank(line[0])) {
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos) out.push_back({Reason::kLineLeadingBlank, 1, {Quoted(line.substr(first))}});
    return out;
  }
  size_t pos = TokenEnd(line, 0);
  if (pos < line.size()) ++pos;  // the blank that ended the name
  size_t covered = 0;
  while (pos < line.size()) {
    pos += static_cast<size_t>(SkipBlanks(line.c_str() + pos));
    if (pos >= line.size()) break;
    if (pos >= covered) OptionFindings(line, pos, &covered, &out);
    pos = TokenEnd(line, pos);
  }
  return out;
}

std::vector<LineFinding> DashLineFindings(const std::string& line) {
  std::vector<LineFinding> out;
  const DashCommand& command = DashCommandFor(line.size() < 2 ? '\0' : line[1]);
  const std::string shown = Quoted(line);
  const size_t after = 2 + (line.size() > 2 ? static_cast<size_t>(SkipBlanks(line.c_str() + 2)) : 0);
  const std::string letter = line.substr(1, 1);
  switch (command.check) {
    case DashCheck::kWrapMode:
      if (after < line.size() && line[after] != '-' && line[after] != '|' && line[after] != '+') {
        out.push_back({Reason::kWaitModeOdd, static_cast<int32_t>(after + 1),
                       {shown, line.substr(after, 1), "-" + letter + " (or -" + letter + "- -" + letter + "| -" + letter + "+)"}});
      }
      break;
    case DashCheck::kGrayLevel: {
      const Number n = ReadNumber(line, 2);
      if (n.read && (n.value < 0 || n.value > 3)) {
        out.push_back({Reason::kFillLevelOdd, static_cast<int32_t>(n.start + 1),
                       {shown, "level " + std::to_string(n.value) + " is outside 0 to 3", std::to_string(kFillLevelDefault)}});
      } else if (!n.read && after < line.size()) {
        out.push_back({Reason::kFillLevelOdd, static_cast<int32_t>(after + 1),
                       {shown, "no level can be read", std::to_string(kFillLevelDefault)}});
      }
      break;
    }
    case DashCheck::kBeepPairs: BeepFindings(line, &out); break;
    case DashCheck::kNoArgument:
      if (after < line.size()) {
        out.push_back({Reason::kArgumentIgnored, static_cast<int32_t>(after + 1),
                       {shown, letter, command.does, line.substr(after), "-" + letter}});
      }
      break;
    case DashCheck::kAutoScroll: AutoScrollFindings(line, &out); break;
    case DashCheck::kNumber:
      if (!ReadNumber(line, 2).read) {
        std::string fix = "-" + letter + " NUMBER";
        if (after < line.size() && Lower(line[after]) >= 'a' && Lower(line[after]) <= 'z') {
          fix += ", or -" + std::to_string(kDefaultPauseTenths) + " for a pause of a second";
        }
        out.push_back({Reason::kNumberMissing, 2, {shown, letter, fix}});
      }
      break;
    case DashCheck::kHotspotFile: break;
    case DashCheck::kPause: PauseFindings(line, &out); break;
  }
  return out;
}
