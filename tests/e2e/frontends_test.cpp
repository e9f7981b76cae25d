// The table of frontends: chosen by name, each with what it can do; a frontend registered by
// the test plays a run and records it through its own operations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "frontend/frontends.h"
#include "frontend/headless_backend.h"
#include "frontend/options.h"
#include "frontend/run.h"
#include "platform/host/screen.h"
#include "tests/e2e/headless_show.h"

namespace {

// A third frontend: the headless clock and keys underneath, but screens handed to the
// recorder by itself, and what the run asked of it kept for the test to see.
struct FakeFrontend {
  static inline FrontendSettings opened;
  static inline int opens = 0;
  static inline int recordCalls = 0;
  static inline int screensRecorded = 0;
  static inline int finishes = 0;
};

class FakeBackend : public ForwardingBackend {
 public:
  explicit FakeBackend(std::unique_ptr<HeadlessBackend> inner) : ForwardingBackend(inner.get()), own_(std::move(inner)) {}
  void Present(const uint8_t* screen) override {
    ForwardingBackend::Present(screen);
    if (recorder_ == nullptr || closed_) return;
    if (last_.empty() || std::memcmp(last_.data(), screen, kScreenBytes) != 0) {
      last_.assign(screen, screen + kScreenBytes);
      recorder_->Show(Now(), screen);
      ++FakeFrontend::screensRecorded;
    }
  }
  bool PollInput(HostInput* input) override {
    const bool got = ForwardingBackend::PollInput(input);
    if (got && input->kind == HostInput::Kind::kClose) closed_ = true;  // no screen after the close
    return got;
  }
  ScreenRecorder* recorder_ = nullptr;

 private:
  std::unique_ptr<HeadlessBackend> own_;
  std::vector<uint8_t> last_;
  bool closed_ = false;
};

const Frontend kFake = {
    "fake", "the test's own", kScriptedKeys | kRecording,
    [](const FrontendSettings& settings, std::string*) -> std::unique_ptr<Backend> {
      FakeFrontend::opened = settings;
      ++FakeFrontend::opens;
      auto inner = std::make_unique<HeadlessBackend>(settings.keys, settings.until, settings.battery);
      inner->EndWhen(settings.ending);
      return std::make_unique<FakeBackend>(std::move(inner));
    },
    [](Backend& backend, ScreenRecorder* recorder) {
      ++FakeFrontend::recordCalls;
      static_cast<FakeBackend&>(backend).recorder_ = recorder;
    },
    nullptr,
    [](Backend&, const FrontendSettings&, std::string*) {
      ++FakeFrontend::finishes;
      return true;
    },
};

class FrontendsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    show.Picture("A.MGB", Pattern(640, 240));
    show.Picture("B.MGB", Plain(640, 240, 2));
    show.Script("SHOW.TXT", "A.MGB\r\n-k\r\nB.MGB\r\n-k\r\n");
    FakeFrontend::opens = FakeFrontend::recordCalls = FakeFrontend::screensRecorded = FakeFrontend::finishes = 0;
    RegisterFrontend(kFake);
  }
  void TearDown() override { UnregisterFrontend("fake"); }

  // A run of the show in this process on the frontend of that name.
  int Play(const std::string& frontend, std::vector<std::string> args) {
    args.insert(args.begin(), {"--headless", "--root", show.tree.Path("drives"), "--keys", "wait:200,Enter,wait:200"});
    Options options;
    std::string error;
    EXPECT_TRUE(ParseOptions(args, &options, &error)) << error;
    options.frontend = frontend;
    return RunPlayer(options);
  }

  HeadlessShow show;
};

TEST_F(FrontendsTest, TheHeadlessOneIsAlwaysThereFirstAndEachIsChosenByName) {
  ASSERT_FALSE(Frontends().empty());
  EXPECT_STREQ(Frontends()[0].name, "headless");
  std::string why;
  for (const Frontend& frontend : Frontends()) {
    EXPECT_EQ(ChooseFrontend(frontend.name, &why), &frontend);
    EXPECT_NE(frontend.open, nullptr) << frontend.name;
    // What a frontend says it can do, it has the operation for.
    EXPECT_EQ((frontend.capabilities & kRecording) != 0, frontend.record != nullptr) << frontend.name;
  }
  EXPECT_NE(FrontendsUsage().find("  fake                the test's own\n"), std::string::npos) << FrontendsUsage();
  EXPECT_EQ(ChooseFrontend("nothing", &why), nullptr);
  EXPECT_EQ(why, "no frontend named nothing");
  Options options;
  EXPECT_EQ(FrontendNameFor(options), "desktop");
  options.headless = true;
  EXPECT_EQ(FrontendNameFor(options), "headless");
  options.frontend = "fake";
  EXPECT_EQ(FrontendNameFor(options), "fake");
}

TEST_F(FrontendsTest, ARegisteredFrontendRecordsTheRunAsTheHeadlessOneDoes) {
  ASSERT_EQ(Play("headless", {"--record", show.out.Path("headless.gif")}), 0);
  EXPECT_EQ(FakeFrontend::opens, 0);
  ASSERT_EQ(Play("fake", {"--record", show.out.Path("fake.gif")}), 0);
  EXPECT_EQ(FakeFrontend::opens, 1);
  EXPECT_EQ(FakeFrontend::recordCalls, 1);
  EXPECT_EQ(FakeFrontend::finishes, 1);
  ASSERT_EQ(FakeFrontend::opened.keys.size(), 1u);  // the Enter, at 200 ms
  EXPECT_EQ(FakeFrontend::opened.keys[0].time, 200u);
  EXPECT_EQ(FakeFrontend::opened.ending, RunEnd::kLoop);  // as any --record run
  EXPECT_GE(FakeFrontend::screensRecorded, 2);  // both pictures
  const std::string gif = show.out.Read("fake.gif");
  ASSERT_GT(gif.size(), 6u);
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");
  EXPECT_TRUE(gif == show.out.Read("headless.gif")) << "the fake frontend's recording differs";
}

TEST_F(FrontendsTest, WhatAFrontendCannotDoIsRefusedBeforeTheRunStarts) {
  EXPECT_EQ(Play("fake", {"--frames", show.out.Path("frames")}), 2);
  EXPECT_EQ(FakeFrontend::opens, 0);
  EXPECT_FALSE(show.out.Exists("frames"));
}

// The files of the source tree that `file` includes in quotes, and those they include, and so on.
std::set<std::string> IncludedFrom(const std::string& file) {
  std::set<std::string> seen;
  std::vector<std::string> next = {file};
  while (!next.empty()) {
    const std::string at = next.back();
    next.pop_back();
    std::ifstream in(std::filesystem::path(FLIPSHOW_SOURCE_DIR) / at);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include \"", 0) != 0) continue;
      const std::string included = line.substr(10, line.find('"', 10) - 10);
      if (seen.insert(included).second) next.push_back(included);
    }
  }
  return seen;
}

TEST(FrontendIncludesTest, TheFrontendsReachNothingOfTheCommandLine) {
  for (const char* file : {"frontend/frontends.h", "frontend/frontends.cpp", "frontend/desktop_loader.h",
                           "frontend/desktop_loader.cpp", "frontend/headless_backend.h", "frontend/headless_backend.cpp",
                           "frontend/sdl_backend.h", "frontend/desktop_module.h", "frontend/gif_recorder.h"}) {
    const std::set<std::string> included = IncludedFrom(file);
    EXPECT_FALSE(included.empty() && std::string(file).find(".cpp") != std::string::npos) << file;
    for (const char* program : {"frontend/options.h", "frontend/run.h", "frontend/verbs.h"}) {
      EXPECT_EQ(included.count(program), 0u) << file << " reaches " << program;
    }
  }
}

}  // namespace
