// The type-ahead buffer and the two reads the program makes of it.
#include "pc/keyboard/keyboard.h"

#include <stdexcept>

#include "pc/runtime/runtime.h"

namespace pc {

bool Keyboard::type(Keystroke key) {
  const int next = (tail_ + 1) % SLOTS;
  // One slot stays empty because head_ == tail_ already means an empty buffer; a sixteenth key
  // would make a full ring look the same.
  if (next == head_) return false;
  ring_[tail_] = key;
  tail_ = next;
  return true;
}

void Keyboard::press_break() {
  break_flag_ = true;
  // Makes KEYPRESSED true, so a polling program reaches READKEY and halts there. If the buffer is
  // full this is dropped, but the waiting keys do the same.
  type(Keystroke{0, 0});
}

bool Keyboard::KEYPRESSED() const { return scan_pending_ || head_ != tail_; }

void Keyboard::halt_on_break() {
  if (reader_) reader_(nullptr);
  HALT(255, "^C\n");
}

uint8_t Keyboard::READKEY() {
  // Tested first, so a break overrides a pending scan code and keys typed before it.
  if (break_flag_) halt_on_break();
  if (scan_pending_) {
    scan_pending_ = false;
    return pending_scan_;
  }
  if (head_ == tail_) {
    throw std::logic_error(
        "READKEY on an empty buffer would wait forever: nothing types a key "
        "while the program runs");
  }
  const Keystroke key = ring_[head_];
  head_ = (head_ + 1) % SLOTS;
  if (reader_) reader_(&key);
  if (key.ch == 0) {
    scan_pending_ = true;
    pending_scan_ = key.scan;
  }
  return key.ch;
}

}  // namespace pc
