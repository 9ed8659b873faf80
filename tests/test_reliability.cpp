// No input breaks the scope: a storm of random keystrokes through the front
// panel keeps every setting in bounds and finite, and the frames drawn after
// it stay inside the page with the clear bookkeeping intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "pc/keyboard/keyboard.h"
#include "scope/main_program.h"
#include "scope/panel_keys.h"
#include "test_support.h"

namespace {

TEST(KeyStorm, AMillionRandomKeystrokesKeepTheSettingsSound) {
  scope::ScopeState S;
  std::mt19937 rng(2026);
  // Mostly the panel's own keys, so that the settings travel far; the rest
  // any character or extended scan code (the break excepted).
  const uint8_t panel[] = {'+', '-', '*', '/', '0', '.'};
  const uint8_t arrows[] = {scope::UP, scope::DOWN, scope::LEFT, scope::RIGHT};
  for (int i = 0; i < 1'000'000; ++i) {
    const unsigned r = rng();
    if (r % 4 == 0) {
      S.CH = panel[(r >> 8) % 6];
    } else if (r % 4 == 1) {
      S.CH = 0;
      S.CL = arrows[(r >> 8) % 4];
    } else if (r % 4 == 2) {
      S.CH = static_cast<uint8_t>(r >> 8);
      S.CL = static_cast<uint8_t>(r >> 16);
    } else {
      S.CH = 0;
      S.CL = static_cast<uint8_t>(r >> 8);
    }
    scope::PANEL_KEYS(S);
    if (!(S.FREQ >= 0.0f && S.FS >= 1 && S.FS <= S.MAXX && std::isfinite(S.SX.value) &&
          std::isfinite(S.SY.value) && std::isfinite(S.FREQ.value) &&
          std::isfinite(S.SPEED.value))) {
      FAIL() << "after keystroke " << i << ": FREQ " << S.FREQ.value << " FS " << S.FS << " SX "
             << S.SX.value << " SY " << S.SY.value << " SPEED " << S.SPEED.value;
    }
  }
  // Frames drawn after it: only inside the page (the sanitizer build checks
  // every write), and every lit pixel lies in a block the next clear rewrites.
  auto G = test::graph_in_graphics_mode();
  pc::Keyboard K;
  for (int frame = 0; frame < 4; ++frame) {
    scope::FRAME(S, *G, K);
    const pc::PageView page = G->page(S.PAGE);
    for (int y = 0; y < pc::PAGE_HEIGHT; ++y) {
      for (int x = 0; x < pc::PAGE_WIDTH; ++x) {
        if (page.at(x, y) != 0 && page.used != nullptr &&
            (*page.used)[pc::pixel_offset(x, y) >> pc::BLOCK_SHIFT] == 0) {
          FAIL() << "lit pixel " << x << "," << y << " outside the blocks the clear rewrites";
        }
      }
    }
  }
}

TEST(KeyStorm, ClearLeavesThePageExactlyBlackWhateverWasDrawn) {
  auto G = test::graph_in_graphics_mode();
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> any(-32768, 32767), near(-50, 700);
  for (int round = 0; round < 50; ++round) {
    for (int k = 0; k < 50; ++k) {
      auto& d = (k % 2) ? any : near;
      G->SETCOLOR(static_cast<uint16_t>(1 + k % 15));
      G->LINE(static_cast<int16_t>(d(rng)), static_cast<int16_t>(d(rng)),
              static_cast<int16_t>(d(rng)), static_cast<int16_t>(d(rng)));
    }
    G->OUTTEXTXY(static_cast<int16_t>(near(rng)), static_cast<int16_t>(near(rng)), "Ondrivex 0123");
    G->CLEARDEVICE();
    const pc::PageView page = G->page(0);
    const uint8_t* end = page.pixels + pc::PAGE_BYTES;
    ASSERT_EQ(std::count(page.pixels, end, pc::BLACK), end - page.pixels) << "round " << round;
  }
}

}  // namespace
