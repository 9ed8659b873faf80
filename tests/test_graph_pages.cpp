// The pages as their consumers see them: a page after any sequence of
// drawing calls is exactly what those calls draw on a clear page (however
// the device keeps its fixed calls from one frame to the next), its block
// marks cover every pixel that is not the background, and a consumer's walk
// of what changed reports every changed pixel inside its rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "beamed_graph.h"
#include "pc/graphics/bytes16.h"
#include "pc/graphics/page_walk.h"
#include "test_support.h"

namespace {

// One drawing call, to replay on another device.
struct Call {
  enum Kind { COLOR, MOVETO, LINETO, LINE, RECTANGLE, TEXT, LOOK } kind;
  int16_t a, b, c, d;
  std::string text;
  Call(Kind k, int16_t a_ = 0, int16_t b_ = 0, int16_t c_ = 0, int16_t d_ = 0, std::string t = {})
      : kind(k), a(a_), b(b_), c(c_), d(d_), text(std::move(t)) {}
};

void apply(pc::Graph& G, const Call& call) {
  switch (call.kind) {
    case Call::COLOR:
      G.SETCOLOR(static_cast<uint16_t>(call.a));
      break;
    case Call::MOVETO:
      G.MOVETO(call.a, call.b);
      break;
    case Call::LINETO:
      G.LINETO(call.a, call.b);
      break;
    case Call::LINE:
      G.LINE(call.a, call.b, call.c, call.d);
      break;
    case Call::RECTANGLE:
      G.RECTANGLE(call.a, call.b, call.c, call.d);
      break;
    case Call::TEXT:
      G.OUTTEXTXY(call.a, call.b, call.text);
      break;
    case Call::LOOK:  // a display looking at the page in the middle of a frame
      (void)G.page(static_cast<uint16_t>(call.a));
      break;
  }
}

// A frame as the program draws one: a trace of lines, then a fixed frame
// and caption; with, now and then, what another program might do instead.
std::vector<Call> frame(std::mt19937& rng, uint16_t page) {
  std::vector<Call> calls;
  auto coord = [&](int lo, int hi) {
    return static_cast<int16_t>(lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)));
  };
  const unsigned variant = rng() % 16;  // 8 and above: the program's own frame
  calls.push_back({Call::COLOR, 10});
  calls.push_back({Call::MOVETO, coord(-50, 700), coord(-50, 400)});
  // Variant 0: a trace longer than a page's log of lines keeps.
  for (int k = variant == 0 ? 8200 : static_cast<int>(rng() % 40); k > 0; --k) {
    calls.push_back({Call::LINETO, coord(-50, 700), coord(-50, 400)});
  }
  if (variant == 1) calls.push_back({Call::LOOK, static_cast<int16_t>(page)});
  calls.push_back({Call::COLOR, variant == 2 ? int16_t{0} : int16_t{15}});
  calls.push_back({Call::RECTANGLE, 0, 0, 639, 349});
  calls.push_back({Call::LINE, 0, 174, 639, 174});
  if (variant == 3) calls.push_back({Call::LOOK, static_cast<int16_t>(page)});
  calls.push_back({Call::LINE, variant == 4 ? int16_t{300} : int16_t{319}, 0, 319, 349});
  calls.push_back({Call::TEXT, 412, 70, 0, 0, variant == 5 ? "another caption" : "a caption"});
  if (variant == 6) calls.push_back({Call::LINETO, coord(0, 639), coord(0, 349)});
  if (variant == 7) calls.push_back({Call::TEXT, 630, 345, 0, 0, "clipped"});
  return calls;
}

TEST(GraphPages, EachPageIsWhatItsCallsDrawOnAClearPage) {
  std::mt19937 rng(11);
  auto G = test::graph_in_graphics_mode();
  std::vector<Call> since_clear[2];
  for (int f = 0; f < 400; ++f) {
    // Mostly the program's own frames, on alternate pages; sometimes the
    // same page twice, or a frame that repeats the last exactly.
    const uint16_t page =
        rng() % 5 == 0 ? static_cast<uint16_t>(f & 1) : static_cast<uint16_t>((f + 1) & 1);
    G->SETACTIVEPAGE(page);
    G->CLEARDEVICE();
    since_clear[page] = frame(rng, page);
    for (const Call& c : since_clear[page]) apply(*G, c);
    G->SETVISUALPAGE(page);
    for (uint16_t p = 0; p < 2; ++p) {
      auto fresh = test::graph_in_graphics_mode();
      fresh->SETACTIVEPAGE(p);
      for (const Call& c : since_clear[p]) apply(*fresh, c);
      const pc::PageView got = G->page(p), want = fresh->page(p);
      ASSERT_EQ(std::memcmp(got.pixels, want.pixels, pc::PAGE_BYTES), 0)
          << "frame " << f << ", page " << p;
      for (int block = 0; block < pc::BLOCKS; ++block) {
        if ((*got.used)[block] != 0) continue;
        for (int i = 0; i < pc::BLOCK_BYTES; ++i) {
          ASSERT_EQ(got.pixels[block * pc::BLOCK_BYTES + i], 0) << "unmarked block " << block;
        }
      }
    }
  }
}

// lines_to is LINETO to each point in turn: the same page, marks and beam,
// whether the page's log takes the lines (a trace after a clear) or not
// (after a fixed call, past what the log keeps, a page's first frame).
TEST(GraphPages, LinesToIsLinetoToEachPoint) {
  struct Case {
    const char* name;
    bool fixed_first;  // a fixed call before the lines
    int lines_first;   // LINETOs before them
    int frames;
  };
  const Case cases[] = {
      {"a trace after a clear", false, 0, 2},
      {"after a fixed call", true, 0, 2},
      {"past what the log keeps", false, 8180, 2},
      {"the first frame", false, 0, 1},
  };
  std::mt19937 rng(13);
  for (const Case& c : cases) {
    test::BeamedGraph got, want;
    std::vector<int16_t> xs(40), ys(40);
    for (int f = 0; f < c.frames; ++f) {
      for (size_t k = 0; k < xs.size(); ++k) {
        xs[k] = static_cast<int16_t>(static_cast<int>(rng() % 751) - 50);
        ys[k] = static_cast<int16_t>(static_cast<int>(rng() % 451) - 50);
      }
      auto frame = [&](pc::Graph& G, bool at_once) {
        G.CLEARDEVICE();
        G.SETCOLOR(10);
        G.MOVETO(xs[0], ys[0]);
        if (c.fixed_first) G.LINE(0, 174, 639, 174);
        for (int k = 0; k < c.lines_first; ++k) G.LINETO(xs[k % 40], ys[k % 40]);
        if (at_once) {
          G.lines_to(xs.data() + 1, ys.data() + 1, xs.size() - 1);
        } else {
          for (size_t k = 1; k < xs.size(); ++k) G.LINETO(xs[k], ys[k]);
        }
        G.LINETO(320, 175);  // from where they left the current position
        G.SETCOLOR(15);
        G.RECTANGLE(0, 0, 639, 349);
        G.OUTTEXTXY(412, 70, "a caption");
      };
      frame(got.G, true);
      frame(want.G, false);
    }
    const pc::PageView a = got->page(0), b = want->page(0);
    EXPECT_EQ(std::memcmp(a.pixels, b.pixels, pc::PAGE_BYTES), 0) << c.name;
    EXPECT_EQ(*a.used, *b.used) << c.name;
    const pc::Path pa = got.beam.path(0), pb = want.beam.path(0);
    EXPECT_TRUE(std::equal(pa.begin(), pa.end(), pb.begin(), pb.end())) << c.name;
  }
}

// Eight marks as the bits of a byte, and the places of a byte's set bits
// after a base, for every pattern of eight marks.
TEST(BlockMarks, EightAtATimeAreTheirBitsAndTheirPlaces) {
  for (unsigned v = 0; v < 256; ++v) {
    uint8_t marks[8];
    for (int k = 0; k < 8; ++k) marks[k] = (v >> k) & 1;
    ASSERT_EQ(pc::bits_of_bytes8(marks), v);
    std::vector<uint16_t> want;
    for (unsigned k = 0; k < 8; ++k) {
      if (v & (1u << k)) want.push_back(static_cast<uint16_t>(3512 + k));
    }
    uint16_t out[8];
    uint16_t* const end = pc::append_bit_places(out, 3512, v);
    ASSERT_EQ(std::vector<uint16_t>(out, end), want) << "bits " << v;
  }
}

// Every pixel that differs from the page the consumer took before lies in
// the rectangle its walk reports, and the changed blocks are reported once.
TEST(PageShadow, EveryChangedPixelLiesInTheReportedRectangle) {
  std::mt19937 rng(12);
  auto G = test::graph_in_graphics_mode();
  pc::PageShadow shadow;
  std::vector<uint8_t> before(pc::PAGE_BYTES, 0xFF);  // the shadow's first page: all 0xFF
  for (int f = 0; f < 200; ++f) {
    const uint16_t page = static_cast<uint16_t>(f & 1);
    G->SETACTIVEPAGE(page);
    G->CLEARDEVICE();
    G->SETCOLOR(static_cast<uint16_t>(1 + rng() % 15));
    // A few short lines anywhere: each touches a strip's edge columns often.
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
      const auto x = static_cast<int16_t>(rng() % 640), y = static_cast<int16_t>(rng() % 350);
      G->LINE(x, y, static_cast<int16_t>(x + static_cast<int>(rng() % 33) - 16),
              static_cast<int16_t>(y + static_cast<int>(rng() % 9) - 4));
    }
    const pc::PageView now = G->page(page);
    int reported = 0;
    const pc::Rect r = shadow.update(now, [&](int, const uint8_t*, const uint8_t*) { ++reported; });
    int changed_blocks = 0;
    for (int block = 0; block < pc::BLOCKS; ++block) {
      changed_blocks += std::memcmp(now.pixels + block * pc::BLOCK_BYTES,
                                    before.data() + block * pc::BLOCK_BYTES, pc::BLOCK_BYTES) != 0;
    }
    EXPECT_EQ(reported, changed_blocks) << "frame " << f;
    for (int y = 0; y < pc::PAGE_HEIGHT; ++y) {
      for (int x = 0; x < pc::PAGE_WIDTH; ++x) {
        const int at = pc::pixel_offset(x, y);
        if (now.pixels[at] == before[at]) continue;
        ASSERT_TRUE(x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1)
            << "frame " << f << ": (" << x << ", " << y << ") changed, outside [" << r.x0 << ", "
            << r.x1 << ") x [" << r.y0 << ", " << r.y1 << ")";
      }
    }
    std::memcpy(before.data(), now.pixels, pc::PAGE_BYTES);
  }
}

}  // namespace
