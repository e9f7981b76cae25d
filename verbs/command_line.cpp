#include "verbs/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// The most a value read from a file may hold, by its ValueLength.
constexpr size_t kValueFileLimit[] = {1 << 20, 16 << 20};
constexpr const char* kValueFileLimitText[] = {"1 MiB", "16 MiB"};
// The usage text: option names from column 2, their help from kHelpColumn, lines up to kWidth.
constexpr size_t kHelpColumn = 22;
constexpr size_t kWidth = 100;

bool IsPositional(const OptionInfo& info) { return info.name[0] != '-'; }

// The option `name` names, or options.size().
size_t FindOption(std::span<const OptionInfo* const> options, const std::string& name) {
  for (size_t i = 0; i < options.size(); ++i) {
    if (IsPositional(*options[i])) continue;
    if (name == options[i]->name || (options[i]->alias != nullptr && name == options[i]->alias)) return i;
  }
  return options.size();
}

size_t FindPositional(std::span<const OptionInfo* const> options) {
  for (size_t i = 0; i < options.size(); ++i) {
    if (IsPositional(*options[i])) return i;
  }
  return options.size();
}

// `text` wrapped to lines of at most `width` characters, every line but the first indented
// by `indent` spaces.
std::string Wrap(const std::string& text, size_t indent, size_t width) {
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

}  // namespace

const OptionInfo kHelpOption = {"--help", "-h", nullptr, "Help", "print this text and exit", kEveryRun};
const OptionInfo kVersionOption = {"--version", "-V", nullptr, "Help", "print the version and exit", kEveryRun};

int RunVerb(std::span<const std::string> args, std::span<const Verb> verbs) {
  const Verb* chosen = nullptr;
  for (const Verb& verb : verbs) {
    if (verb.name == nullptr) {
      if (chosen == nullptr) chosen = &verb;
    } else if (!args.empty() && args[0] == verb.name) {
      return verb.run(args.subspan(1));
    }
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "flipshow: no such command: %s\n", args.empty() ? "" : args[0].c_str());
    return 2;
  }
  return chosen->run(args);
}

std::string UsageRow(const std::string& name, const std::string& text) {
  std::string line = "  " + name;
  line += line.size() + 1 < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : " ";
  return line + Wrap(text, kHelpColumn, kWidth) + "\n";
}

std::string VerbsUsage(std::span<const Verb> verbs) {
  std::string out;
  for (const Verb& verb : verbs) {
    if (verb.name != nullptr) out += UsageRow(verb.name, verb.summary);
  }
  return out.empty() ? out : "\nCommands (flipshow COMMAND --help for their options):\n" + out;
}

std::string OptionsUsage(std::span<const OptionInfo* const> options) {
  std::string out;
  const char* section = nullptr;
  for (const OptionInfo* info : options) {
    if (section == nullptr || std::strcmp(section, info->section) != 0) {
      section = info->section;
      out += section[0] != '\0' ? std::string("\n") + section + ":\n" : "\n";
    }
    std::string names = std::string("  ") + info->name;
    if (info->alias != nullptr) names += std::string(", ") + info->alias;
    if (info->argument != nullptr) names += std::string(" ") + info->argument;
    const std::string help = info->runs == kHeadlessRun ? std::string("(headless) ") + info->help : info->help;
    names += names.size() + 1 < kHelpColumn ? std::string(kHelpColumn - names.size(), ' ') : "\n" + std::string(kHelpColumn, ' ');
    out += names + Wrap(help, kHelpColumn, kWidth) + "\n";
  }
  return out;
}

std::string VerbUsage(const VerbText& text, std::span<const OptionInfo* const> options) {
  bool values = false;
  for (const OptionInfo* info : options) values = values || (!IsPositional(*info) && info->argument != nullptr);
  const std::string forms = values ? "\nEvery value can also be given as --option=VALUE, and read from a file as @FILE (@@ for a\n"
                                     "value that starts with @); -- ends the options.\n"
                                   : "";
  return text.head + OptionsUsage(options) + forms + text.tail;
}

std::string VersionText() { return std::string("flipshow ") + FLIPSHOW_VERSION + "\n"; }

std::string BadCommandLine(const VerbText& text, const std::string& reason) {
  return text.command + ": " + reason + " (see " + text.command + " --help)\n";
}

int AnswerCommand(CommandAnswer answer, const VerbText& text, std::span<const OptionInfo* const> options,
                  const std::string& error, std::FILE* out, std::FILE* err) {
  switch (answer) {
    case CommandAnswer::kRun:
      return kRunTheVerb;
    case CommandAnswer::kHelp:
      std::fputs(VerbUsage(text, options).c_str(), out);
      return 0;
    case CommandAnswer::kVersion:
      std::fputs(VersionText().c_str(), out);
      return 0;
    case CommandAnswer::kBad:
      break;
  }
  std::fputs(BadCommandLine(text, error).c_str(), err);
  return 2;
}

namespace {

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

bool TakeRootFolder(const std::string& value, std::string* root, std::string* error) {
  *root = value;
  if (IsFolder(value)) return true;
  *error = "--root: no such folder: " + value;
  return false;
}

bool TakeDriveFolder(const std::string& value, std::vector<std::pair<char, std::string>>* drives, std::string* error) {
  if (value.size() < 3 || value[1] != '=' || !std::isalpha(static_cast<unsigned char>(value[0]))) {
    *error = "--drive takes X=DIR, not " + value;
    return false;
  }
  if (!IsFolder(value.substr(2))) {
    *error = "--drive: no such folder: " + value.substr(2);
    return false;
  }
  drives->emplace_back(static_cast<char>(std::toupper(static_cast<unsigned char>(value[0]))), value.substr(2));
  return true;
}

bool ExpandValue(const std::string& option, std::string* value, std::string* error, ValueLength length) {
  if (value->empty() || (*value)[0] != '@') return true;
  if (value->rfind("@@", 0) == 0) {
    value->erase(0, 1);
    return true;
  }
  const std::string path = value->substr(1);
  auto fail = [&](const std::string& why) {
    *error = option + " " + *value + ": " + why;
    return false;
  };
  if (path.empty()) return fail("@ names no file");
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return fail("cannot read " + path + ": " + std::strerror(errno));
  const size_t limit = kValueFileLimit[static_cast<size_t>(length)];
  std::string text;
  char buffer[65536];
  size_t n = 0;
  while (text.size() <= limit && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  const bool readFailed = std::ferror(in) != 0;
  const int readErrno = errno;
  std::fclose(in);
  if (readFailed) return fail("cannot read " + path + ": " + std::strerror(readErrno));
  if (text.size() > limit) {
    return fail(path + " holds more than " + kValueFileLimitText[static_cast<size_t>(length)]);
  }
  if (text.find('\0') != std::string::npos) return fail(path + " holds a zero byte");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  *value = text;
  return true;
}

bool FindArguments(std::span<const std::string> args, std::span<const OptionInfo* const> options,
                   std::vector<FoundArgument>* found, std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || (!arg.empty() && arg[0] != '-')) {
      const size_t positional = FindPositional(options);
      if (positional == options.size()) {
        *error = "unexpected argument " + arg;
        return false;
      }
      found->push_back({positional, arg});
      continue;
    }
    // "--opt=value" is "--opt value".
    const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const size_t option = FindOption(options, name);
    if (option == options.size()) {
      *error = "unknown option " + name;
      return false;
    }
    std::string value;
    if (options[option]->argument == nullptr) {
      if (equals != std::string::npos) {
        *error = name + " takes no value";
        return false;
      }
    } else {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        *error = name + " needs a value";
        return false;
      }
      if (!ExpandValue(name, &value, error, options[option]->length)) return false;
    }
    found->push_back({option, value});
  }
  return true;
}
