#include "script/script_step.h"

#include "app/player_state.h"
#include "app/window_proc.h"
#include "picture/frame_store.h"
#include "picture/picture_loader.h"
#include "picture/view_blit.h"
#include "platform/host/screen.h"
#include "platform/host/services.h"
#include "script/dash_commands.h"
#include "script/player_rules.h"
#include "script/text_routines.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Integer division rounds toward zero: 7 gives 4 and -7 gives -4.
int16_t TruncateToFour(int16_t v) { return static_cast<int16_t>(v / 4 * 4); }

// Applies one placement option starting at `option` (its first character is not a blank).
void ApplyOption(const char* option) {
  const PlacementOption* rule = PlacementOptionFor(option[0]);
  if (rule == nullptr) return;
  const int16_t wrapBit = rule->horizontal ? int16_t{1} : int16_t{2};
  const char second = option[1];
  if (LowerAscii(second) == 'c') {
    if (rule->horizontal) {
      player.viewX = static_cast<int16_t>(player.viewWidth / 2 - kScreenVisibleWidth / 2);
    } else {
      player.viewY = static_cast<int16_t>(player.viewHeight / 2 - kScreenLines / 2);
    }
    if (option[2] == ':') player.wrapMode = static_cast<int16_t>(player.wrapMode | wrapBit);
  } else if (second != '\0') {
    if (second == ':') player.wrapMode = static_cast<int16_t>(player.wrapMode | wrapBit);
    int16_t number = 0;
    if (DosScanInt(option + 2, &number) == 1) player.*rule->field = number;
  }
  if (rule->toFour) player.*rule->field = TruncateToFour(player.*rule->field);
}

int16_t RunPictureLine(char* line, int16_t length) {
  player.wrapMode = 0;
  player.viewX = player.viewY = player.viewWidth = player.viewHeight = 0;
  const int16_t nameLength = TokenLength(line);
  int16_t options = nameLength;
  if (line[nameLength] != '\0') {
    // Ends the name in place; the options start after it. In "PIC.BMP x:8" the name takes 7
    // characters and the options begin at 8.
    line[nameLength] = '\0';
    options = static_cast<int16_t>(nameLength + 1);
  }
  // A joined path too long for its field is refused as not found.
  const int32_t r = JoinScriptDir(player.missingName, line) == 0 ? LoadPicture(player.missingName) : 2;
  if (r != 0) {
    if (r < 0) {
      player.loadStatus = 2;
      // Negative results carry an error number offset by one: -1 gives 0 and -5 gives 4. A result
      // of 2 skips both branches and leaves loadStatus alone.
      player.loadError = -(r + 1);
    } else if (r != 2) {
      player.loadStatus = 2;
      player.loadError = 0;
    }
    PostPaint(player.mainWindow);
    FailureBeeps();
    return -3;
  }
  player.missingName[0] = '\0';
  GetPictureSize(&player.viewWidth, &player.viewHeight);
  player.minX = player.minY = 0;
  player.maxX = player.viewWidth;
  player.maxY = player.viewHeight;

  int16_t pos = options;
  while (pos < length) {
    pos = static_cast<int16_t>(pos + SkipBlanks(line + pos));
    if (pos >= length) break;
    ApplyOption(line + pos);
    pos = static_cast<int16_t>(pos + TokenLength(line + pos));
  }

  // The bounds lie evenly around the picture's centre: a width of 640 with a view of 320 gives 160
  // and 480.
  player.minX = static_cast<int16_t>(pictureWidth / 2 - player.viewWidth / 2);
  player.maxX = static_cast<int16_t>(pictureWidth / 2 + player.viewWidth / 2);
  player.minY = static_cast<int16_t>(pictureHeight / 2 - player.viewHeight / 2);
  player.maxY = static_cast<int16_t>(pictureHeight / 2 + player.viewHeight / 2);
  ShowView(player.viewX, player.viewY, player.wrapMode);
  return 0;
}

}  // namespace

const PlacementOption kPlacementOptions[] = {
    {'x', &PlayerState::viewX, true, true, "view origin x"},
    {'y', &PlayerState::viewY, false, false, "view origin y"},
    {'h', &PlayerState::viewWidth, true, true, "scroll area width"},
    {'v', &PlayerState::viewHeight, false, false, "scroll area height"},
};
const int kPlacementOptionCount = static_cast<int>(sizeof kPlacementOptions / sizeof kPlacementOptions[0]);

const PlacementOption* PlacementOptionFor(char first) {
  const char letter = LowerAscii(first);
  for (const PlacementOption& option : kPlacementOptions) {
    if (option.letter == letter) return &option;
  }
  return nullptr;
}

int16_t RunScriptStep(DosFile* stream) {
  char line[kLineBufferSize];
  player.loadError = 0;
  // A loadStatus of 1 survives the step; other values are reset.
  if (player.loadStatus != 1) player.loadStatus = 0;
  if (stream == nullptr) return -1;
  if (DosGets(line, kLineBufferSize, stream) == nullptr) {
    DosRewind(stream);
    StopStepTimer();
    return 0;
  }
  // TrimLineEnd returns the last character's index, so adding 1 gives the length, 0 for an empty
  // line.
  const int16_t length = static_cast<int16_t>(TrimLineEnd(line) + 1);
  if (line[0] == '-') return RunDashCommand(line, length);
  if (length == 0) return 0;
  return RunPictureLine(line, length);
}
