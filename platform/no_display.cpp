// The display that cannot be had: INITGRAPH fails with its reason, and the
// program takes the path of graphics mode not entered.
#include "platform/display.h"

namespace platform {
namespace {

class NoDisplay final : public Display {
 public:
  explicit NoDisplay(std::string why) : why_(std::move(why)) {}
  bool open(std::string& why) override {
    why = why_;
    return false;
  }
  void present(const PageView&) override {}
  void poll(Keyboard&) override {}
  bool has_live_input() const override { return false; }
  void close() override {}

 private:
  std::string why_;
};

}  // namespace

std::unique_ptr<Display> make_no_display(std::string why) {
  return std::make_unique<NoDisplay>(std::move(why));
}

}  // namespace platform
