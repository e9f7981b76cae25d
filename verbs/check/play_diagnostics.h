// Plain words for the failures a playing show shows only on the device screen: each one is
// written as one line in the form of `flipshow check` ("PATH:LINE: error: message"), and so
// is each name the DOS layer finds by its DOS form (a warning) or not at all because several
// host names share that form. They come from watching the run (the DOS layer's opens, the
// names it matches and the lines read, the player's state after each message) and from the
// same reasons as the check; the player, its screen and its host calls are left exactly as
// they are.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "platform/backend.h"
#include "verbs/check/report.h"

struct DosNameMatch;

class PlayDiagnostics {
 public:
  // Starts watching the DOS layer; failures are written to `out` (nullptr: only counted),
  // each first given to `asNamed` (where set) to name its files as the user knows them.
  // `unpacked` is the folder an archive played was unpacked into ("" for none): advice names
  // its files by their places in the archive.
  explicit PlayDiagnostics(FILE* out, std::function<void(Problem*)> asNamed = nullptr, const std::string& unpacked = "");
  ~PlayDiagnostics();
  PlayDiagnostics(const PlayDiagnostics&) = delete;
  PlayDiagnostics& operator=(const PlayDiagnostics&) = delete;

  // Looks at the player after a message was handled and writes what it newly shows.
  void AfterMessage();
  // The errors written so far.
  int errors() const { return shown_.Count(Severity::kError); }

 private:
  struct LineRead {
    std::string hostPath;
    std::string dosPath;
    int32_t line = 0;
    std::string text;
  };
  static void Opened(void* context, const char* dosPath, const char* mode, const std::string& hostPath,
                     const void* file);
  static void Read(void* context, const void* file, const std::string& hostPath, int32_t line, const char* text);
  static void Matched(void* context, const char* dosPath, const DosNameMatch& match);
  void DescribeStep();
  void DescribeScriptOpen();
  // Writes the errors of `found` (and its warnings too, with `warnings`) that were not
  // written before; false when there were no errors.
  bool Show(const Report& found, bool warnings = false);

  FILE* out_;
  std::function<void(Problem*)> asNamed_;
  Report shown_;
  std::map<const void*, std::string> streams_;  // DOS path of each stream opened for text
  LineRead last_;
  Report matched_;          // names matched by their DOS form, not yet written
  bool stepRead_ = false;   // a script line was read since the last look
  bool listRead_ = false;   // a list line was read since the last look
  bool firstLook_ = true;
  bool describing_ = false;
};

// Whether a play run writes diagnostics: when asked (--diagnostics, or --strict) or when
// `err` is a terminal, and never with --quiet.
bool DiagnosticsWanted(bool asked, bool quiet, bool strict, FILE* err);

// A backend that hands everything to another (every one of Backend's functions, those with
// a default too) and has the diagnostics look at the player after each message (when the
// screen is presented).
class DiagnosingBackend : public ForwardingBackend {
 public:
  DiagnosingBackend(Backend* inner, PlayDiagnostics* diagnostics) : ForwardingBackend(inner), diagnostics_(diagnostics) {}
  void Present(const uint8_t* screen) override {
    inner_->Present(screen);
    diagnostics_->AfterMessage();
  }

 private:
  PlayDiagnostics* diagnostics_;
};
