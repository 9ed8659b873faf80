// The page's translation of browser key events to PC keystrokes.
#include <gtest/gtest.h>

#include <tuple>

#include "displays/web/web_keys.h"
#include "run/key_script.h"

namespace {

using namespace displays::web_keys;

// What a key script token types, so that the page, its buttons and a
// script agree.
pc::Keystroke typed_by(const std::string& token) {
  // The token must parse to a script whose first step is a keystroke; std::get throws if that step
  // holds something else. Expected keys come from the script parser and not from a second table
  // here, so a change to one side alone makes the test fail.
  std::string error;
  const auto script = run::KeyScript::parse(token, error);
  EXPECT_TRUE(script.has_value()) << token;
  return std::get<pc::Keystroke>(script->steps().at(0));
}

TEST(WebKeys, EachEventTypesWhatItsTokenTypes) {
  const struct {
    const char* key;
    const char* code;
    unsigned held;
    const char* token;  // nullptr: the browser keeps the key
    bool browser_too;
  } cases[] = {
      {"Escape", "Escape", 0, "esc", false},
      {"Enter", "NumpadEnter", 0, "enter", false},
      {"Tab", "Tab", 0, "tab", false},
      {"Backspace", "Backspace", 0, "backspace", false},
      {" ", "Space", 0, "space", false},
      {"ArrowUp", "ArrowUp", SHIFT, "up", false},
      {"ArrowDown", "Numpad2", 0, "down", false},  // the keypad with Num Lock off
      {"ArrowLeft", "ArrowLeft", 0, "left", false},
      {"ArrowRight", "ArrowRight", 0, "right", false},
      {"Home", "Home", 0, "home", false},
      {"End", "End", 0, "end", false},
      {"PageUp", "PageUp", 0, "pgup", false},
      {"PageDown", "PageDown", 0, "pgdn", false},
      {"Insert", "Insert", 0, "ins", false},
      {"Delete", "Delete", 0, "del", false},
      {"F1", "F1", 0, "f1", true},  // the function keys stay the browser's too
      {"F10", "F10", 0, "f10", true},
      {"F5", "F5", 0, "f5", true},
      {"F11", "F11", 0, "f11", true},
      {"F12", "F12", 0, "f12", true},
      {"+", "NumpadAdd", 0, "+", false},  // the character, whatever the key or layout
      {"+", "Equal", SHIFT, "+", false},
      {"-", "Minus", 0, "-", false},
      {"*", "NumpadMultiply", 0, "*", false},
      {"/", "Slash", 0, "/", false},
      {".", "NumpadDecimal", 0, ".", false},
      {"0", "Digit0", 0, "0", false},
      {"#", "Backslash", SHIFT, "hash", false},
      {"Z", "KeyZ", SHIFT, "Z", false},
      {"~", "Backquote", SHIFT, "~", false},
      {"c", "KeyC", CTRL, "ctrl-c", false},
      {"C", "KeyC", CTRL | SHIFT, "ctrl-c", false},
      {"x", "KeyX", CTRL, "key:24:45", true},         // as in the window; the browser's cut too
      {"\xD1\x87", "KeyX", CTRL, "key:24:45", true},  // by its place on a Cyrillic layout
      {"1", "Digit1", CTRL, nullptr, true},
      {"c", "KeyC", CTRL | ALT, nullptr, true},  // the desktop's, not ctrl-c
      {"c", "KeyC", CTRL | META, nullptr, true},
      {"C", "KeyC", CTRL | ALT | SHIFT, nullptr, true},
      {"+", "Equal", META, nullptr, true},
      {"r", "KeyR", META, nullptr, true},
      {"ArrowLeft", "ArrowLeft", ALT, nullptr, true},  // back
      {"F13", "F13", 0, nullptr, true},
      {"F0", "F0", 0, nullptr, true},
      {"Shift", "ShiftLeft", SHIFT, nullptr, true},
      {"Dead", "Quote", 0, nullptr, true},
      {"é", "KeyE", 0, nullptr, true},  // not ASCII: no PC keystroke
      {"Unidentified", "", 0, nullptr, true},
      {"", "", 0, nullptr, true},
  };
  for (const auto& c : cases) {
    const Translation t = key_down(c.key, c.code, c.held);
    if (c.token == nullptr) {
      EXPECT_EQ(t.action, Action::NONE) << c.key;
    } else {
      EXPECT_EQ(t.action, Action::KEY) << c.key;
      EXPECT_EQ(t.key, typed_by(c.token)) << c.key << " " << c.code;
    }
    EXPECT_EQ(t.browser_too, c.browser_too) << c.key;
  }
}

// The page hands the modifiers over as the DevTools protocol numbers them
// (Alt 1, Ctrl 2, Meta 4, Shift 8).
TEST(WebKeys, TheModifiersAreTheBrowsersBits) {
  EXPECT_EQ(key_down("+", "Equal", 8).key, typed_by("+")) << "Shift+Equal on a US keyboard";
  EXPECT_EQ(key_down("c", "KeyC", 2).key, typed_by("ctrl-c"));
  for (const unsigned held : {1u, 4u, 1u | 2u, 2u | 4u}) {
    EXPECT_EQ(key_down("c", "KeyC", held).action, Action::NONE) << held;
  }
}

TEST(WebKeys, ControlPauseIsTheBreakByKeyOrByCode) {
  for (const auto& [key, code, held] :
       {std::tuple<const char*, const char*, unsigned>{"Pause", "Pause", CTRL},
        {"Cancel", "Pause", CTRL},
        {"Cancel", "ScrollLock", CTRL},
        {"Unidentified", "Pause", CTRL},
        {"b", "KeyB", CTRL},  // a keyboard without Pause
        {"B", "KeyB", CTRL | SHIFT}}) {
    const Translation t = key_down(key, code, held);
    EXPECT_EQ(t.action, Action::BREAK) << key << " " << code;
    EXPECT_FALSE(t.browser_too);
  }
  EXPECT_EQ(key_down("Pause", "Pause", 0).action, Action::NONE) << "Pause alone is nothing";
  EXPECT_EQ(key_down("b", "KeyB", 0).action, Action::KEY) << "b alone types b";
  EXPECT_EQ(key_down("b", "KeyB", CTRL | ALT).action, Action::NONE)
      << "Ctrl+Alt+B is the browser's";
}

}  // namespace
