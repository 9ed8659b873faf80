// Headless backend: the null display. It shows nothing and reads no device;
// the key script types the keys and --screenshot/--record write the pages.
// Builds with no optional dependency; every test that can runs through it.
#include "platform/display.h"

namespace platform {
namespace {

class Headless final : public Display {
 public:
  bool open(std::string&) override { return true; }
  void present(const PageView&) override {}
  void poll(Keyboard&) override {}
  bool has_live_input() const override { return false; }
  void close() override {}
};

}  // namespace

std::unique_ptr<Display> make_headless_display() { return std::make_unique<Headless>(); }

}  // namespace platform
