#include "program/run.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "program/convert_module.h"
#include "backends/frontends.h"
#include "media/gif_recorder.h"
#include "platform/module_loader.h"
#include "backends/play_program.h"
#include "program/run_outputs.h"
#include "program/show_watch.h"
#include "show/show.h"
#include "app/player_state.h"
#include "platform/dos/heap.h"
#include "script/launch_files.h"
#include "platform/host/runtime.h"
#include "verbs/check/play_diagnostics.h"

namespace {

// The exit status of a run whose recording could not be written.
constexpr int kRecordingFailed = 1;

int Refuse(const std::string& why, int status = 2) {
  std::fprintf(stderr, "flipshow: %s\n", why.c_str());
  return status;
}

// Options that ask for what not every frontend can do.
struct Need {
  unsigned capability;
  bool (*given)(const Options& options);
  const char* option;
};
const Need kNeeds[] = {
    {kScriptedKeys, [](const Options& o) { return !o.keys.empty(); }, "--keys"},
    {kFrames, [](const Options& o) { return !o.frames.empty(); }, "--frames"},
    {kRecording, [](const Options& o) { return !o.record.empty(); }, "--record"},
};

// False with a one-line reason when the options ask for what the frontend cannot do.
bool FrontendCanPlay(const Frontend& frontend, const Options& options, std::string* why) {
  for (const Need& need : kNeeds) {
    if ((frontend.capabilities & need.capability) != 0 || !need.given(options)) continue;
    *why = std::string(need.option) + " is not for the " + frontend.name + " frontend";
    return false;
  }
  return true;
}

FrontendSettings SettingsFor(const Options& options) {
  FrontendSettings s;
  s.keys = options.keys;
  s.until = options.until;
  s.ending = options.ending;
  s.autoEnterGiven = options.autoEnterGiven;
  s.autoEnter = options.autoEnter;
  s.battery = options.battery;
  s.batteryGiven = options.batteryGiven;
  s.progress = !options.quiet;
  s.progressAtOnce = !options.record.empty();
  s.frames = options.frames;
  s.scale = options.scale;
  s.fullscreen = options.fullscreen;
  s.grayPalette = options.grayPalette;
  s.mute = options.mute;
  s.showName = ShowName(options);
  return s;
}

// Plays the player from its entry with the program path as its only argument.
int16_t Play(Backend* backend, const std::string& program, bool idleSkip, CallLog* log) {
  BeginPlay(backend, idleSkip);
  log->Attach();
  const int16_t exitValue = PlayProgram(program);
  log->Detach();
  EndPlay();
  return exitValue;
}

// What the options name to play, as the show layer takes it.
ShowSettings ShowSettingsOf(const Options& options) {
  ShowSettings settings;
  settings.shows = options.shows;
  settings.root = options.root;
  settings.drives = options.drives;
  settings.program = options.program;
  settings.demo = options.demo;
  if (options.demo) settings.programFile = ProgramPath();  // the demo show is found beside it
  settings.slideshow.delay = options.delay;
  settings.slideshow.fit = options.fit;
  settings.slideshow.convert = RunConverter;
  return settings;
}

}  // namespace

std::string ShowName(const Options& options) {
  std::string named = options.root;
  if (!options.shows.empty()) {
    named = options.shows.front();
  } else if (named.empty() && !options.drives.empty()) {
    named = options.drives.front().second;
  }
  if (named.empty()) return "";
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(named, ec).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();  // a folder given with a slash at its end
  std::string name = path.filename().string();
  if (options.shows.size() > 1) name += " and " + std::to_string(options.shows.size() - 1) + " more";
  return name;
}

std::string FrontendNameFor(const Options& options) {
  if (!options.frontend.empty()) return options.frontend;
  return options.headless ? kHeadlessFrontend : kDesktopFrontend;
}

int RunPlayer(const Options& given) {
  std::string why;
  Show drives;
  if (!drives.Prepare(ShowSettingsOf(given), &why)) return Refuse(why, drives.FailureStatus());
  Options options = given;
  if (options.demo && options.root.empty()) options.root = drives.drives().root;  // the demo's copy, for the title
  for (const std::string& warning : drives.warnings()) Refuse(warning);
  const std::string& program = drives.program();
  if (options.heapLimit != 0) HeapSetBudget(options.heapLimit);
  const Frontend* frontend = ChooseFrontend(FrontendNameFor(options), &why);
  if (frontend == nullptr || !FrontendCanPlay(*frontend, options, &why)) return Refuse(why);
  const FrontendSettings settings = SettingsFor(options);
  const std::unique_ptr<Backend> backend = frontend->open(settings, &why);
  if (backend == nullptr) return Refuse(why);
  // Opened once the run is sure to start, so a run that cannot leaves no recording and no log.
  std::unique_ptr<GifRecorder> recording;
  if (!OpenRecording(options, &recording, &why)) return Refuse(why, kRecordingFailed);
  if (recording != nullptr) frontend->record(*backend, recording.get());
  CallLog log;
  if (!log.Open(options.log, options.logCompact, &why)) return Refuse(why);

  // The diagnostics watch the run from beside it: the player and its host calls stay as they are.
  const bool shown = DiagnosticsWanted(options.diagnostics, options.quiet, options.strict, stderr);
  std::unique_ptr<PlayDiagnostics> diagnostics;
  std::unique_ptr<DiagnosingBackend> watched;
  if (shown || options.strict) {
    std::FILE* lines = frontend->lines != nullptr ? frontend->lines(*backend) : stderr;  // beside a progress line
    diagnostics = std::make_unique<PlayDiagnostics>(shown ? lines : nullptr, [&drives](Problem* p) {
      p->path = drives.Shown(p->path);
      p->message = drives.ShownText(p->message);
    }, drives.UnpackedFolder());
    watched = std::make_unique<DiagnosingBackend>(backend.get(), diagnostics.get());
  }
  Backend* played = watched != nullptr ? watched.get() : backend.get();
  // --watch: a change to a file of the show closes the window from inside and plays again.
  std::unique_ptr<WatchingBackend> watching;
  if (options.watch && (frontend->capabilities & kWindow) != 0) {
    drives.KeepStateWhilePlaying();
    watching = std::make_unique<WatchingBackend>(played);
    played = watching.get();
  }
  int status = 0;
  for (;;) {
    char statePath[kPathSize];
    StateFilePath(statePath, kPathSize);
    if (watching != nullptr && !watching->WatchShow(statePath)) {
      std::fprintf(stderr, "flipshow: --watch: the show's files cannot be watched\n");
    }
    status = static_cast<uint8_t>(Play(played, program, !options.noIdleSkip, &log));
    if (watching == nullptr || !watching->restartAsked()) break;
  }
  log.Close();
  if (options.strict && diagnostics->errors() > 0 && status == 0) status = 1;
  diagnostics.reset();

  std::vector<std::string> problems = WriteScreenOutputs(options);
  if (frontend->finish != nullptr && !frontend->finish(*backend, settings, &why)) problems.push_back(why);
  for (const std::string& problem : problems) status = Refuse(problem);
  if (recording != nullptr && !recording->Finish(backend->Now(), &why)) status = Refuse(why, kRecordingFailed);
  return status;
}
