// The README's "Writing a show" and the man page document every dash command and placement
// option of the player's tables, and the tables hold what the player does: asked letter by
// letter, a dash letter is a command when it does not play as the one-second pause, a placement
// letter is an option when it changes the view. A new table row needs its documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/player_state.h"
#include "platform/host/services.h"
#include "script/player_rules.h"
#include "script/script_step.h"
#include "tests/support/player_world.h"
#include "tests/support/show_builder.h"
#include "tools/check/check_main.h"
#include "tools/check/reasons.h"

namespace {

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(FLIPSHOW_SOURCE_DIR) + "/" + relative);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class DocumentedCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenPlayerWindow();
    world.tree().Write("A/P.BMP", PatternBmp(2000, 600));
  }
  int16_t Step(const std::string& line) {
    world.tree().Write("A/S.TXT", line + "\r\n");
    if (player.scriptFile != nullptr) DosClose(player.scriptFile);
    OpenScript("A:\\S.TXT");
    HostClearCallLog();
    return RunScriptStep(player.scriptFile);
  }
  // The view fields a picture line leaves.
  std::vector<int> View(const std::string& line) {
    Step(line);
    return {player.viewX, player.viewY, player.viewWidth, player.viewHeight, player.wrapMode,
            player.minX, player.maxX, player.minY, player.maxY};
  }
  PlayerWorld world;
};

TEST_F(DocumentedCommandsTest, EveryDashCommandAndPlacementOptionIsInBothDocuments) {
  const std::string readme = ReadSourceFile("README.md");
  const std::string man = ReadSourceFile("doc/flipshow.1");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(man.empty());

  std::string commands;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    player.stepTimer = 0;
    player.waitingForKey = 0;
    Step(std::string("-") + letter);
    bool pause = false;
    for (const HostCallRecord& call : HostCallLog()) {
      if (call.number == kHostSetTimer && call.args.size() >= 3 && call.args[2] == 1000) pause = true;
    }
    if (player.stepTimer != 0) HostKillTimer(player.mainWindow, player.stepTimer);
    player.stepTimer = 0;
    if (!pause) commands += letter;
  }
  std::string rows;
  for (int i = 0; i < kDashCommandCount; ++i) {
    if (kDashCommands[i].letter != '\0') rows += kDashCommands[i].letter;
  }
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(commands, rows);
  EXPECT_EQ(kDashCommands[kDashCommandCount - 1].letter, '\0');  // the pause takes the rest
  for (char letter : rows) {
    EXPECT_NE(readme.find(std::string("`-") + letter), std::string::npos) << "README lacks -" << letter;
    EXPECT_NE(man.find(std::string("\\-") + letter), std::string::npos) << "man page lacks -" << letter;
  }

  const std::vector<int> plain = View("P.BMP");
  std::string options;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    if (View(std::string("P.BMP ") + letter + "=8") != plain || View(std::string("P.BMP ") + letter + "c") != plain) {
      options += letter;
    }
  }
  std::string optionRows;
  for (int i = 0; i < kPlacementOptionCount; ++i) optionRows += kPlacementOptions[i].letter;
  std::sort(optionRows.begin(), optionRows.end());
  EXPECT_EQ(options, optionRows);
  for (char letter : optionRows) {
    for (const std::string& form : {std::string(1, letter) + "=", std::string(1, letter) + ":",
                                    std::string(1, letter) + "c", std::string(1, letter) + "c:"}) {
      EXPECT_NE(readme.find("`" + form), std::string::npos) << "README lacks " << form;
      EXPECT_NE(man.find(form), std::string::npos) << "man page lacks " << form;
    }
  }
}

// Every finding the checker can give is named by its id in `flipshow check --help` and in the
// manual page, where editors and authors look its id up.
TEST(DocumentedFindingsTest, EveryFindingIdIsInTheHelpAndTheManualPage) {
  const std::string help = CheckUsage();
  const std::string man = ReadSourceFile("doc/flipshow.1");
  for (size_t i = 0; i < static_cast<size_t>(Reason::kCount); ++i) {
    std::string id = ReasonOf(static_cast<Reason>(i)).id;
    EXPECT_NE(help.find(" " + id), std::string::npos) << "flipshow check --help lacks " << id;
    std::string roff;
    for (char c : id) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(man.find(roff), std::string::npos) << "the manual page lacks " << id;
  }
}

}  // namespace
