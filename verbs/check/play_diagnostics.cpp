#include "verbs/check/play_diagnostics.h"

#include <unistd.h>

#include <cstring>

#include "app/player_state.h"
#include "platform/dos/drives.h"
#include "platform/dos/stream.h"
#include "verbs/check/picture_probe.h"
#include "verbs/check/show_checker.h"

PlayDiagnostics::PlayDiagnostics(FILE* out, std::function<void(Problem*)> asNamed, const std::string& unpacked)
    : out_(out), asNamed_(std::move(asNamed)) {
  SetAdviceTemporaryFolder(unpacked);
  DosObserver observer;
  observer.opened = [](void* context, const char* dosPath, const char* mode, const std::string& hostPath,
                       const DosFile* file) { Opened(context, dosPath, mode, hostPath, file); };
  observer.lineRead = [](void* context, const DosFile* file, const std::string& hostPath, int32_t line,
                         const char* text) { Read(context, file, hostPath, line, text); };
  observer.context = this;
  DosSetObserver(&observer);
  DosSetNameHook(Matched, this);
}

PlayDiagnostics::~PlayDiagnostics() {
  SetAdviceTemporaryFolder("");
  DosSetNameHook(nullptr, nullptr);
  DosSetObserver(nullptr);
}

void PlayDiagnostics::Matched(void* context, const char*, const DosNameMatch& match) {
  PlayDiagnostics* self = static_cast<PlayDiagnostics*>(context);
  if (self->describing_) return;
  // The line that named it, read while this message was handled; else (a file the player
  // opens by its own name) the file found, or the folder looked in.
  std::string path = self->last_.hostPath;
  int32_t line = self->last_.line;
  if (!self->stepRead_ && !self->listRead_) {
    path = match.folder + (match.taken ? "/" + match.hostNames.front() : "");
    line = 0;
  }
  AddNameMatches(&self->matched_, path, line, {match});
}

void PlayDiagnostics::Opened(void* context, const char* dosPath, const char* mode, const std::string&,
                             const void* file) {
  PlayDiagnostics* self = static_cast<PlayDiagnostics*>(context);
  if (self->describing_ || file == nullptr || std::strcmp(mode, "r") != 0) return;
  self->streams_[file] = dosPath;
}

void PlayDiagnostics::Read(void* context, const void* file, const std::string& hostPath, int32_t line,
                           const char* text) {
  PlayDiagnostics* self = static_cast<PlayDiagnostics*>(context);
  if (self->describing_) return;
  const auto known = self->streams_.find(file);
  self->last_ = {hostPath, known != self->streams_.end() ? known->second : "", line, text};
  const bool list = player.listPath[0] != '\0' && self->last_.dosPath == player.listPath;
  (list ? self->listRead_ : self->stepRead_) = true;
}

bool PlayDiagnostics::Show(const Report& found, bool warnings) {
  bool any = false;
  for (Problem p : found.problems()) {
    const Severity severity = ReasonOf(p.reason).severity;
    if (severity != Severity::kError && !(warnings && severity == Severity::kWarning)) continue;
    any = any || severity == Severity::kError;
    if (asNamed_) asNamed_(&p);
    if (shown_.Add(p) && out_ != nullptr) {
      std::fprintf(out_, "%s\n", FormatProblem(p).c_str());
      std::fflush(out_);
    }
  }
  return any;
}

void PlayDiagnostics::AfterMessage() {
  if (!matched_.problems().empty()) {
    Show(matched_, true);
    matched_ = Report();
  }
  if (firstLook_) {
    firstLook_ = false;
    Report found;
    if (player.loadStatus == 1) found.Add("", 0, Reason::kNoPictureMemory, {});
    if (player.listPath[0] == '\0' && player.scriptPath[0] == '\0' && player.missingName[0] != '\0') {
      found.Add("", 0, Reason::kListMissing, {ShownName(player.missingName)});
    }
    Show(found);
  }
  if (stepRead_) DescribeStep();
  if (listRead_ && !stepRead_) DescribeScriptOpen();
  stepRead_ = listRead_ = false;
}

void PlayDiagnostics::DescribeStep() {
  const std::string line = WithoutLineEnd(last_.text);
  if (line.empty() || player.missingName[0] == '\0') return;
  const char letter = line[0] == '-' && line.size() > 1 ? static_cast<char>(line[1] | 0x20) : '\0';
  if (line[0] == '-') {
    if (letter == 'x' || letter == 'y') {
      // A scroll that does not start leaves its line where the screen shows the missing name.
      char copy[kPathSize];
      std::snprintf(copy, sizeof copy, "%s", line.c_str());
      if (std::strcmp(copy, player.missingName) != 0) return;
    } else if (letter != 'h') {
      return;
    }
  }
  Report found;
  describing_ = true;
  ShowChecker checker(&found, PictureSource::kPlayerState);
  checker.CheckLine(last_.hostPath, last_.line, last_.text, last_.line == 1);
  describing_ = false;
  if (!Show(found)) {
    Report fallback;
    fallback.Add(last_.hostPath, last_.line, Reason::kFileUnreadable,
                 {ShownName(player.missingName), "the player could not use it"});
    Show(fallback);
  }
}

void PlayDiagnostics::DescribeScriptOpen() {
  if (player.scriptFile != nullptr || player.missingName[0] == '\0') return;
  Report found;
  describing_ = true;
  ShowChecker checker(&found, PictureSource::kPlayerState);
  checker.CheckScriptOpen(last_.hostPath, last_.line, player.missingName);
  describing_ = false;
  Show(found);
}

bool DiagnosticsWanted(bool asked, bool quiet, bool strict, FILE* err) {
  if (quiet) return false;
  return asked || strict || isatty(fileno(err)) != 0;
}
