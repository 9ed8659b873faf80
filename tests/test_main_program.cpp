// The main program and its frame loop on an in-memory device and keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/pc_keys.h"
#include "pc/runtime/runtime.h"
#include "scope/main_program.h"
#include "test_support.h"

namespace {

using scope::ScopeState;

// A monitor that remembers which page was shown at each retrace, and types a
// scripted key after each frame's SETVISUALPAGE (just before the key read).
struct RecordingMonitor final : pc::Monitor {
  int16_t enter_result = pc::GROK;
  std::vector<int> shown;
  int left = 0;
  pc::Graph* graph = nullptr;
  pc::Keyboard* keyboard = nullptr;
  std::vector<std::vector<pc::Keystroke>> keys_per_frame;
  int16_t enter(std::string& why) override {
    why = "test";
    return enter_result;
  }
  void note_visual_page(const pc::PageView& page) override {
    shown.push_back(page.pixels == graph->page(0).pixels ? 0 : 1);
    const size_t frame = shown.size() - 1;
    if (frame < keys_per_frame.size()) {
      for (const auto& k : keys_per_frame[frame]) keyboard->type(k);
    }
  }
  void leave() override { ++left; }
};

// The keystrokes waiting in the buffer (read from a copy of it).
int keystrokes_in(pc::Keyboard K) {
  int n = 0;
  for (; K.KEYPRESSED(); ++n) {
    if (K.READKEY() == 0) K.READKEY();
  }
  return n;
}

struct Rig {
  RecordingMonitor monitor;
  std::unique_ptr<pc::Graph> G = std::make_unique<pc::Graph>(&monitor);
  pc::Keyboard K;
  ScopeState S;
  Rig() {
    monitor.graph = G.get();
    monitor.keyboard = &K;
  }
};

// A second start-up after every setting has been changed draws the very
// first frame of a fresh run: nothing a key or a frame changed survives it.
TEST(Startup, ARestartDrawsWhatAFreshStartDraws) {
  using namespace pc::keys;
  Rig fresh, used;
  used.monitor.keys_per_frame = {{UP}, {RIGHT}, {{'+', 0}}, {{'/', 0}}, {{'0', 0}}, {}};
  scope::STARTUP(used.S, *used.G);
  for (int i = 0; i < 6; ++i) scope::FRAME(used.S, *used.G, used.K);
  used.monitor.keys_per_frame.clear();
  scope::STARTUP(used.S, *used.G);
  scope::FRAME(used.S, *used.G, used.K);
  scope::STARTUP(fresh.S, *fresh.G);
  scope::FRAME(fresh.S, *fresh.G, fresh.K);
  EXPECT_EQ(used.S.PAGE, 1) << "the first frame after start-up is on page 1";
  EXPECT_TRUE(std::equal(used.G->page(1).pixels, used.G->page(1).pixels + pc::PAGE_BYTES,
                         fresh.G->page(1).pixels));
  EXPECT_EQ(used.S.PHASE, fresh.S.PHASE);
  EXPECT_EQ(used.S.SPEED, fresh.S.SPEED);
}

TEST(FrameLoop, PagesAlternateStartingWithPageOne) {
  Rig r;
  r.monitor.keys_per_frame = {{}, {}, {}, {pc::keys::ESC}};
  scope::MAIN_PROGRAM(r.S, *r.G, r.K);
  EXPECT_EQ(r.monitor.shown, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_EQ(r.monitor.left, 1) << "CLOSEGRAPH after the loop";
}

TEST(FrameLoop, EscEndsAfterItsFrameWhichStillAdvancesThePhase) {
  Rig r;
  r.monitor.keys_per_frame = {{pc::keys::ESC}};
  scope::MAIN_PROGRAM(r.S, *r.G, r.K);
  EXPECT_EQ(r.monitor.shown.size(), 1u);
  EXPECT_EQ(r.S.PHASE, r.S.SPEED);
  EXPECT_EQ(r.monitor.left, 1) << "graphics mode left";
}

TEST(FrameLoop, PhaseAdvancesBySpeedEveryFrameInExtendedPrecision) {
  Rig r;
  r.monitor.keys_per_frame.resize(99);
  r.monitor.keys_per_frame.push_back({pc::keys::ESC});
  scope::MAIN_PROGRAM(r.S, *r.G, r.K);
  pc::Single phase = 0.0f;
  for (int i = 0; i < 100; ++i) phase = phase + r.S.SPEED;
  EXPECT_EQ(r.S.PHASE, phase);
}

TEST(FrameLoop, OneKeyPerFrameTheRestWaitsInTheBuffer) {
  Rig r;
  r.monitor.keys_per_frame = {{{'+', 0}, {'+', 0}, pc::keys::UP}, {}, {}, {}, {pc::keys::ESC}};
  scope::STARTUP(r.S, *r.G);
  scope::FRAME(r.S, *r.G, r.K);
  EXPECT_EQ(r.S.FREQ, 2.0f);
  EXPECT_EQ(keystrokes_in(r.K), 2);
  scope::FRAME(r.S, *r.G, r.K);
  EXPECT_EQ(r.S.FREQ, 3.0f);
  scope::FRAME(r.S, *r.G, r.K);
  EXPECT_EQ(r.S.SY, 105.0f) << "the extended pair is read in one frame";
  EXPECT_EQ(r.S.CH, 0);
  EXPECT_EQ(r.S.CL, scope::UP);
  EXPECT_FALSE(r.K.KEYPRESSED());
}

TEST(FrameLoop, KeyTakesEffectInTheNextFramesDrawing) {
  Rig r;
  r.monitor.keys_per_frame = {{{'-', 0}}};
  scope::STARTUP(r.S, *r.G);
  scope::FRAME(r.S, *r.G, r.K);  // drawn with FREQ 1, then "-" is read
  EXPECT_GT(test::pixels_of(r.G->page(1), pc::LIGHTGREEN).size(), 1u);
  scope::FRAME(r.S, *r.G, r.K);  // FREQ 0: one spot, on the vertical axis, so white
  EXPECT_EQ(test::pixels_of(r.G->page(0), pc::LIGHTGREEN).size(), 0u);
}

TEST(FrameLoop, GraphicsNotEnteredEndsAtTheFirstSetactivepage) {
  Rig r;
  r.monitor.enter_result = pc::GRFILENOTFOUND;
  try {
    scope::MAIN_PROGRAM(r.S, *r.G, r.K);
    FAIL() << "no halt";
  } catch (const pc::Halt& h) {
    EXPECT_EQ(h.code, 1);
    EXPECT_EQ(h.stdout_text, "Graphics error: Graphics not initialized (use INITGRAPH)\n");
  }
  EXPECT_EQ(r.S.GD, pc::GRFILENOTFOUND) << "INITGRAPH stores its error in GD";
  EXPECT_TRUE(r.monitor.shown.empty());
}

TEST(FrameLoop, BreakEndsWith255WithoutClosegraph) {
  Rig r;
  r.monitor.keys_per_frame = {{}, {}};
  scope::STARTUP(r.S, *r.G);
  r.K.press_break();
  EXPECT_THROW(scope::FRAME(r.S, *r.G, r.K), pc::Halt);
  EXPECT_EQ(r.monitor.left, 0);
}

}  // namespace
