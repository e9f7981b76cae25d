// The command line as tables: a table of verbs (the first argument chooses one; without one the
// default verb runs), and for each verb a table of its options, from which both the parsing and
// the usage text come.
//
// Forms every option takes: `--opt value` and `--opt=value`; a value `@FILE` is the content of
// FILE (without its last line ending; at most 1 MiB, 16 MiB for a list), `@@...` a value that
// starts with `@`.
#pragma once
#include <span>
#include <string>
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
};

// Runs the verb the first argument names, or else the default verb with all the arguments.
// Verbs are recognised only as the first argument, and only by their exact names.
int RunVerb(std::span<const std::string> args, std::span<const Verb> verbs);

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

// Parses `args` against a verb's table into `settings`; the options given, in order, in
// *given. False with a one-line reason for the first argument that cannot be taken.
template <class Settings>
bool ParseArguments(std::span<const std::string> args, std::span<const OptionSpec<Settings>> table,
                    Settings* settings, std::vector<const OptionInfo*>* given, std::string* error) {
  std::vector<FoundArgument> found;
  std::string notFound;
  const bool allFound = FindArguments(args, InfosOf(table), &found, &notFound);
  for (const FoundArgument& argument : found) {
    if (!table[argument.option].take(settings, argument.value, error)) return false;
    given->push_back(&table[argument.option].info);
  }
  if (!allFound) *error = notFound;
  return allFound;
}
