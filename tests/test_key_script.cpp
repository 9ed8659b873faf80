// The --keys script: parsing, its errors, and one step per frame.
#include <gtest/gtest.h>

#include "machine/key_script.h"
#include "machine/pc_keys.h"

namespace {

using namespace machine;

std::vector<ScriptStep> parse_ok(std::string_view text) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(parse_key_script(text, steps, error)) << text << ": " << error;
  return steps;
}

TEST(KeyScript, ParsesCharactersNamesBreakAndWaits) {
  const auto steps = parse_ok("  + -\t*\n/ 0 . a up f12 ctrl-c ctrl-break wait:3 wait:0 ");
  const std::vector<ScriptStep> expected = {Keystroke{'+', 0},
                                            Keystroke{'-', 0},
                                            Keystroke{'*', 0},
                                            Keystroke{'/', 0},
                                            Keystroke{'0', 0},
                                            Keystroke{'.', 0},
                                            Keystroke{'a', 0},
                                            pc_keys::UP,
                                            pc_keys::function_key(12),
                                            pc_keys::CTRL_C,
                                            BreakKey{},
                                            Wait{3},
                                            Wait{0}};
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(parse_ok("").empty());
  EXPECT_TRUE(parse_ok("   ").empty());
}

TEST(KeyScript, BadTokensAreNamedInTheError) {
  for (const char* bad : {"upp", "wait:", "wait:x", "wait:-1", "wait:1x", "wait:99999999999", "F1",
                          "\x01", "\xff", "+ nope"}) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(parse_key_script(bad, steps, error)) << bad;
    EXPECT_NE(error.find("unknown key"), std::string::npos) << bad;
    EXPECT_TRUE(steps.empty());
  }
  std::vector<ScriptStep> steps;
  std::string error;
  parse_key_script("+ bogus -", steps, error);
  EXPECT_NE(error.find("'bogus'"), std::string::npos) << error;
}

TEST(KeyScript, OneStepPerFrameAndWaitsSkipFrames) {
  KeyScript script(parse_ok("+ wait:2 - wait:0 up"));
  Keyboard K;
  std::vector<int> per_frame;
  for (int frame = 0; frame < 7; ++frame) {
    script.type_next(K);
    per_frame.push_back(K.KEYPRESSED() ? K.READKEY() : -1);
    if (per_frame.back() == 0) K.READKEY();
  }
  EXPECT_EQ(per_frame, (std::vector<int>{'+', -1, -1, '-', 0, -1, -1}));
  EXPECT_TRUE(script.finished());
}

TEST(KeyScript, BreakStepPressesTheBreak) {
  KeyScript script(parse_ok("ctrl-break"));
  Keyboard K;
  script.type_next(K);
  EXPECT_TRUE(K.break_pressed());
  EXPECT_TRUE(K.KEYPRESSED());
}

}  // namespace
