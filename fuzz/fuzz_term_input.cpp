// The terminal's byte decoder: any byte stream, split anywhere and read at
// any pace, gives at most one event per byte (and a pending Esc), keeps a
// bounded state, and never stalls: once ten timeouts pass, a key is read as itself again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "displays/terminal/term_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  displays::TermDecoder decoder;
  std::vector<displays::TermEvent> out;
  uint64_t now = 0;
  size_t i = 0;
  while (i < size) {
    // Each chunk: a length byte and a time step byte, then that many bytes.
    const size_t n = std::min<size_t>(data[i] % 16, size - i - 1);
    const uint64_t step = i + 1 < size ? data[i + 1] % 64 : 0;
    i += 2;
    if (i > size) break;
    const size_t take = std::min(n, size - i);
    const size_t before = out.size();
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), take), now, out);
    if (out.size() - before > take + 1) std::abort();
    i += take;
    now += step;
  }
  constexpr uint64_t GIVE_UP = 10 * displays::TermDecoder::DEFAULT_ESC_TIMEOUT_MS;
  decoder.idle(now + GIVE_UP, out);
  out.clear();
  decoder.feed("+", now + GIVE_UP + 1, out);
  if (out.size() != 1 || out[0].key.ch != '+') std::abort();  // the decoder still works
  return 0;
}
