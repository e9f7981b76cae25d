// The command line as tables: a table of verbs (the first argument chooses one; without one the
// default verb runs), and for each verb a table of its options, from which the parsing, the
// usage text and the documentation test all come.
//
// Forms every option of every verb takes: `--opt value` and `--opt=value`; a value `@FILE` is
// the content of FILE (without its last line ending; at most 1 MiB, 16 MiB for a list), `@@...`
// a value that starts with `@`; `--` ends the options (what follows is positional). Every verb
// takes `--help`/`-h` and `--version`/`-V` besides its table, and says a bad command line in one
// form: "flipshow VERB: REASON (see flipshow VERB --help)", exit status 2.
#pragma once
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The runs an option applies to.
enum RunKinds : unsigned {
  kWindowRun = 1,
  kHeadlessRun = 2,
  kEveryRun = kWindowRun | kHeadlessRun,
};

// How long a value read from @FILE may be: a line of text (1 MiB), or a list (16 MiB: the keys
// of a long recording, say).
enum class ValueLength : unsigned char { kLine, kList };

// What the usage text and the parser know of an option.
struct OptionInfo {
  const char* name;      // "--root"; a name that does not start with '-' is the positional argument
  const char* alias;     // another name ("-h"), or nullptr
  const char* argument;  // the value's placeholder ("DIR"); nullptr for a switch
  const char* section;   // heading it is listed under in the usage text ("" for none)
  const char* help;      // what it does, one paragraph
  unsigned runs;         // RunKinds it applies to
  ValueLength length = ValueLength::kLine;
};

template <class Settings>
struct OptionSpec {
  OptionInfo info;
  // Takes the option's value ("" for a switch) into the settings. False with a one-line reason.
  bool (*take)(Settings* settings, const std::string& value, std::string* error);
};

// One verb: `flipshow NAME [its options]`.
struct Verb {
  const char* name;     // the first argument that chooses it; nullptr for the default verb
  const char* summary;  // one line for the usage text
  // Runs with the arguments after the verb's name; the process exit status.
  int (*run)(std::span<const std::string> args);
  // Its options as its usage text lists them (the common ones included); nullptr when the
  // program does not hold them (a verb whose module has them).
  std::vector<const OptionInfo*> (*options)() = nullptr;
};

// Runs the verb the first argument names, or else the default verb with all the arguments.
// Verbs are recognised only as the first argument, and only by their exact names.
int RunVerb(std::span<const std::string> args, std::span<const Verb> verbs);

// One row of a usage text's list: the name from column 2, the text wrapped beside it.
std::string UsageRow(const std::string& name, const std::string& text);

// The usage text's list of the verbs that have names ("" when there are none).
std::string VerbsUsage(std::span<const Verb> verbs);

// The usage text's option lines: each section's heading, then each option with its help
// wrapped beside it.
std::string OptionsUsage(std::span<const OptionInfo* const> options);

// The value of an option as given: `@FILE` read from FILE, `@@x` as `@x`, anything else as it
// is. False with a one-line reason naming the file.
bool ExpandValue(const std::string& option, std::string* value, std::string* error,
                 ValueLength length = ValueLength::kLine);

// One option or positional argument found on the command line, in order.
struct FoundArgument {
  size_t option;      // index into the table
  std::string value;  // its value, expanded ("" for a switch)
};

// Finds the options in `args` (index and value, in order, in *found). False with a one-line
// reason for the first argument that is not one, or whose value is missing or unreadable;
// *found then holds the arguments before it.
bool FindArguments(std::span<const std::string> args, std::span<const OptionInfo* const> options,
                   std::vector<FoundArgument>* found, std::string* error);

template <class Settings>
std::vector<const OptionInfo*> InfosOf(std::span<const OptionSpec<Settings>> table) {
  std::vector<const OptionInfo*> infos;
  for (const OptionSpec<Settings>& spec : table) infos.push_back(&spec.info);
  return infos;
}

// Takes one option's value; a refusal that says no reason of its own is "OPTION takes
// ARGUMENT, not VALUE".
template <class Settings>
bool TakeFound(const OptionSpec<Settings>& spec, Settings* settings, const std::string& value, std::string* error) {
  error->clear();
  if (spec.take(settings, value, error)) return true;
  if (error->empty()) {
    *error = std::string(spec.info.name) + " takes " + (spec.info.argument ? spec.info.argument : "no value") +
             ", not " + value;
  }
  return false;
}

// The options every verb takes besides those of its table, answered by the command line itself.
extern const OptionInfo kHelpOption;     // --help, -h: the usage text on stdout, exit status 0
extern const OptionInfo kVersionOption;  // --version, -V: the version on stdout, exit status 0

// A verb's options as its usage text lists them: its table's, then the common ones.
template <class Settings>
std::vector<const OptionInfo*> VerbOptionInfos(std::span<const OptionSpec<Settings>> table) {
  std::vector<const OptionInfo*> infos = InfosOf(table);
  infos.push_back(&kHelpOption);
  infos.push_back(&kVersionOption);
  return infos;
}

// What a command line asks for once it is read.
enum class CommandAnswer {
  kRun,      // the verb runs with the settings
  kHelp,     // --help came first (before any argument that could not be taken)
  kVersion,  // --version came first
  kBad,      // an argument could not be taken: the reason is in the error
};

// Parses `args` against a verb's table into `settings`, taking `--help` and `--version` too;
// the options of the table given, in order, in *given. The first of --help, --version and an
// argument that cannot be taken decides: kBad with a one-line reason in *error.
template <class Settings>
CommandAnswer ParseCommand(std::span<const std::string> args, std::span<const OptionSpec<Settings>> table,
                           Settings* settings, std::vector<const OptionInfo*>* given, std::string* error) {
  const std::vector<const OptionInfo*> infos = VerbOptionInfos(table);
  std::vector<FoundArgument> found;
  std::string notFound;
  const bool allFound = FindArguments(args, infos, &found, &notFound);
  for (const FoundArgument& argument : found) {
    if (infos[argument.option] == &kHelpOption) return CommandAnswer::kHelp;
    if (infos[argument.option] == &kVersionOption) return CommandAnswer::kVersion;
    if (!TakeFound(table[argument.option], settings, argument.value, error)) return CommandAnswer::kBad;
    given->push_back(&table[argument.option].info);
  }
  if (!allFound) *error = notFound;
  return allFound ? CommandAnswer::kRun : CommandAnswer::kBad;
}

// Parses `args` against a verb's table into `settings`, the table alone (no --help or
// --version); the options given, in order, in *given. False with a one-line reason for the
// first argument that cannot be taken.
template <class Settings>
bool ParseArguments(std::span<const std::string> args, std::span<const OptionSpec<Settings>> table,
                    Settings* settings, std::vector<const OptionInfo*>* given, std::string* error) {
  std::vector<FoundArgument> found;
  std::string notFound;
  const bool allFound = FindArguments(args, InfosOf(table), &found, &notFound);
  for (const FoundArgument& argument : found) {
    if (!TakeFound(table[argument.option], settings, argument.value, error)) return false;
    given->push_back(&table[argument.option].info);
  }
  if (!allFound) *error = notFound;
  return allFound;
}

// --- Rows shared by the verbs that read a show (play, check, and those to come) --------------

// The folders a show's drives are: --root DIR (DIR/A ... DIR/Z), --drive X=DIR (one drive).
inline constexpr OptionInfo kRootOption = {
    "--root", nullptr, "DIR", "Drives", "drive X: is the folder DIR/X (or DIR/x)", kEveryRun};
inline constexpr OptionInfo kDriveOption = {
    "--drive", nullptr, "X=DIR", "Drives", "drive X: is DIR (repeatable; wins over --root)", kEveryRun};
// The program's own path as the player sees it.
inline constexpr OptionInfo kProgramOption = {"--program", nullptr, "DOSPATH", "Drives",
                                              "the program's own path as the player sees it (default A:\\FLIPSH10.EXE)",
                                              kEveryRun};

// Takes --root's value: a folder that exists. False with "--root: no such folder: DIR".
bool TakeRootFolder(const std::string& value, std::string* root, std::string* error);
// Takes --drive's value X=DIR (X a letter, upper-cased; DIR a folder that exists) into *drives.
bool TakeDriveFolder(const std::string& value, std::vector<std::pair<char, std::string>>* drives, std::string* error);

// What a verb's usage text says around its option lines.
struct VerbText {
  std::string command;  // the verb as messages name it: "flipshow", "flipshow check"
  std::string head;     // the usage line and what the verb does, each line ending in '\n'
  std::string tail;     // what follows the option lines ("" for nothing), each line ending in '\n'
};

// The verb's usage text: its head, its option lines, its tail.
std::string VerbUsage(const VerbText& text, std::span<const OptionInfo* const> options);
// The version line, the same for every verb: "flipshow 1.0\n".
std::string VersionText();
// The one line of a bad command line: "COMMAND: REASON (see COMMAND --help)\n".
std::string BadCommandLine(const VerbText& text, const std::string& reason);

// The exit status of a command line that was answered without running the verb: the usage
// text or the version on `out` (0), or the bad command line on `err` (2). kRunTheVerb for kRun.
constexpr int kRunTheVerb = -1;
int AnswerCommand(CommandAnswer answer, const VerbText& text, std::span<const OptionInfo* const> options,
                  const std::string& error, std::FILE* out, std::FILE* err);

// A verb's whole command line: parsed against its table into `settings` (with `whole`, when
// given, checking the options taken together: false with a one-line reason), and answered
// as AnswerCommand does. kRunTheVerb when the verb is to run.
template <class Settings>
int ReadCommandLine(std::span<const std::string> args, std::span<const OptionSpec<Settings>> table,
                    const VerbText& text, Settings* settings, std::FILE* out, std::FILE* err,
                    bool (*whole)(Settings* settings, std::string* error) = nullptr) {
  std::vector<const OptionInfo*> given;
  std::string error;
  CommandAnswer answer = ParseCommand(args, table, settings, &given, &error);
  if (answer == CommandAnswer::kRun && whole != nullptr && !whole(settings, &error)) answer = CommandAnswer::kBad;
  return AnswerCommand(answer, text, VerbOptionInfos(table), error, out, err);
}
