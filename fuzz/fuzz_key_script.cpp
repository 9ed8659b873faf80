// The --keys parser: any text gives steps or a usage error naming the token,
// never a crash; the steps play into the keyboard without fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pc/runtime/runtime.h"
#include "run/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto parsed = run::KeyScript::parse(std::string(text), error);
  if (!parsed) {
    if (!error.starts_with("line ")) std::abort();
    return 0;
  }
  run::KeyScript script = std::move(*parsed);
  const auto steps = script.steps();
  pc::Keyboard keyboard;
  for (size_t frame = 0; frame < steps.size() + 4 && !script.finished(); ++frame) {
    if (!script.type_next(keyboard, error)) std::abort();  // a checked script never fails
    try {
      while (keyboard.KEYPRESSED()) keyboard.READKEY();
    } catch (const pc::Halt& halt) {
      if (halt.code != 255 || !keyboard.break_pressed()) std::abort();  // only the break halts
      return 0;
    }
  }
  return 0;
}
