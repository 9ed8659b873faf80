// One key rule on every backend: a key types in the terminal and in the page
// what it types in the window (tests/test_window_keys.cpp holds the window to
// the same keystrokes), and what the key script's token for it types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "displays/terminal/term_input.h"
#include "displays/web/web_keys.h"
#include "pc/keyboard/pc_keys.h"
#include "run/key_script.h"

namespace {

using namespace displays;

pc::Keystroke typed_by(const std::string& token) {
  std::string error;
  const auto script = run::KeyScript::parse(token, error);
  EXPECT_TRUE(script.has_value()) << token << ": " << error;
  const auto steps = script->steps();
  EXPECT_EQ(steps.size(), 1u) << token;
  return std::get<pc::Keystroke>(steps.at(0));
}

std::vector<pc::Keystroke> terminal_types(std::string_view bytes) {
  TermDecoder d;
  std::vector<TermEvent> out;
  d.feed(bytes, 0, out);
  d.idle(1000, out);
  std::vector<pc::Keystroke> keys;
  for (const TermEvent& e : out) {
    if (e.kind == TermEvent::KEY) keys.push_back(e.key);
  }
  return keys;
}

TEST(KeyRule, TheTerminalAndThePageTypeWhatTheWindowTypes) {
  using web_keys::CTRL;
  using web_keys::SHIFT;
  const struct {
    const char* what;
    const char* token;     // what the window types, as the key script writes it
    const char* terminal;  // the bytes a terminal sends
    const char* key;       // the page's KeyboardEvent key, code and modifiers
    const char* code;
    unsigned held;
  } cases[] = {
      // The keypad types the characters its keys are labelled with.
      {"keypad +", "+", "\x1bOk", "+", "NumpadAdd", 0},
      {"keypad -", "-", "\x1bOm", "-", "NumpadSubtract", 0},
      {"keypad *", "*", "\x1bOj", "*", "NumpadMultiply", 0},
      {"keypad /", "/", "\x1bOo", "/", "NumpadDivide", 0},
      {"keypad .", ".", "\x1bOn", ".", "NumpadDecimal", 0},
      {"keypad 0", "0", "\x1bOp", "0", "Numpad0", 0},
      {"keypad 9", "9", "\x1bOy", "9", "Numpad9", 0},
      {"keypad enter", "enter", "\x1bOM", "Enter", "NumpadEnter", 0},
      // Ctrl + a letter: the control character, with the letter key's scan code.
      {"ctrl+a", "key:1:30", "\x01", "a", "KeyA", CTRL},
      {"ctrl+c", "ctrl-c", "\x03", "c", "KeyC", CTRL},
      {"ctrl+shift+c", "ctrl-c", "\x03", "C", "KeyC", CTRL | SHIFT},
      {"ctrl+x", "key:24:45", "\x18", "x", "KeyX", CTRL},
      {"ctrl+y", "key:25:21", "\x19", "y", "KeyY", CTRL},
      // The function keys, from the key table's names.
      {"f1", "f1", "\x1bOP", "F1", "F1", 0},
      {"f5", "f5", "\x1b[15~", "F5", "F5", 0},
      {"f10", "f10", "\x1b[21~", "F10", "F10", 0},
      {"f12", "f12", "\x1b[24~", "F12", "F12", 0},
      {"#", "hash", "#", "#", "Digit3", SHIFT},
  };
  for (const auto& c : cases) {
    const pc::Keystroke want = typed_by(c.token);
    EXPECT_EQ(terminal_types(c.terminal), std::vector<pc::Keystroke>{want})
        << "terminal " << c.what;
    const web_keys::Translation t = web_keys::key_down(c.key, c.code, c.held);
    EXPECT_EQ(t.action, web_keys::Action::KEY) << "page " << c.what;
    EXPECT_EQ(t.key, want) << "page " << c.what;
  }
}

// Every name of the key table reads back as itself in a key log.
TEST(KeyRule, TheKeyTableNamesEveryNamedKeyOnce) {
  for (const pc::keys::NamedKey& k : pc::keys::named()) {
    EXPECT_EQ(pc::keys::by_name(k.name), k.key) << k.name;
    EXPECT_EQ(pc::keys::token_of(k.key), k.name);
  }
  EXPECT_EQ(pc::keys::by_name("f13"), std::nullopt);
  EXPECT_EQ(pc::keys::by_name("f01"), std::nullopt);
  EXPECT_EQ(pc::keys::token_of({'+', 78}), "key:43:78") << "a keystroke with no name";
}

}  // namespace
