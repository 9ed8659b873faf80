// The type-ahead buffer, KEYPRESSED and READKEY, and the break.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/pc_keys.h"
#include "pc/runtime/runtime.h"
#include "scope/scope_state.h"

namespace {

using pc::Keyboard;
using pc::Keystroke;

TEST(Keyboard, EmptyBufferHasNothingPressed) {
  Keyboard K;
  EXPECT_FALSE(K.KEYPRESSED());
}

// Both scan codes, 13 and 30, stay unread: a keystroke with a nonzero character gives READKEY that
// character alone.
TEST(Keyboard, CharactersComeOutInOrder) {
  Keyboard K;
  K.type({'+', 13});
  K.type({'a', 30});
  EXPECT_TRUE(K.KEYPRESSED());
  EXPECT_EQ(K.READKEY(), '+');
  EXPECT_EQ(K.READKEY(), 'a');
  EXPECT_FALSE(K.KEYPRESSED());
}

// A keystroke with character 0 takes two READKEY calls, so KEYPRESSED has to stay true between
// them.
TEST(Keyboard, ExtendedKeystrokeIsZeroThenScanCode) {
  Keyboard K;
  K.type(pc::keys::UP);
  EXPECT_EQ(K.READKEY(), 0);
  EXPECT_TRUE(K.KEYPRESSED()) << "the scan code is still to be read";
  EXPECT_EQ(K.READKEY(), 72);
  EXPECT_FALSE(K.KEYPRESSED());
}

TEST(Keyboard, HoldsFifteenAndDropsTheSixteenth) {
  Keyboard K;
  for (int i = 0; i < Keyboard::CAPACITY; ++i) {
    EXPECT_TRUE(K.type({static_cast<uint8_t>('a' + i), 0}));
  }
  // A full buffer refuses the new keystroke and keeps the old ones, so the reads below give 'a' to
  // 'o' and no '!'.
  EXPECT_FALSE(K.type({'!', 0}));
  for (int i = 0; i < Keyboard::CAPACITY; ++i) EXPECT_EQ(K.READKEY(), 'a' + i);
  EXPECT_FALSE(K.KEYPRESSED());
  // The ring wraps round.
  for (int round = 0; round < 40; ++round) {
    K.type({static_cast<uint8_t>(round), 1});
    K.READKEY();
    // Round 0 types character 0, which reads as an extended keystroke: 0, then scan code 1.
    // Without this second read the 1 would stay behind and the final KEYPRESSED check would fail.
    if (round == 0) K.READKEY();
  }
  EXPECT_FALSE(K.KEYPRESSED());
}

TEST(Keyboard, ReadkeyOnAnEmptyBufferIsAnErrorNotAHang) {
  Keyboard K;
  EXPECT_THROW(K.READKEY(), std::logic_error);
}

// Returns void because FAIL() leaves the function with a plain return. An exception other than
// Halt passes through and fails the calling test.
void expect_break_halt(Keyboard& K) {
  try {
    K.READKEY();
    FAIL() << "READKEY returned after a break";
  } catch (const pc::Halt& h) {
    EXPECT_EQ(h.code, 255);
    EXPECT_EQ(h.stdout_text, "^C\n");
  }
}

TEST(Keyboard, BreakLeavesAKeystrokeAndEndsAtTheNextRead) {
  Keyboard K;
  K.press_break();
  EXPECT_TRUE(K.KEYPRESSED());
  expect_break_halt(K);
}

// The '+' is still unread when the break comes, yet the first READKEY throws instead of returning
// it.
TEST(Keyboard, BreakWinsOverKeysTypedBeforeIt) {
  Keyboard K;
  K.type({'+', 0});
  K.press_break();
  expect_break_halt(K);
}

// Of the 20 keystrokes 15 fit and 5 are dropped, so the break has to get through with no slot
// free.
TEST(Keyboard, BreakWithAFullBufferStillEnds) {
  Keyboard K;
  for (int i = 0; i < 20; ++i) K.type({'a', 0});
  K.press_break();
  expect_break_halt(K);
}

// Every name a script may use types a keystroke of its own, which prints
// back as that name (a key log replays with the names it was typed with);
// and the keys the panel reads are the ones its arrows are.
TEST(KeyNames, EachNameIsOneKeystrokeAndPrintsBackAsItself) {
  using pc::keys::by_name;
  std::vector<std::string> names = {"esc",  "enter", "tab",   "backspace", "space", "up",
                                    "down", "left",  "right", "home",      "end",   "pgup",
                                    "pgdn", "ins",   "del",   "ctrl-c"};
  for (int n = 1; n <= 12; ++n) names.push_back("f" + std::to_string(n));
  std::set<std::pair<int, int>> seen;
  for (const auto& name : names) {
    const auto key = by_name(name);
    // ASSERT, not EXPECT: the lines below dereference key, which is undefined for an empty
    // optional.
    ASSERT_TRUE(key.has_value()) << name;
    EXPECT_EQ(pc::keys::token_of(*key), name);
    // The pair is compared because extended keys share character 0 and differ only in scan code.
    EXPECT_TRUE(seen.insert({key->ch, key->scan}).second) << name << " types another's keystroke";
    EXPECT_TRUE(key->scan != 0) << name << " has the scan code of its key";
  }
  EXPECT_EQ(pc::keys::UP.scan, scope::UP);
  EXPECT_EQ(pc::keys::DOWN.scan, scope::DOWN);
  EXPECT_EQ(pc::keys::LEFT.scan, scope::LEFT);
  EXPECT_EQ(pc::keys::RIGHT.scan, scope::RIGHT);
  EXPECT_EQ(pc::keys::ESC.ch, scope::ESC);
  // Names are matched exactly: lower case, no leading zero, and function keys from 1 to 12 only.
  for (const char* bad : {"f0", "f13", "f01", "F1", "UP", "", "f", "ctrl-break", "wait:1"}) {
    EXPECT_FALSE(by_name(bad).has_value()) << bad;
  }
}

}  // namespace
