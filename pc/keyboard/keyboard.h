// The keyboard services: a PC-style type-ahead buffer of 15 keystrokes with
// KEYPRESSED and READKEY, extended keystrokes as #0 then the scan code, and the
// break (Ctrl-Break), which ends the program at the next key read.
// Backends type into it; the program reads from it. Nothing here knows a device.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace pc {

// One keystroke as the PC keyboard BIOS stores it: the character (0 for a key
// without one) and the key's scan code.
struct Keystroke {
  uint8_t ch;
  uint8_t scan;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

class Keyboard {
 public:
  static constexpr int CAPACITY = 15;

  // Enters a keystroke; a keystroke typed while the buffer is full is dropped
  // (returns false), as the BIOS did with its beep.
  bool type(Keystroke key);
  // Ctrl-Break: raises the break flag and leaves a 0/0 keystroke behind.
  void press_break();

  // True when a keystroke waits, or the scan code of an extended one is still to be read.
  bool KEYPRESSED() const;
  // The next character. After a #0 the next call returns the scan code.
  // Halts with "^C" and 255 after a break. Nothing can be typed while the
  // program runs, so a read of an empty buffer (which the program never
  // makes: it reads only after KEYPRESSED) is an internal error.
  uint8_t READKEY();

  // Called with each keystroke READKEY takes from the buffer, and with
  // nullptr when the break ends the program at a read (a log of the run).
  void set_reader(std::function<void(const Keystroke*)> reader) { reader_ = std::move(reader); }

  bool break_pressed() const { return break_flag_; }

 private:
  static constexpr int SLOTS = CAPACITY + 1;  // one slot stays free, as in the BIOS ring
  std::array<Keystroke, SLOTS> ring_{};
  int head_ = 0;
  int tail_ = 0;
  bool break_flag_ = false;
  bool scan_pending_ = false;
  uint8_t pending_scan_ = 0;
  std::function<void(const Keystroke*)> reader_;
  [[noreturn]] void halt_on_break();
};

}  // namespace pc
