// The type-ahead buffer, KEYPRESSED and READKEY, and the break.
#include <gtest/gtest.h>

#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/pc_keys.h"
#include "pc/runtime/runtime.h"

namespace {

using pc::Keyboard;
using pc::Keystroke;

TEST(Keyboard, EmptyBufferHasNothingPressed) {
  Keyboard K;
  EXPECT_FALSE(K.KEYPRESSED());
}

TEST(Keyboard, CharactersComeOutInOrder) {
  Keyboard K;
  K.type({'+', 13});
  K.type({'a', 30});
  EXPECT_TRUE(K.KEYPRESSED());
  EXPECT_EQ(K.READKEY(), '+');
  EXPECT_EQ(K.READKEY(), 'a');
  EXPECT_FALSE(K.KEYPRESSED());
}

TEST(Keyboard, ExtendedKeystrokeIsZeroThenScanCode) {
  Keyboard K;
  K.type(pc::keys::UP);
  EXPECT_EQ(K.READKEY(), 0);
  EXPECT_TRUE(K.KEYPRESSED()) << "the scan code is still to be read";
  EXPECT_EQ(K.waiting(), 0);
  EXPECT_EQ(K.READKEY(), 72);
  EXPECT_FALSE(K.KEYPRESSED());
}

TEST(Keyboard, HoldsFifteenAndDropsTheSixteenth) {
  Keyboard K;
  for (int i = 0; i < Keyboard::CAPACITY; ++i) {
    EXPECT_TRUE(K.type({static_cast<uint8_t>('a' + i), 0}));
  }
  EXPECT_FALSE(K.type({'!', 0}));
  EXPECT_EQ(K.waiting(), 15);
  for (int i = 0; i < Keyboard::CAPACITY; ++i) EXPECT_EQ(K.READKEY(), 'a' + i);
  EXPECT_FALSE(K.KEYPRESSED());
  // The ring wraps round.
  for (int round = 0; round < 40; ++round) {
    K.type({static_cast<uint8_t>(round), 1});
    K.READKEY();
    if (round == 0) K.READKEY();
  }
  EXPECT_FALSE(K.KEYPRESSED());
}

TEST(Keyboard, ReadkeyOnAnEmptyBufferIsAnErrorNotAHang) {
  Keyboard K;
  EXPECT_THROW(K.READKEY(), std::logic_error);
}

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

TEST(Keyboard, BreakWinsOverKeysTypedBeforeIt) {
  Keyboard K;
  K.type({'+', 0});
  K.press_break();
  expect_break_halt(K);
}

TEST(Keyboard, BreakWithAFullBufferStillEnds) {
  Keyboard K;
  for (int i = 0; i < 20; ++i) K.type({'a', 0});
  K.press_break();
  expect_break_halt(K);
}

TEST(KeyNames, PcKeystrokes) {
  using pc::keys::by_name;
  const struct {
    const char* name;
    Keystroke key;
  } cases[] = {{"up", {0, 72}},   {"down", {0, 80}},      {"left", {0, 75}},   {"right", {0, 77}},
               {"home", {0, 71}}, {"end", {0, 79}},       {"pgup", {0, 73}},   {"pgdn", {0, 81}},
               {"ins", {0, 82}},  {"del", {0, 83}},       {"f1", {0, 59}},     {"f10", {0, 68}},
               {"f11", {0, 133}}, {"f12", {0, 134}},      {"esc", {27, 1}},    {"enter", {13, 28}},
               {"tab", {9, 15}},  {"backspace", {8, 14}}, {"ctrl-c", {3, 46}}, {"space", {32, 57}}};
  for (const auto& c : cases) {
    const auto key = by_name(c.name);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(*key, c.key) << c.name;
  }
  for (const char* bad : {"f0", "f13", "f01", "F1", "UP", "", "f", "ctrl-break", "wait:1"}) {
    EXPECT_FALSE(by_name(bad).has_value()) << bad;
  }
}

}  // namespace
