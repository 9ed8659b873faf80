// The --keys parser: any text gives steps or a usage error naming the token,
// never a crash; the steps play into the keyboard without fault. The same
// text from a pipe types the same keys frame by frame.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pc/runtime/runtime.h"
#include "run/key_script.h"

namespace {

// What a frame's step typed: the keystroke, the break (-2), or nothing (-1).
int typed(pc::Keyboard& keyboard) {
  if (keyboard.break_pressed()) return -2;
  if (!keyboard.KEYPRESSED()) return -1;
  const int ch = keyboard.READKEY();
  return ch == 0 ? 256 + keyboard.READKEY() : ch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto parsed = run::KeyScript::parse(std::string(text), error);
  if (!parsed && !error.starts_with("line ")) std::abort();
  // The pipe holds the whole text, so that no writer is needed.
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  if (fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(size + 4096)) < 0 && size > 60000) {
    close(fds[0]);
    close(fds[1]);
    return 0;
  }
  if (size > 0 && write(fds[1], data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fds[1]);
  run::KeyScript streamed = run::KeyScript::stream(fds[0], "pipe");
  if (!parsed) {  // the pipe plays up to the bad token (a wait may hold it off: not waited for)
    pc::Keyboard keyboard;
    for (size_t frame = 0; frame <= size + 1; ++frame) {
      std::string why;
      if (!streamed.type_next(keyboard, why) || keyboard.break_pressed()) return 0;
      while (keyboard.KEYPRESSED()) keyboard.READKEY();
    }
    return 0;
  }
  run::KeyScript script = std::move(*parsed);
  const auto steps = script.steps();
  pc::Keyboard whole, piped;
  for (size_t frame = 0; frame < steps.size() + 4 && !script.finished(); ++frame) {
    std::string why;
    if (!script.type_next(whole, why)) std::abort();  // a checked script never fails
    if (!streamed.type_next(piped, why)) std::abort();
    const int a = typed(whole), b = typed(piped);
    if (a != b) std::abort();
    if (a == -2) return 0;
  }
  return 0;
}
