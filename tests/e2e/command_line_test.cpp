// The command line's tables: verbs chosen by the first argument, the forms every option value
// takes, and the option table against the README and the manual page.
#include <gtest/gtest.h>

#include <set>

#include "verbs/command_line.h"
#include "program/options.h"
#include "program/verbs.h"
#include "tests/support/documented_options.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"

namespace {

// A verb of its own, with options of its own, as later verbs will have.
struct ConvertSettings {
  // Written only by the --to setter once it has accepted the value, so it stays empty when the
  // option is missing or refused.
  std::string to;
  std::string input;
  bool quiet = false;
};

// Each entry joins an option's texts to the setter that stores its value, or that fills in the
// error and returns false. The name without a dash, PICTURE, takes the positional argument.
// --quiet has a null value name, which makes --quiet=yes an error.
const OptionSpec<ConvertSettings> kConvertOptions[] = {
    {{"PICTURE", nullptr, nullptr, "", "the picture to convert", kEveryRun},
     [](ConvertSettings* s, const std::string& v, std::string*) {
       s->input = v;
       return true;
     }},
    {{"--to", nullptr, "FORMAT", "Output", "what to convert it to", kEveryRun},
     [](ConvertSettings* s, const std::string& v, std::string* error) {
       // The check comes before the store, so a refused value leaves the settings alone. The
       // setter sees the value after any @ handling: @@mgb arrives as @mgb, and that is what the
       // message quotes.
       if (v != "mgb" && v != "bmp") {
         *error = "--to takes mgb or bmp, not " + v;
         return false;
       }
       s->to = v;
       return true;
     }},
    {{"--quiet", "-q", nullptr, "Output", "say nothing", kEveryRun},
     [](ConvertSettings* s, const std::string&, std::string*) {
       s->quiet = true;
       return true;
     }},
};

// What the verbs of the test table were given.
std::vector<std::string> played;
// A play run with no arguments leaves `played` empty, just as no play run does, so the call itself
// needs this flag.
bool playedAtAll = false;
ConvertSettings converted;
std::string convertError;

int TestPlay(std::span<const std::string> args) {
  playedAtAll = true;
  played.assign(args.begin(), args.end());
  return 0;
}

int TestConvert(std::span<const std::string> args) {
  converted = ConvertSettings{};
  std::vector<const OptionInfo*> given;
  // 7 is neither the 0 of TestPlay nor the 2 of a failed parse, so a test that gets it from
  // RunVerb knows that this verb ran and that its status was passed on unchanged.
  return ParseArguments<ConvertSettings>(args, kConvertOptions, &converted, &given, &convertError) ? 7 : 2;
}

// The entry with a null name is the play run, taken when the first argument names no other verb.
// It must stay first: the usage test takes a span of one entry and expects no text for it.
const Verb kTestVerbs[] = {
    {nullptr, "play", TestPlay},
    {"convert", "convert a picture", TestConvert},
};

// The verbs report through globals, so these are reset before each run; otherwise the results of
// an earlier run could satisfy the next expectation.
int RunTestVerb(const std::vector<std::string>& args) {
  playedAtAll = false;
  played.clear();
  converted = ConvertSettings{};
  convertError.clear();
  return RunVerb(args, kTestVerbs);
}

TEST(CommandLineTest, AVerbIsTheFirstArgumentByNameAndAnythingElseIsThePlayRun) {
  EXPECT_EQ(RunTestVerb({"convert", "--to", "mgb", "in.bmp"}), 7);
  EXPECT_FALSE(playedAtAll);
  EXPECT_EQ(converted.to, "mgb");
  EXPECT_EQ(converted.input, "in.bmp");

  EXPECT_EQ(RunTestVerb({"convert", "--to=bmp", "-q", "x.mgb"}), 7);
  EXPECT_EQ(converted.to, "bmp");
  EXPECT_TRUE(converted.quiet);

  // The verb's options are its own: the play run's are unknown to it, and the other way round.
  EXPECT_EQ(RunTestVerb({"convert", "--headless"}), 2);
  EXPECT_EQ(convertError, "unknown option --headless");
  EXPECT_EQ(RunTestVerb({"convert", "--to", "png"}), 2);
  EXPECT_EQ(convertError, "--to takes mgb or bmp, not png");

  // Near misses that must all reach the play run: no argument, a path, the verb's name as an
  // option's value or later in the line, another case, and a longer word that begins with the
  // name.
  const std::vector<std::vector<std::string>> plays = {
      {}, {"./convert"}, {"--root", "convert"}, {"--headless", "convert", "--to", "mgb"}, {"Convert"}, {"convert2"}};
  for (const auto& args : plays) {
    EXPECT_EQ(RunTestVerb(args), 0);
    EXPECT_TRUE(playedAtAll);
    // The play run gets the whole line, first argument included, whereas a named verb gets only
    // what follows its name.
    EXPECT_EQ(played, args);
  }

  const std::string usage = VerbsUsage(kTestVerbs);
  // The match includes the padding between name and description, so a change of column width in
  // VerbsUsage fails here.
  EXPECT_NE(usage.find("  convert             convert a picture\n"), std::string::npos) << usage;
  EXPECT_EQ(VerbsUsage(std::span<const Verb>(kTestVerbs, 1)), "");
}

TEST(CommandLineTest, ValuesComeSeparateAfterAnEqualsSignOrFromAFile) {
  TempTree tree;
  tree.Write("to.txt", std::string("mgb\r\n"));
  tree.Write("empty.txt", std::string(""));
  // One byte over the limit: 1048576 + 1. The content is no valid format either, so the expected
  // message also shows that the size is checked before the setter sees the value.
  tree.Write("big.txt", std::string((1 << 20) + 1, 'm'));
  // The length is passed because a string built from the bare literal would end at the zero byte
  // and hold only "mg".
  tree.Write("nul.txt", std::string("mg\0b", 4));
  tree.MakeDir("folder");
  const struct {
    std::vector<std::string> args;
    std::string to;     // what --to got
    std::string input;  // what the picture is
    std::string error;  // "" when the line is good
  } kCases[] = {
      {{"--to", "mgb"}, "mgb", "", ""},
      {{"--to=mgb"}, "mgb", "", ""},
      {{"--to", "@" + tree.Path("to.txt")}, "mgb", "", ""},  // one line ending taken off
      {{"--to=@" + tree.Path("to.txt")}, "mgb", "", ""},
      {{"@in.bmp"}, "", "@in.bmp", ""},  // the positional argument is never read from a file
      {{"--to", "@@mgb"}, "", "", "--to takes mgb or bmp, not @mgb"},
      {{"--to", "@" + tree.Path("empty.txt")}, "", "", "--to takes mgb or bmp, not "},
      {{"--to", "@" + tree.Path("missing.txt")}, "", "",
       "--to @" + tree.Path("missing.txt") + ": cannot read " + tree.Path("missing.txt") + ": No such file or directory"},
      {{"--to", "@" + tree.Path("folder")}, "", "",
       "--to @" + tree.Path("folder") + ": cannot read " + tree.Path("folder") + ": Is a directory"},
      {{"--to", "@" + tree.Path("big.txt")}, "", "", "--to @" + tree.Path("big.txt") + ": " + tree.Path("big.txt") + " holds more than 1 MiB"},
      {{"--to", "@" + tree.Path("nul.txt")}, "", "", "--to @" + tree.Path("nul.txt") + ": " + tree.Path("nul.txt") + " holds a zero byte"},
      {{"--to", "@"}, "", "", "--to @: @ names no file"},
      {{"--to"}, "", "", "--to needs a value"},
      {{"--to="}, "", "", "--to takes mgb or bmp, not "},
      {{"--quiet=yes"}, "", "", "--quiet takes no value"},
      {{"-q=yes"}, "", "", "unknown option -q=yes"},
      {{"--too=mgb"}, "", "", "unknown option --too"},
      {{"-"}, "", "", "unknown option -"},
      {{""}, "", "", "unknown option "},
  };
  for (const auto& c : kCases) {
    // Fresh for every case, so a value accepted in one row cannot make a later row pass.
    ConvertSettings settings;
    std::vector<const OptionInfo*> given;
    std::string error;
    const bool ok = ParseArguments<ConvertSettings>(c.args, kConvertOptions, &settings, &given, &error);
    // The error column also decides whether the parse should succeed. Each row has at least one
    // argument, which the messages rely on when they print args[0].
    EXPECT_EQ(ok, c.error.empty()) << c.args[0];
    EXPECT_EQ(error, c.error) << c.args[0];
    // What a refused line leaves in the settings is not part of the contract tested here.
    if (ok) {
      EXPECT_EQ(settings.to, c.to) << c.args[0];
      EXPECT_EQ(settings.input, c.input) << c.args[0];
    }
  }
}

TEST(CommandLineTest, TheFirstBadArgumentIsTheOneReported) {
  ConvertSettings settings;
  std::vector<const OptionInfo*> given;
  std::string error;
  // A value that cannot be taken comes before an unknown option.
  EXPECT_FALSE(ParseArguments<ConvertSettings>({{"--to", "png", "--bogus"}}, kConvertOptions, &settings, &given, &error));
  EXPECT_EQ(error, "--to takes mgb or bmp, not png");
  // Emptied so that the count below covers the second parse alone, whatever the first one
  // recorded.
  given.clear();
  EXPECT_FALSE(ParseArguments<ConvertSettings>({{"-q", "--bogus", "--to", "png"}}, kConvertOptions, &settings, &given, &error));
  EXPECT_EQ(error, "unknown option --bogus");
  // -q was accepted before --bogus stopped the parse, and --to was never reached, so one entry
  // remains. It has to be an ASSERT because given[0] is read next.
  ASSERT_EQ(given.size(), 1u);
  // An option given by its alias is recorded as its table entry, hence --quiet and not -q.
  EXPECT_STREQ(given[0]->name, "--quiet");
}

TEST(CommandLineTest, EveryOptionAndVerbIsInTheReadmeAndTheManualPageAndTheHelp) {
  const std::string readme = ReadSourceFile("README.md");
  const std::string manual = ReadSourceFile("doc/flipshow.1");
  ASSERT_NE(readme.find("## Command line"), std::string::npos);
  ASSERT_NE(manual.find(".SH OPTIONS"), std::string::npos);
  std::set<std::string> names;
  int verbsWithOptions = 0;
  for (const Verb& verb : FlipshowVerbs()) {
    if (verb.name != nullptr) {
      EXPECT_NE(readme.find(std::string("flipshow ") + verb.name), std::string::npos) << verb.name;
      EXPECT_NE(manual.find(Roff(verb.name)), std::string::npos) << verb.name;
    }
    if (verb.options == nullptr) continue;  // a module's verb: its own test checks its rows
    ++verbsWithOptions;
    std::vector<std::string> helpArgs = {"--help"};
    if (verb.name != nullptr) helpArgs.insert(helpArgs.begin(), verb.name);
    const BinaryResult help = RunFlipshow(helpArgs);
    EXPECT_EQ(help.status, 0);
    ExpectOptionsDocumented(verb.name != nullptr ? verb.name : "play", verb.options(), help.out, &names);
  }
  EXPECT_GE(verbsWithOptions, 3);
  // The play run's options, from its own usage text too.
  const std::string usage = UsageText();
  for (const OptionInfo* info : VerbOptionInfos(PlayOptions())) {
    EXPECT_NE(usage.find(std::string(" ") + info->name), std::string::npos) << info->name << " is not in --help";
  }
  // And the README's table of options names no option the program does not have.
  const std::string rowStart = "\n| `-";
  for (size_t at = readme.find(rowStart, readme.find("## Command line")); at != std::string::npos;
       at = readme.find(rowStart, at + 1)) {
    const size_t name = at + rowStart.size() - 1;
    const std::string option = readme.substr(name, readme.find_first_of(" `", name) - name);
    EXPECT_EQ(names.count(option), 1u) << option << " is in the README but not in the program";
  }
  EXPECT_GE(names.size(), 19u);
}

}  // namespace
