// The converter as a program: what it says about pictures the player will not show whole and
// names a script cannot give, one line for each file it cannot convert (and nothing left of
// that file's OUT), batches into a folder, and the module the program loads.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "platform/byte_order.h"
#include "tests/support/run_binary.h"
#include "tests/tools/convert_fixture.h"
#include "tests/tools/picture_inputs.h"
#include "verbs/convert/module.h"

namespace {

// Adds a second way to run the converter. Convert, from the base class, calls ConvertMain inside
// this process and suits checks of messages; Run starts the built program, so exit status, stdout
// and stderr are those a user would get.
class ConvertCliTest : public ConvertTest {
 protected:
  BinaryResult Run(const std::vector<std::string>& args) const { return RunProgram(FLIPSHOW_CONVERT_BINARY, args); }
};

// The expected sizes follow one rule: width stops at 4096, and height stops at 1008 divided by the
// number of 1024-pixel steps the width takes. A width of 2100 takes three steps, so 336 rows are
// shown; 4000 takes four, so 252; 100 takes one, so 1008.
TEST_F(ConvertCliTest, SaysHowMuchOfAPictureThePlayerShowsAndHowToFitIt) {
  const struct {
    int width, height;
    std::vector<std::string> options;
    const char* out;
    // For the narrow cases the loss is in columns and depends on the output's packing. An MGB row
    // ends on a multiple of 4 pixels, so 641 offers 640 or 644; a 1-bit BMP ends on a multiple of
    // 8, so 644 offers 640 or 648, while at 4 bits 644 is kept whole.
    std::string said;  // "" for nothing
  } cases[] = {
      {640, 240, {}, "OUT.MGB", ""},
      {4096, 252, {}, "OUT.MGB", ""},
      {1024, 1008, {}, "OUT.BMP", ""},
      {5000, 8, {}, "OUT.MGB", "shows 4096 x 8 of these 5000 x 8 pixels; --fit 4096x252 keeps all of it"},
      {100, 1100, {}, "OUT.BMP", "shows 100 x 1008 of these 100 x 1100 pixels; --fit 1024x1008 keeps all of it"},
      {2100, 600, {}, "OUT.MGB", "shows 2100 x 336 of these 2100 x 600 pixels; --fit 2048x504 keeps all of it"},
      {4000, 300, {}, "OUT.PNG", "shows 4000 x 252 of these 4000 x 300 pixels; --fit 4096x252 keeps all of it"},
      {641, 10, {}, "OUT.MGB", "shows 640 x 10 of these 641 x 10 pixels; --width 640 or --width 644 keeps every column"},
      {644, 10, {"--bits", "1"}, "OUT.BMP", "shows 640 x 10 of these 644 x 10 pixels; --width 640 or --width 648"},
      {644, 10, {"--bits", "4"}, "OUT.BMP", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.out);
    Write("in.png", PngFile(PhotoLike(c.width, c.height, 1), 3));
    std::vector<std::string> args = c.options;
    args.push_back(Path("in.png"));
    args.push_back(Path(c.out));
    std::string said;
    // A warning does not make the conversion fail: the status stays 0 whether or not something is
    // said.
    ASSERT_EQ(Convert(args, &said), 0);
    if (c.said.empty()) {
      EXPECT_EQ(said, "");
    } else {
      ASSERT_EQ(Lines(said).size(), 1u) << said;
      EXPECT_NE(said.find(Path(c.out) + ": warning: the player " + c.said), std::string::npos) << said;
    }
  }
}

// Here the loss happens on reading, so the message names IN and not OUT. The whole text is
// compared, which also proves that no second warning follows: the picture written is already 4096
// wide and the player shows it all.
TEST_F(ConvertCliTest, SaysWhenAnMgbInputHasMoreThanThePlayerKeeps) {
  Write("wide.mgb", EncodeMgb(LevelPattern(4101, 3), MgbRows::kCoded));
  std::string said;
  ASSERT_EQ(Convert({Path("wide.mgb"), Path("OUT.MGB")}, &said), 0);
  EXPECT_EQ(said, "flipshow convert: " + Path("wide.mgb") +
                      ": the player keeps 4096 x 3 of its 4101 x 3 pixels; only those are converted\n");
  EXPECT_EQ(LoadWithPlayer(tree_.root(), "OUT.MGB").width, 4096);
}

// Length is counted in CP932 bytes, not in characters: the three kanji take two bytes apiece, 6 in
// all, and fit the 8 of an 8.3 name. A name that is merely too long gets its short form in the
// warning; one with two dots or a space gets no suggestion.
TEST_F(ConvertCliTest, WarnsOfNamesThatAScriptCannotGive) {
  Write("in.png", PngFile(PhotoLike(8, 8, 1), 3));
  const struct {
    std::string out;
    std::string said;  // "" for nothing
  } cases[] = {
      {"PIC.MGB", ""},
      {"pic.bmp", ""},
      {"ﾃｽﾄ.MGB", ""},
      {"風景画.MGB", ""},
      {"landscape.MGB", "the name has no 8.3 form; a script names it LANDSCAP.MGB"},
      {"ab.mgbx.bmp", "the name has no 8.3 form that DOS opens"},
      {"pic .bmp", "the name has no 8.3 form that DOS opens"},
      {"é.MGB", "the name has no CP932 form"},
      {"landscape.png", ""},  // a preview is not for the player
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    std::string said;
    ASSERT_EQ(Convert({Path("in.png"), Path(c.out)}, &said), 0);
    // The file is written under the name as given, even when a script would need another one.
    EXPECT_TRUE(tree_.Exists(c.out));
    if (c.said.empty()) {
      EXPECT_EQ(said, "");
    } else {
      ASSERT_EQ(Lines(said).size(), 1u) << said;
      EXPECT_NE(said.find(Path(c.out) + ": warning: " + c.said), std::string::npos) << said;
    }
  }
}

// A PNG whose header gives another size (the chunk's checksum is not checked by decoders
// that refuse the size first).
std::vector<uint8_t> WithPngSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
  // The size starts at byte 16, after the 8-byte signature and the length and type of the first
  // chunk, and is stored high byte first. 100000 is 0x000186A0, so the four passes write 00, 01,
  // 86 and A0. The input must hold at least 24 bytes.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  return png;
}

// A JPEG whose frame header gives another size.
std::vector<uint8_t> WithJpegSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
  // Starts after the two-byte start marker. Writing the bound as i + 9 < size keeps i + 8 inside
  // the data and cannot wrap round for a tiny input, as size - 9 would.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    // C0 marks a baseline frame and C2 a progressive one. Two length bytes and one precision byte
    // follow the marker, so the height is at i + 5 and the width after it. 65000 is 0xFDE8 and
    // goes in as FD, E8. With neither marker present the bytes come back unchanged.
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

// Keeps the first `keep` bytes of a copy, so the caller's whole file can be damaged again in
// another way. A `keep` beyond the size would pad with zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// Starts from a sound file in each format and spoils one thing at a time, so that a refusal can be
// put down to that one change. Status 1 means a picture failed; a wrong command line gives 2.
TEST_F(ConvertCliTest, ABadInputGetsOneLineAndLeavesNoOut) {
  const RgbaPicture p = LevelColours(LevelPattern(64, 48));
  const std::vector<uint8_t> png = PngFile(p, 3), jpeg = MagickFile(p, "JPEG", 90), gif = MagickFile(p, "GIF");
  const std::vector<uint8_t> bmp = BmpFile(p, {40, 24}), rle = BmpFile(p, {40, 8, BmpCompression::kRle8});
  const std::vector<uint8_t> tga = TgaFile(p, false), pnm = PnmFile(p, 6);
  const std::vector<uint8_t> mgb = EncodeMgb(LevelPattern(64, 48), MgbRows::kCoded);
  std::vector<uint8_t> bmpHuge = bmp;
  // Bytes 18 and 22 of a BMP hold width and height, low byte first. 0x40000000 is still positive
  // as a signed 32-bit number, but the product of the two is 2^60, which overflows 32-bit
  // arithmetic.
  PutLe32(&bmpHuge, 18, 0x40000000);
  PutLe32(&bmpHuge, 22, 0x40000000);
  std::vector<uint8_t> mgbNoWidth = mgb;
  PutLe32(&mgbNoWidth, 4, 0);
  std::vector<uint8_t> mgbBadType = mgb;
  // Both spoiled MGB headers are expected to be reported at byte 12, not at the byte that was
  // changed, whereas the file cut to 3 bytes stops at byte 3.
  mgbBadType[0] = 2;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    // A fragment to be found anywhere in the line. Some cases ask only for the format's name,
    // which leaves the rest of the wording free.
    const char* reason;
  } cases[] = {
      {"empty.png", {}, "is empty"},
      {"text.png", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a picture of a known format"},
      {"cut.png", Cut(png, png.size() / 2), "ends early"},
      {"cut.jpg", Cut(jpeg, jpeg.size() / 2), "Premature end of JPEG file"},
      {"cut.gif", Cut(gif, gif.size() / 2), "ends early"},
      {"cut.bmp", Cut(bmp, bmp.size() / 2), "BMP"},
      {"cutrle.bmp", Cut(rle, rle.size() - 40), "BMP"},
      {"cut.tga", Cut(tga, tga.size() / 2), "ends early"},
      {"cut.ppm", Cut(pnm, pnm.size() / 2), "PNM"},
      {"cut.mgb", Cut(mgb, mgb.size() / 2), "stopped at byte"},
      {"short.mgb", Cut(mgb, 3), "stopped at byte 3"},
      {"huge.png", WithPngSize(png, 100000, 100000), "PNG"},
      {"huge.jpg", WithJpegSize(jpeg, 65000, 65000), "header gives a size of 65000 x 65000 pixels"},
      {"huge.bmp", bmpHuge, "BMP"},
      {"nowidth.mgb", mgbNoWidth, "stopped at byte 12"},
      {"type2.mgb", mgbBadType, "stopped at byte 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that the count of names below sees nothing from the case
    // before.
    TempTree dir;
    dir.Write(c.name, c.bytes);
    for (const char* out : {"OUT.MGB", "OUT.BMP", "OUT.PNG"}) {
      const BinaryResult r = Run({dir.Path(c.name), dir.Path(out)});
      EXPECT_EQ(r.status, 1);
      ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
      // rfind with position 0 can match only at the start, so this is a test for a prefix: program
      // name, then the path of IN.
      EXPECT_EQ(r.err.rfind("flipshow convert: " + dir.Path(c.name) + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
      EXPECT_FALSE(dir.Exists(out));
    }
    size_t names = 0;
    // Counts whatever is in the folder, so a temporary file left under some other name fails the
    // test too, not just a leftover OUT.
    for (const auto& entry : std::filesystem::directory_iterator(dir.root())) names += entry.exists();
    ASSERT_EQ(names, 1u);  // IN alone
  }
  // A missing file and a folder, and an OUT that was there keeps what it held.
  tree_.MakeDir("folder.png");
  Write("OUT.MGB", {1, 2, 3});
  // The folder's name ends in .png, so its extension alone gives no reason to refuse it.
  for (const char* in : {"missing.png", "folder.png"}) {
    const BinaryResult r = Run({Path(in), Path("OUT.MGB")});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("flipshow convert: " + Path(in) + ": ", 0), 0u) << r.err;
    EXPECT_EQ(ReadHostFile(Path("OUT.MGB")), (std::vector<uint8_t>{1, 2, 3}));
  }
}

TEST_F(ConvertCliTest, APictureIsMadeIntoItselfInPlace) {
  // As `flipshow check` suggests for a BMP the player refuses: IN and OUT the same file.
  const RgbaPicture picture = LevelColours(LevelPattern(64, 16));
  Write("HALL.BMP", BmpFile(picture, {124, 32, BmpCompression::kBitfields}));
  Write("ref.png", PngFile(picture, 3));
  // IN must be read completely before OUT is replaced, or the picture would be lost. The same
  // picture converted from a PNG to a separate file gives the bytes to expect.
  ASSERT_EQ(Run({Path("HALL.BMP"), Path("HALL.BMP")}).status, 0);
  ASSERT_EQ(Run({Path("ref.png"), Path("REF.BMP")}).status, 0);
  EXPECT_EQ(ReadHostFile(Path("HALL.BMP")), ReadHostFile(Path("REF.BMP")));
  EXPECT_EQ(LoadWithPlayer(tree_.root(), "HALL.BMP").status, 0);
  // Names sorts by byte value, which puts capitals before small letters. The full list shows that
  // no working file stays behind.
  EXPECT_EQ(Names(), (std::vector<std::string>{"HALL.BMP", "REF.BMP", "ref.png"}));
}

TEST_F(ConvertCliTest, AnOutThatCannotBeWrittenGetsOneLine) {
  Write("in.png", PngFile(PhotoLike(20, 20, 1), 3));
  // The folder does not exist. The message now begins with OUT's path, since IN was read without
  // trouble.
  for (const std::string out : {"nowhere/OUT.MGB", "nowhere/OUT.PNG"}) {
    const BinaryResult r = Run({Path("in.png"), Path(out)});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("flipshow convert: " + Path(out) + ": cannot be written", 0), 0u) << r.err;
  }
  // Too large for the player's file: said before anything is written.
  Write("long.png", PngFile(PhotoLike(40000, 1, 1), 3));
  const BinaryResult r = Run({Path("long.png"), Path("OUT.BMP")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("too large for a BMP"), std::string::npos) << r.err;
  EXPECT_FALSE(tree_.Exists("OUT.BMP"));
  // Also shows that the converter did not create the missing folder "nowhere".
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.png", "long.png"}));
}

TEST_F(ConvertCliTest, SeveralPicturesGoIntoAFolder) {
  tree_.MakeDir("out");
  Write("a.png", PngFile(PhotoLike(32, 20, 1), 3));
  Write("b.jpg", MagickFile(PhotoLike(40, 30, 2), "JPEG"));
  Write("c.bmp", BmpFile(LevelColours(LevelPattern(16, 8)), {40, 8}));
  Write("bad.gif", {'G', 'I', 'F', '8', '9', 'a'});
  Write("sub/a.png", PngFile(PhotoLike(10, 10, 1), 3));
  // Three runs into one folder. OUT's name is IN's stem with its case kept and the kind's
  // extension in capitals, so the runs do not overwrite each other.
  for (const char* to : {"mgb", "bmp", "png"}) {
    SCOPED_TRACE(to);
    const BinaryResult r = Run({"--to", to, Path("a.png"), Path("b.jpg"), Path("c.bmp"), Path("out")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Names("out"), (std::vector<std::string>{"a.BMP", "a.MGB", "a.PNG", "b.BMP", "b.MGB", "b.PNG", "c.BMP",
                                                    "c.MGB", "c.PNG"}));
  for (const char* name : {"a.MGB", "b.BMP", "c.MGB"}) EXPECT_EQ(LoadWithPlayer(Path("out"), name).status, 0) << name;
  EXPECT_EQ(LoadWithPlayer(Path("out"), "b.MGB").width, 40);

  // A bad picture is passed over with its line; the others are made all the same.
  tree_.MakeDir("out2");
  // sub/a.png would also become a.MGB. The later one is refused rather than written over the
  // first, and the width tells which was kept: 32 for a.png, 10 for sub/a.png. One failure is
  // enough for status 1, and the lines come in the order of the INs.
  BinaryResult r = Run({"--to", "mgb", Path("a.png"), Path("bad.gif"), Path("sub/a.png"), Path("c.bmp"), Path("out2")});
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[0].rfind("flipshow convert: " + Path("bad.gif") + ": ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("flipshow convert: " + Path("sub/a.png") + ": not converted", 0), 0u);
  EXPECT_EQ(Names("out2"), (std::vector<std::string>{"a.MGB", "c.MGB"}));
  EXPECT_EQ(LoadWithPlayer(Path("out2"), "a.MGB").width, 32);  // the first a.png's

  // Several INs need a folder, and a folder needs --to.
  r = Run({Path("a.png"), Path("c.bmp"), Path("x.MGB")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Lines(r.err).size(), 1u);
  r = Run({Path("a.png"), Path("out")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--to"), std::string::npos);
}

TEST_F(ConvertCliTest, ABadCommandLineGetsOneLineAndStatus2) {
  Write("in.png", PngFile(PhotoLike(8, 8, 1), 3));
  // Covers missing names, values out of range or malformed (--fit without a height, --levels with
  // the larger number first), two options that exclude each other, a value given to a plain
  // switch, an unknown option and an OUT of no known kind.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {Path("in.png")},
      {"--bits", "3", Path("in.png"), Path("OUT.BMP")},
      {"--dither", "random", Path("in.png"), Path("OUT.BMP")},
      {"--fit", "640", Path("in.png"), Path("OUT.BMP")},
      {"--fit", "640x240", "--width", "100", Path("in.png"), Path("OUT.BMP")},
      {"--levels", "200,100", Path("in.png"), Path("OUT.BMP")},
      {"--gamma", "0", Path("in.png"), Path("OUT.BMP")},
      {"--coded=yes", Path("in.png"), Path("OUT.MGB")},
      {"--frobnicate", Path("in.png"), Path("OUT.MGB")},
      {Path("in.png"), Path("OUT.TXT")},
  };
  for (const auto& args : bad) {
    const BinaryResult r = Run(args);
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("flipshow convert: ", 0), 0u) << r.err;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.png"}));
  // A name of no known kind is fine with --to.
  EXPECT_EQ(Run({"--to", "bmp", Path("in.png"), Path("OUT.TXT")}).status, 0);
  EXPECT_EQ(LoadWithPlayer(tree_.root(), "OUT.TXT").status, 0);  // the player reads it as a BMP

  // Help that was asked for is no error: it goes to stdout with status 0.
  const BinaryResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: flipshow convert IN... OUT [options]\n", 0), 0u);
  for (const char* option : {"--to", "--bits", "--coded", "--via", "--dither", "--gamma", "--contrast", "--levels",
                             "--fit", "--resize", "--width"}) {
    // `at` is the line break before the option, so at + 3 skips it and the two spaces. For --to, 4
    // characters long, the character looked at is at + 7; it must be a space or a line end, or a
    // longer option with the same beginning would pass.
    const size_t at = help.out.find(std::string("\n  ") + option);
    ASSERT_NE(at, std::string::npos) << option;
    EXPECT_TRUE(help.out[at + 3 + std::strlen(option)] == ' ' || help.out[at + 3 + std::strlen(option)] == '\n') << option;
  }
}

// The shared libraries a program is linked with, as the dynamic linker lists them.
std::string LinkedLibraries(const std::string& program) {
  std::string listed;
  // Error output is joined to the listing so that a failure of ldd shows up in the test's message.
  // The quotes allow spaces in the path, but not a single quote.
  FILE* ldd = popen(("ldd '" + program + "' 2>&1").c_str(), "r");
  if (ldd == nullptr) return listed;
  // A line longer than the buffer arrives in pieces, which are appended in order, so nothing is
  // lost.
  char line[512];
  while (std::fgets(line, sizeof line, ldd) != nullptr) listed += line;
  pclose(ldd);
  return listed;
}

// Compares the `convert` verb of flipshow with the converter run alone, then checks that the
// picture libraries come in only with the module, and last where the module is looked for.
TEST_F(ConvertCliTest, FlipshowConvertLoadsTheModuleThatThePlayerNeverLinks) {
  Write("in.png", PngFile(PhotoLike(200, 100, 6), 3));
  const BinaryResult verb = RunFlipshow({"convert", "--coded", Path("in.png"), Path("VERB.MGB")});
  EXPECT_EQ(verb.status, 0) << verb.err;
  EXPECT_EQ(verb.err, "");
  ASSERT_EQ(Run({"--coded", Path("in.png"), Path("ALONE.MGB")}).status, 0);
  EXPECT_EQ(ReadHostFile(Path("VERB.MGB")), ReadHostFile(Path("ALONE.MGB")));
  const BinaryResult help = RunFlipshow({"convert", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: flipshow convert IN... OUT [options]\n", 0), 0u) << help.out;
  const BinaryResult bad = RunFlipshow({"convert", Path("missing.png"), Path("OUT.MGB")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(Lines(bad.err).size(), 1u) << bad.err;

  const std::string linked = LinkedLibraries(FLIPSHOW_BINARY);
  // Without this check an empty or failed listing would satisfy the two that follow, as they only
  // ask for names to be absent.
  ASSERT_NE(linked.find("libc.so"), std::string::npos) << linked;
  EXPECT_EQ(linked.find("libjpeg"), std::string::npos) << linked;
  EXPECT_EQ(linked.find("GraphicsMagick"), std::string::npos) << linked;

  // A program without the module says so in one line.
  tree_.MakeDir("bin");
  // The copy stands in a folder with no module near it, so neither candidate place holds one at
  // first.
  std::filesystem::copy_file(FLIPSHOW_BINARY, Path("bin/flipshow"));
  const BinaryResult alone = RunProgram(Path("bin/flipshow"), {"convert", Path("in.png"), Path("OUT.MGB")});
  EXPECT_EQ(alone.status, 2);
  const std::vector<std::string> places = ModuleCandidates(Path("bin/flipshow"), FLIPSHOW_CONVERT_MODULE);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], Path("bin/flipshow-convert.so"));
  EXPECT_EQ(alone.err,
            "flipshow convert: the converter cannot be loaded: there is no " + places[0] + " nor " + places[1] + "\n");
  EXPECT_FALSE(tree_.Exists("OUT.MGB"));
  // Installed, the module is in lib/flipshow/ beside bin/.
  std::filesystem::create_directories(std::filesystem::path(places[1]).parent_path());
  // Only the second place is filled, so success shows that the search goes on when the file beside
  // the program is missing.
  std::filesystem::copy_file(FLIPSHOW_CONVERT_MODULE_FILE, places[1]);
  EXPECT_EQ(RunProgram(Path("bin/flipshow"), {"convert", "--coded", Path("in.png"), Path("OUT.MGB")}).status, 0);
  EXPECT_EQ(ReadHostFile(Path("OUT.MGB")), ReadHostFile(Path("ALONE.MGB")));
}

TEST_F(ConvertCliTest, TheModuleConvertsThroughItsOneEntry) {
  // RTLD_NOW resolves the functions the module needs at once, so a missing one fails here and not
  // in the middle of a conversion. RTLD_LOCAL keeps the module's symbols from serving libraries
  // loaded later.
  void* module = dlopen(FLIPSHOW_CONVERT_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  // dlsym gives an untyped address, so nothing checks the signature; FlipshowConvertMain has to
  // match what the module exports.
  auto* entry = reinterpret_cast<FlipshowConvertMain*>(dlsym(module, FLIPSHOW_CONVERT_ENTRY));
  ASSERT_NE(entry, nullptr);
  Write("in.png", PngFile(PhotoLike(120, 90, 3), 3));
  std::vector<std::string> args = {"convert", "--fit", "64x64", "--coded", Path("in.png"), Path("OUT.MGB")};
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which must stay alive and unchanged until the
  // entry returns. args[0] takes the place of a program name.
  for (std::string& a : args) argv.push_back(a.data());
  EXPECT_EQ(entry(static_cast<int>(argv.size()), argv.data()), 0);
  const PlayerLoad load = LoadWithPlayer(tree_.root(), "OUT.MGB");
  EXPECT_EQ(load.status, 0);
  EXPECT_EQ(load.width, 64);
  // 120 x 90 in a 64 x 64 box is limited by its width: 90 * 64 / 120 = 48.
  EXPECT_EQ(load.height, 48);
  // What the module made is what the converter in this program makes.
  const GrayPicture want = Levels(Path("in.png"), {"--fit", "64x64"});
  // Four levels need 2 bits a pixel, so 64 pixels fill 16 bytes. The stored row is longer, and the
  // bytes past the picture are left out of the comparison.
  for (int r = 0; r < 48; ++r) EXPECT_EQ(PackedPrefix(want, r, 16), std::vector<uint8_t>(load.rows[r].begin(), load.rows[r].begin() + 16));
}

}  // namespace
