// Headless backend: the null display. It shows nothing and reads no device;
// the key script types the keys and the recorders write the pages.
//   implements: every verb, as nothing
//   limitations: no live input, so a run ends only by the script or a frame limit
//   dependencies: none; every test that can runs through it
#include "displays/backend.h"

namespace displays {
namespace {

class Headless final : public run::Display {
 public:
  run::Opened open(const run::Setup&) override { return run::Opened::taken(false); }
  void present(const run::Frame&) override {}
  run::Input poll() override { return {}; }
  void close() override {}
};

bool here(std::string&) { return true; }

}  // namespace

const Maker& headless_maker() {
  static const Maker maker{here, [](const Settings&) -> std::unique_ptr<run::Display> {
                             return std::make_unique<Headless>();
                           }};
  return maker;
}

}  // namespace displays
