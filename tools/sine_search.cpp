// Goes over every Single (all 2^32 bit patterns, on every core) and checks
// the sine's two claims:
//   1. the extended sine rounded to Single, (float)sinl(a) on the x87, is
//      the correctly rounded sine of a: it is compared with libquadmath's
//      sinq (113 bits) rounded to Single;
//   2. where the double sine alone would round to another Single, the
//      midpoint test sends the argument to the extended sine;
//   3. wherever it sends one on, the double-double sine (the extended sine
//      of targets whose long double is neither the x87's nor quadruple)
//      gives the x87's Single.
// It writes the arguments of claim 2's table (the double sine alone wrong,
// and a sample of those the midpoint test sends on) with their Singles, as
// the tests' data file, and a summary on standard output. x86 only.
//   sine_search OUT.txt [THREADS]
#include <quadmath.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "pc/numbers/sine.h"

namespace {

using namespace pc::sine_detail;

struct Found {
  uint32_t arg;
  uint32_t sine;
  bool double_wrong;
};

uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sine_search OUT.txt [THREADS]\n");
    return 2;
  }
  const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2]))
                                    : std::max(1u, std::thread::hardware_concurrency());
  std::atomic<uint64_t> next{0}, finite{0}, differ{0}, sent{0}, double_wrong{0}, unsent_wrong{0},
      dd_differ{0};
  std::mutex lock;
  std::vector<Found> table;
  std::vector<uint32_t> differing;
  constexpr uint64_t CHUNK = 1 << 20;
  auto work = [&] {
    for (uint64_t start; (start = next.fetch_add(CHUNK)) < (uint64_t{1} << 32);) {
      uint64_t n_finite = 0, n_differ = 0, n_sent = 0, n_wrong = 0, n_unsent = 0, n_dd = 0;
      std::vector<Found> mine;
      std::vector<uint32_t> my_differing;
      for (uint64_t b = start; b < start + CHUNK; ++b) {
        float a;
        const auto u = static_cast<uint32_t>(b);
        std::memcpy(&a, &u, 4);
        if (!std::isfinite(a)) continue;
        ++n_finite;
        const float ext = static_cast<float>(sinl(a));
        const float ref = static_cast<float>(sinq(static_cast<__float128>(a)));
        if (bits(ext) != bits(ref)) {
          ++n_differ;
          my_differing.push_back(u);
        }
        const double s = sin_double(a);
        const bool near = near_midpoint(s);
        const bool wrong = bits(static_cast<float>(s)) != bits(ext);
        n_sent += near;
        n_dd += near && bits(sin_double_double(a)) != bits(ext);
        n_wrong += wrong;
        n_unsent += wrong && !near;
        // Tiny arguments (|sin a| below 2^-125, where sin a = a) are many
        // and all alike: the table keeps the interesting ones.
        const bool tiny = std::fabs(a) < 0x1p-100f;
        if (wrong && !tiny) mine.push_back({u, bits(ext), true});
        if (near && !wrong && !tiny && (u % 64) == 0) mine.push_back({u, bits(ext), false});
      }
      finite += n_finite;
      differ += n_differ;
      sent += n_sent;
      double_wrong += n_wrong;
      unsent_wrong += n_unsent;
      dd_differ += n_dd;
      std::lock_guard<std::mutex> g(lock);
      table.insert(table.end(), mine.begin(), mine.end());
      differing.insert(differing.end(), my_differing.begin(), my_differing.end());
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  std::sort(table.begin(), table.end(),
            [](const Found& x, const Found& y) { return x.arg < y.arg; });
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "# Singles whose sine lies near a rounding midpoint: argument bits, the\n");
  std::fprintf(out, "# Single nearest its sine, and 1 where the double sine alone rounds wrong.\n");
  for (const Found& f : table) std::fprintf(out, "%08x %08x %d\n", f.arg, f.sine, f.double_wrong);
  std::fclose(out);
  std::printf("finite Singles: %llu\n", static_cast<unsigned long long>(finite.load()));
  std::printf("extended sine rounded to Single differs from the correctly rounded sine: %llu\n",
              static_cast<unsigned long long>(differ.load()));
  for (const uint32_t u : differing) std::printf("  differs at %08x\n", u);
  std::printf("sent on by the midpoint test: %llu\n", static_cast<unsigned long long>(sent.load()));
  std::printf("double sine alone rounds wrong: %llu, of which not sent on: %llu\n",
              static_cast<unsigned long long>(double_wrong.load()),
              static_cast<unsigned long long>(unsent_wrong.load()));
  std::printf("of those sent on, the double-double sine differs: %llu\n",
              static_cast<unsigned long long>(dd_differ.load()));
  std::printf("table: %zu arguments\n", table.size());
  return differ == 0 && unsent_wrong == 0 && dd_differ == 0 ? 0 : 1;
}
