// The window's translation of SDL key and text events to PC keystrokes.
#include <gtest/gtest.h>

#include "displays/window/window_keys.h"
#include "pc/keyboard/pc_keys.h"

namespace {

using namespace pc;
using namespace displays;
using window_keys::Action;

// The keys without a character give what the key script's name for them
// types, so a live session and its script agree.
TEST(WindowKeys, NamedKeysTypeWhatTheKeyScriptsNamesType) {
  // The name serves twice, as the word looked up in the key script and as the label of a failure.
  // Enter has two rows because the main key and the keypad's must both give the script's one
  // keystroke.
  const struct {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode sc;
  } cases[] = {
      {"esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
      {"enter", SDLK_RETURN, SDL_SCANCODE_RETURN},
      {"enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER},
      {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE},
      {"tab", SDLK_TAB, SDL_SCANCODE_TAB},
      {"up", SDLK_UP, SDL_SCANCODE_UP},
      {"down", SDLK_DOWN, SDL_SCANCODE_DOWN},
      {"left", SDLK_LEFT, SDL_SCANCODE_LEFT},
      {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT},
      {"home", SDLK_HOME, SDL_SCANCODE_HOME},
      {"end", SDLK_END, SDL_SCANCODE_END},
      {"pgup", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP},
      {"pgdn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN},
      {"ins", SDLK_INSERT, SDL_SCANCODE_INSERT},
      {"del", SDLK_DELETE, SDL_SCANCODE_DELETE},
      {"f1", SDLK_F1, SDL_SCANCODE_F1},
      {"f10", SDLK_F10, SDL_SCANCODE_F10},
      {"f11", SDLK_F11, SDL_SCANCODE_F11},
      {"f12", SDLK_F12, SDL_SCANCODE_F12},
  };
  for (const auto& c : cases) {
    // Each key is pressed with Num Lock off and on, since that state must change nothing here.
    // Keypad Enter is the row most at risk: it sits among keys that Num Lock does switch.
    for (const uint16_t mod : {uint16_t{0}, uint16_t{KMOD_NUM}}) {
      const auto t = window_keys::key_down(c.sym, c.sc, mod);
      EXPECT_EQ(t.action, Action::KEY) << c.name;
      // The lookup's result is dereferenced unchecked, so a row added to the table needs a name
      // the key script knows.
      EXPECT_EQ(t.key, *pc::keys::by_name(c.name)) << c.name << " num lock " << mod;
    }
  }
}

// Here the modifiers decide the outcome. Keypad 8 gives Up with Num Lock off but NONE with it on,
// because its digit then arrives as text; a keystroke from both events would type it twice.
TEST(WindowKeys, ControlBreakFullScreenAndTheKeypad) {
  const struct {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode sc;
    uint16_t mod;
    Action action;
    // Compared only in rows whose action is KEY; elsewhere the empty braces just fill the field.
    // For Ctrl with a letter the first number is the letter's place in the alphabet, so a gives 1
    // and z gives 26.
    Keystroke key;
  } cases[] = {
      {"ctrl-c", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, Action::KEY, pc::keys::CTRL_C},
      {"ctrl-a", SDLK_a, SDL_SCANCODE_A, KMOD_RCTRL, Action::KEY, {1, 30}},
      {"ctrl-z", SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL, Action::KEY, {26, 44}},
      {"ctrl+pause is the break", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, Action::BREAK, {}},
      {"pause alone", SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, Action::NONE, {}},
      {"alt+enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, Action::TOGGLE_FULLSCREEN, {}},
      // Num Lock off: the keypad's navigation keys.
      {"kp8 off", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, Action::KEY, pc::keys::UP},
      {"kp2 off", SDLK_KP_2, SDL_SCANCODE_KP_2, 0, Action::KEY, pc::keys::DOWN},
      {"kp4 off", SDLK_KP_4, SDL_SCANCODE_KP_4, 0, Action::KEY, pc::keys::LEFT},
      {"kp6 off", SDLK_KP_6, SDL_SCANCODE_KP_6, 0, Action::KEY, pc::keys::RIGHT},
      {"kp7 off", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, Action::KEY, pc::keys::HOME},
      {"kp1 off", SDLK_KP_1, SDL_SCANCODE_KP_1, 0, Action::KEY, pc::keys::END},
      {"kp9 off", SDLK_KP_9, SDL_SCANCODE_KP_9, 0, Action::KEY, pc::keys::PGUP},
      {"kp3 off", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, Action::KEY, pc::keys::PGDN},
      {"kp0 off", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, Action::KEY, pc::keys::INS},
      {"kp. off", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, Action::KEY, pc::keys::DEL},
      {"kp5 off", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, Action::NONE, {}},
      // Num Lock on, and keys with characters: their text input types them.
      {"kp8 on", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, Action::NONE, {}},
      {"kp. on", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, Action::NONE, {}},
      {"kp+", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, Action::NONE, {}},
      {"plus", SDLK_PLUS, SDL_SCANCODE_EQUALS, KMOD_LSHIFT, Action::NONE, {}},
      {"a", SDLK_a, SDL_SCANCODE_A, 0, Action::NONE, {}},
      {"0", SDLK_0, SDL_SCANCODE_0, 0, Action::NONE, {}},
  };
  for (const auto& c : cases) {
    const auto t = window_keys::key_down(c.sym, c.sc, c.mod);
    EXPECT_EQ(t.action, c.action) << c.name;
    if (c.action == Action::KEY) {
      EXPECT_EQ(t.key, c.key) << c.name;
    }
  }
}

// The other half of the division of labour: characters for which key_down answers NONE, such as
// the plus, become keystrokes here, in the order of the text.
TEST(WindowKeys, TextInputTypesPrintableCharacters) {
  // A text event doesn't tell which key was pressed, so plus from the keypad and from the main row
  // both give '+' with 0.
  EXPECT_EQ(window_keys::text_input("+"), (std::vector<Keystroke>{{'+', 0}}));
  // Space is the exception in this row: it must equal the named key, while the other five carry 0.
  EXPECT_EQ(
      window_keys::text_input("-*/0. "),
      (std::vector<Keystroke>{{'-', 0}, {'*', 0}, {'/', 0}, {'0', 0}, {'.', 0}, pc::keys::SPACE}));
  // The two bytes are one character in UTF-8, e with an acute accent. Neither may slip through as
  // a keystroke of its own.
  EXPECT_TRUE(window_keys::text_input("\xc3\xa9").empty()) << "no PC key for a non-ASCII character";
  EXPECT_TRUE(window_keys::text_input("").empty());
}

}  // namespace
