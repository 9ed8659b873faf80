// The --keys script: parsing, its errors, and one step per frame.
#include <gtest/gtest.h>

#include "pc/keyboard/pc_keys.h"
#include "run/key_script.h"

namespace {

using namespace pc;
using namespace run;

KeyScript script_of(std::string_view text) {
  std::string error;
  auto script = KeyScript::parse(std::string(text), error);
  EXPECT_TRUE(script) << text << ": " << error;
  return script ? std::move(*script) : KeyScript{};
}
std::vector<ScriptStep> parse_ok(std::string_view text) { return script_of(text).steps(); }
std::string error_of(std::string_view text) {
  std::string error;
  EXPECT_FALSE(KeyScript::parse(std::string(text), error)) << text;
  return error;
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
                                            pc::keys::UP,
                                            pc::keys::function_key(12),
                                            pc::keys::CTRL_C,
                                            BreakKey{},
                                            Wait{3},
                                            Wait{0}};
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(parse_ok("").empty());
  EXPECT_TRUE(parse_ok("   ").empty());
}

TEST(KeyScript, CommentsRunToTheEndOfTheLine) {
  EXPECT_EQ(parse_ok("# a log\n+ # frames 20\n- #x\nhash"),
            (std::vector<ScriptStep>{Keystroke{'+', 0}, Keystroke{'-', 0}, Keystroke{'#', 0}}));
  EXPECT_TRUE(parse_ok("#").empty());
}

TEST(KeyScript, BadTokensAreNamedWithTheirLine) {
  for (const char* bad :
       {"upp", "wait:", "wait:x", "wait:-1", "wait:1x", "F1", "\x01", "\xff", "+ nope"}) {
    EXPECT_NE(error_of(bad).find("unknown key"), std::string::npos) << bad;
  }
  EXPECT_NE(error_of("+ bogus -").find("line 1: unknown key 'bogus'"), std::string::npos);
  EXPECT_NE(error_of("+\n# x\n\n-\nbogus").find("line 5:"), std::string::npos);
  for (const char* long_wait :
       {"wait:1000000001", "wait:99999999999", "wait:99999999999999999999"}) {
    const std::string e = error_of(long_wait);
    EXPECT_NE(e.find("waits too long (wait:N takes N up to 1000000000)"), std::string::npos) << e;
  }
  EXPECT_EQ(parse_ok("wait:1000000000"), (std::vector<ScriptStep>{Wait{1'000'000'000}}));
}

TEST(KeyScript, KnowsWhetherItCanEndTheProgram) {
  EXPECT_FALSE(script_of("+ - up wait:9 # esc").can_end_the_program());
  EXPECT_TRUE(script_of("+ esc").can_end_the_program());
  EXPECT_TRUE(script_of("ctrl-break").can_end_the_program());
}

// A key log writes each keystroke as a token: every one of the 65,536
// keystrokes must read back as itself.
TEST(KeyScript, EveryKeystrokesTokenReadsBackAsIt) {
  std::string text;
  std::vector<ScriptStep> want;
  for (int ch = 0; ch < 256; ++ch) {
    for (int scan = 0; scan < 256; ++scan) {
      const Keystroke k{static_cast<uint8_t>(ch), static_cast<uint8_t>(scan)};
      text += pc::keys::token_of(k) + (scan % 16 == 15 ? "\n" : " ");
      want.push_back(k);
    }
  }
  EXPECT_EQ(parse_ok(text), want);
  EXPECT_EQ(pc::keys::token_of(pc::keys::UP), "up");
  EXPECT_EQ(pc::keys::token_of({'#', 0}), "hash");
  EXPECT_EQ(pc::keys::token_of({1, 30}), "key:1:30");
  for (const char* bad :
       {"key:", "key:1", "key:1:", "key::2", "key:256:0", "key:1:2:3", "key:x:1"}) {
    EXPECT_NE(error_of(bad).find("unknown key"), std::string::npos) << bad;
  }
}

TEST(KeyScript, OneStepPerFrameAndWaitsSkipFrames) {
  KeyScript script = script_of("+ wait:2 - wait:0 up  # the end\n");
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
  KeyScript script = script_of("ctrl-break");
  Keyboard K;
  script.type_next(K);
  EXPECT_TRUE(K.break_pressed());
  EXPECT_TRUE(K.KEYPRESSED());
}

}  // namespace
