// Headless backend: the null display. It shows nothing and reads no device;
// the key script types the keys and the recorders write the pages.
//   implements: every verb, as nothing
//   limitations: no live input, so a run ends only by the script or a frame limit
//   dependencies: none; every test that can runs through it
#include "displays/displays.h"

namespace displays {
namespace {

class Headless final : public run::Display {
 public:
  run::Opened open(const run::Setup&) override { return run::Opened::taken(false); }
  void present(const run::Frame&) override {}
  run::Input poll() override { return {}; }
  void close() override {}
};

// The display that cannot be had: INITGRAPH fails with its reason, and the
// program takes the path of graphics mode not entered.
class Unavailable final : public run::Display {
 public:
  explicit Unavailable(std::string why) : why_(std::move(why)) {}
  run::Opened open(const run::Setup&) override { return run::Opened::refused(why_); }
  void present(const run::Frame&) override {}
  run::Input poll() override { return {}; }
  void close() override {}

 private:
  std::string why_;
};

}  // namespace

std::unique_ptr<run::Display> make_headless() { return std::make_unique<Headless>(); }

std::unique_ptr<run::Display> make_unavailable(std::string why) {
  return std::make_unique<Unavailable>(std::move(why));
}

}  // namespace displays
