// The web player's program: what the page (web/player.js) calls. The page asks here which
// entries of a zip it unpacks where, inflates them into the in-memory file system counting
// here what it inflates, asks how the files become drives, then plays; keys, the close and the power state come in while the player waits.
#include <emscripten.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "frontend/options.h"
#include "frontend/play_program.h"
#include "frontend/web_backend.h"
#include "platform/dos/cp932.h"
#include "platform/host/runtime.h"
#include "platform/host/services.h"
#include "show/archive_rules.h"
#include "show/web_show.h"
#include "script/launch_files.h"

namespace {

WebBackend backend;
WebShow show;          // the drives of the show laid out last
InflateBudget budget;  // what the page has inflated of the zip it unpacks
bool playing = false;  // the player is running (and waiting, whenever the page runs)
std::string answer;    // what the last call gave back as text
std::string painted;   // the texts of the last paint, CP932, one line each
std::string shownTexts;  // the same as UTF-8, as flipshow_screen_texts() gave them

// Keeps the texts a paint draws (the title screen's lines), for the page's words of the screen.
void KeepPaintedTexts(const HostCallRecord& call, void*) {
  if (call.number == kHostBeginPaint) {
    painted.clear();
  } else if (call.number == kHostTextOut && !call.texts.empty() && call.args.size() >= 4 && call.args[3] > 0) {
    painted.append(call.texts[0], 0, static_cast<size_t>(call.args[3]));
    painted += '\n';
  }
}

}  // namespace

extern "C" {

// What to unpack of the zip of `length` bytes: 1 with the entries (WebZipPlanJson) in
// flipshow_reason(), 0 with the reason there. Starts counting what is inflated of it.
EMSCRIPTEN_KEEPALIVE int flipshow_zip_plan(const char* bytes, int length) {
  std::vector<WebZipEntry> plan;
  if (!PlanWebZip(std::string_view(bytes, static_cast<size_t>(length)), &plan, &answer)) return 0;
  answer = WebZipPlanJson(plan);
  budget.Start();
  return 1;
}

// The page inflated `n` more bytes of the zip: 1 while within the limit, else 0 with the
// reason in flipshow_reason().
EMSCRIPTEN_KEEPALIVE int flipshow_zip_inflated(int n) {
  if (budget.Add(static_cast<uint64_t>(n < 0 ? 0 : n))) return 1;
  answer = TooLargeReason();
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* flipshow_reason() { return answer.c_str(); }

// Lays out the show unpacked in `folder`, a folder of scripts getting its list drive in
// `listFolder`. 1 when it can be played, with what was left out of a made list (one line each)
// in flipshow_reason(); 0 with the reason there.
EMSCRIPTEN_KEEPALIVE int flipshow_lay_out(const char* folder, const char* listFolder) {
  if (!LayOutShow(folder, listFolder, &show, &answer)) return 0;
  answer.clear();
  for (const std::string& warning : show.warnings) answer += warning + "\n";
  return 1;
}

// Plays the show laid out last until it ends (the page's close, or the show's own end). The
// page calls it asynchronously: it returns to the page whenever the player waits. Returns the
// player's exit value.
EMSCRIPTEN_KEEPALIVE int flipshow_play(int grayPalette, int mute) {
  // Emscripten's C library starts with a file mode mask of 0777, which leaves the files the
  // player writes (its state file) unreadable even to itself; a shell's usual mask instead.
  umask(022);
  MapShowDrives(show.drives);
  const std::string program = Options().program;  // the default program path, ASCII and so CP932
  backend.Start(WebSettings{grayPalette != 0 ? Palette::kGray : Palette::kLcd, mute != 0});
  BeginPlay(&backend);
  painted.clear();
  HostSetCallSink(KeepPaintedTexts, nullptr);
  playing = true;
  const int16_t exitValue = PlayProgram(program);
  playing = false;
  HostSetCallSink(nullptr, nullptr);
  EndPlay();
  return static_cast<uint8_t>(exitValue);
}

// A key pressed on the page; 1 when the player takes it (the page then keeps it from the browser).
EMSCRIPTEN_KEEPALIVE int flipshow_key(const char* domKey, int shift, int ctrl, int repeat) {
  return backend.Key(domKey, shift != 0, ctrl != 0, repeat != 0) ? 1 : 0;
}

// A key released on the page; 1 when the player has to do with it.
EMSCRIPTEN_KEEPALIVE int flipshow_key_up(const char* domKey) { return backend.KeyUp(domKey) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void flipshow_modifiers(int shift, int ctrl) { backend.Modifiers(shift != 0, ctrl != 0); }

// The page lost the keyboard (the window went to the back, another tab came to the front).
EMSCRIPTEN_KEEPALIVE void flipshow_focus_lost() { backend.FocusLost(); }

EMSCRIPTEN_KEEPALIVE void flipshow_close() {
  if (playing) backend.Close();
}

EMSCRIPTEN_KEEPALIVE void flipshow_power(int onBattery, int percent) { backend.Power(onBattery != 0, percent); }

// While the player waits with nothing due: how many such waits this play has had; else 0.
EMSCRIPTEN_KEEPALIVE int flipshow_idle() { return static_cast<int>(backend.IdleWaits()); }

// The page is being hidden (it may not come back): the state file is written now, as the
// player writes it when it ends, so that the script chosen is remembered.
EMSCRIPTEN_KEEPALIVE void flipshow_save_state() {
  if (playing) SaveState();
}

// The texts the last paint drew, as UTF-8, one line each ("" when it drew none).
EMSCRIPTEN_KEEPALIVE const char* flipshow_screen_texts() {
  if (!Cp932ToUtf8(painted, &shownTexts)) shownTexts.clear();
  return shownTexts.c_str();
}

}  // extern "C"
