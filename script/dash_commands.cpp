#include "script/dash_commands.h"

#include "app/player_state.h"
#include "picture/view_blit.h"
#include "platform/dos/stream.h"
#include "platform/host/services.h"
#include "script/hotspot_jump.h"
#include "script/text_routines.h"

namespace {

constexpr int16_t kTenthsCap = 600;

// "-k": wait for Enter, with a wrap mode for scrolling meanwhile.
int16_t WaitForEnter(const char* line) {
  player.waitingForKey = 1;
  const char c = line[2 + SkipBlanks(line + 2)];
  player.wrapMode = c == '-' ? int16_t{1} : c == '|' ? int16_t{2} : c == '+' ? int16_t{3} : int16_t{0};
  return 0;
}

// "-c": fill the screen with one gray level.
int16_t Fill(const char* line) {
  int16_t level = 1;
  int16_t number = 0;
  if (DosScanInt(line + 2, &number) == 1) level = number >= 0 && number <= 3 ? number : int16_t{1};
  FillScreen(level);
  return 0;
}

// "-b": beep each frequency,duration pair; 1400,2 when none can be read.
int16_t Beep(const char* line) {
  bool played = false;
  int16_t pos = 2;
  while (line[pos] != '\0') {
    pos = static_cast<int16_t>(pos + SkipBlanks(line + pos));
    int16_t frequency = 0, duration = 0;
    if (DosScanPair(line + pos, &frequency, &duration) != 2) break;
    HostBeep(frequency, duration);
    played = true;
    pos = static_cast<int16_t>(pos + TokenLength(line + pos));
  }
  if (!played) AlertBeep();
  return 0;
}

// "-x" and "-y": automatic scrolling; the command letter is the first scroll setting.
int16_t AutoScroll(const char* line, int16_t length) {
  StopAutoScroll();
  int16_t pos = 1;
  while (pos < length) {
    pos = static_cast<int16_t>(pos + SkipBlanks(line + pos));
    if (pos >= length) break;
    const char c = static_cast<char>(line[pos] | 0x20);
    if (c == 'x' || c == 'y') {
      const bool x = c == 'x';
      if (line[pos + 1] == ':') player.wrapMode = static_cast<int16_t>(player.wrapMode | (x ? 1 : 2));
      int16_t step = 0, count = 0;
      if (pos + 2 <= length && DosScanPair(line + pos + 2, &step, &count) == 2) {
        (x ? player.autoStepX : player.autoStepY) = step;
        (x ? player.autoCountX : player.autoCountY) = count;
      }
    } else {
      int16_t tenths = 0;
      if (DosScanInt(line + pos, &tenths) == 1) {
        if (tenths > kTenthsCap) tenths = kTenthsCap;
        player.autoInterval = static_cast<uint16_t>(tenths * 100);
      }
    }
    pos = static_cast<int16_t>(pos + TokenLength(line + pos));
  }
  if ((player.autoCountX > 0 || player.autoCountY > 0) && player.autoInterval != 0) {
    player.stepTimer = 1;
    if (HostSetTimer(player.mainWindow, 1, player.autoInterval) != 0) return 0;
    player.stepTimer = 0;
  }
  StopAutoScroll();
  CopyText(player.missingName, line, kPathSize);
  return -2;
}

// "-p": set the host setting and hand it to the host at once.
int16_t SetHostSetting(const char* line) {
  int16_t value = 0;
  if (DosScanInt(line + 2, &value) == 1) {
    player.hostSetting = value;
    HostSwapSetting(value);
  }
  return 0;
}

// '-' and anything else: a pause of that many tenths of a second (10 when none is read).
int16_t Pause(const char* line) {
  int16_t tenths = 10;
  if (DosScanInt(line + 1, &tenths) == 1) {
    if (tenths > kTenthsCap) tenths = kTenthsCap;
  } else {
    tenths = 10;
  }
  player.stepTimer = 1;
  if (HostSetTimer(player.mainWindow, 1, static_cast<uint16_t>(tenths * 100)) == 0) player.stepTimer = 0;
  return 0;
}

}  // namespace

int16_t RunDashCommand(char* line, int16_t length) {
  const char letter = line[1] == '\0' ? '\0' : static_cast<char>(line[1] | 0x20);
  switch (letter) {
    case 'k': return WaitForEnter(line);
    case 'c': return Fill(line);
    case 'b': return Beep(line);
    case 'a':
      player.showBattery = static_cast<int16_t>(player.showBattery ^ 1);
      return 0;
    case 'x':
    case 'y': return AutoScroll(line, length);
    case 'p': return SetHostSetting(line);
    case 'h': return RunHotspotJump(line, length);
    default: return Pause(line);
  }
}
