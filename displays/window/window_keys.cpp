// SDL key and text events to PC keystrokes.
#include "displays/window/window_keys.h"

#include "pc/keyboard/pc_keys.h"

namespace displays::window_keys {
namespace {

using namespace pc::keys;

constexpr Translation key(Keystroke k) { return {Action::KEY, k}; }
constexpr Translation none() { return {Action::NONE, {}}; }

// The keypad with Num Lock off: its navigation keys. With Num Lock on its
// digits and "." arrive as text.
std::optional<Keystroke> keypad_navigation(SDL_Scancode sc) {
  // Matched by scancode, the physical key, because Num Lock does not change it: the caller has to
  // check Num Lock first. Keypad 5 has no case and gives nullopt.
  switch (sc) {
    case SDL_SCANCODE_KP_8:
      return UP;
    case SDL_SCANCODE_KP_2:
      return DOWN;
    case SDL_SCANCODE_KP_4:
      return LEFT;
    case SDL_SCANCODE_KP_6:
      return RIGHT;
    case SDL_SCANCODE_KP_7:
      return HOME;
    case SDL_SCANCODE_KP_1:
      return END;
    case SDL_SCANCODE_KP_9:
      return PGUP;
    case SDL_SCANCODE_KP_3:
      return PGDN;
    case SDL_SCANCODE_KP_0:
      return INS;
    case SDL_SCANCODE_KP_PERIOD:
      return DEL;
    default:
      return std::nullopt;
  }
}

}  // namespace

// The order of the tests matters: chords first, then the keypad, then the named keys. What is left
// over ends as NONE, so that its character comes once, through text_input.
Translation key_down(SDL_Keycode k, SDL_Scancode sc, uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool num_lock = (mod & KMOD_NUM) != 0;

  if (k == SDLK_PAUSE && ctrl) return {Action::BREAK, {}};
  // Ahead of the switch, which ignores modifiers and would type ENTER for Alt+Enter.
  if ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && alt) return {Action::TOGGLE_FULLSCREEN, {}};

  // Keypad Enter is not a navigation key, so it still reaches the switch below in either state.
  if (!num_lock) {
    if (const auto nav = keypad_navigation(sc)) return key(*nav);
  }
  switch (k) {
    case SDLK_ESCAPE:
      return key(ESC);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key(ENTER);
    case SDLK_BACKSPACE:
      return key(BACKSPACE);
    case SDLK_TAB:
      return key(TAB);
    case SDLK_UP:
      return key(UP);
    case SDLK_DOWN:
      return key(DOWN);
    case SDLK_LEFT:
      return key(LEFT);
    case SDLK_RIGHT:
      return key(RIGHT);
    case SDLK_HOME:
      return key(HOME);
    case SDLK_END:
      return key(END);
    case SDLK_PAGEUP:
      return key(PGUP);
    case SDLK_PAGEDOWN:
      return key(PGDN);
    case SDLK_INSERT:
      return key(INS);
    case SDLK_DELETE:
      return key(DEL);
    default:
      break;
  }
  // SDL numbers F1 to F12 consecutively: F3 is 2 past F1, and the 1 added makes it
  // function_key(3).
  if (k >= SDLK_F1 && k <= SDLK_F12) return key(function_key(static_cast<int>(k - SDLK_F1) + 1));
  // Ctrl + a letter: the control characters 1 to 26 (text input gives none).
  if (ctrl && !alt && k >= SDLK_a && k <= SDLK_z) {
    // Counted from zero: Ctrl+C passes 2.
    const int n = static_cast<int>(k - SDLK_a);
    return key(ctrl_letter(n));
  }
  return none();
}

std::vector<Keystroke> text_input(std::string_view utf8) {
  std::vector<Keystroke> out;
  // Taken byte by byte; a byte without a keystroke is skipped, so the result may be empty.
  for (const char c : utf8) {
    if (const auto k = of_character(c)) out.push_back(*k);
  }
  return out;
}

}  // namespace displays::window_keys
