// The extended-precision unit in software against the x87 itself, bit for
// bit, on operands drawn where rounding is hard: ties at the 64th and 24th
// bit, exponents 0 to 70 apart, the edges of Single and of the 32-bit
// integers. The same stream's results hash to one value on every target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "pc/numbers/ext.h"

namespace {

using pc::SoftExt;

struct Parts {
  bool neg;
  int32_t exp;
  uint64_t sig;
};

// Operands from a fixed stream (mt19937_64's output is the same everywhere).
class Operands {
 public:
  explicit Operands(uint64_t seed) : rng_(seed) {}
  uint64_t bits() { return rng_(); }
  // A significand whose low bits are structured: runs of ones or zeros, a
  // lone bit, a random tail; so sums and products land on and near ties.
  uint64_t significand() {
    const uint64_t r = bits();
    const int shape = static_cast<int>(bits() % 6);
    const int cut = static_cast<int>(bits() % 64);
    uint64_t s = r;
    if (shape == 0) s = r & ~((uint64_t{1} << cut) - 1);                           // trailing zeros
    if (shape == 1) s = r | ((uint64_t{1} << cut) - 1);                            // trailing ones
    if (shape == 2) s = uint64_t{1} << cut;                                        // one bit
    if (shape == 3) s = (r & ~((uint64_t{2} << cut) - 1)) | (uint64_t{1} << cut);  // bit then zeros
    if (shape == 4) s = (r >> 40) << 40;  // a Single's significand
    return s | (uint64_t{1} << 63);
  }
  Parts near(int32_t exp, int spread) {
    const int32_t e = exp + static_cast<int32_t>(bits() % (2 * spread + 1)) - spread;
    return {(bits() & 1) != 0, e, significand()};
  }

 private:
  std::mt19937_64 rng_;
};

SoftExt soft(const Parts& p) { return SoftExt::from_parts(p.neg, p.exp, p.sig); }

uint64_t fnv(uint64_t h, uint64_t v) {
  for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  return h;
}
uint32_t single_bits(float f) { return pc::bit_cast<uint32_t>(f); }

// The soft unit's results over a fixed stream, as one hash: the same on
// every target, and (on x86) the hardware's results give the same hash.
constexpr uint64_t STREAM_HASH = 0x417eb8a25e33455full;

#if defined(__x86_64__) || defined(__i386__)
struct Bits80 {
  uint16_t se;
  uint64_t sig;
  bool operator==(const Bits80&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Bits80& b) {
  char text[40];
  std::snprintf(text, sizeof text, "%04x:%016llx", b.se, static_cast<unsigned long long>(b.sig));
  return os << text;
}
Bits80 bits_of(SoftExt e) { return {e.sign_exponent(), e.significand()}; }

long double hard(const Parts& p) {
  unsigned char raw[16] = {};
  const uint16_t se = static_cast<uint16_t>((p.neg ? 0x8000 : 0) | (p.exp + 16383));
  std::memcpy(raw, &p.sig, 8);
  std::memcpy(raw + 8, &se, 2);
  long double v;
  std::memcpy(&v, raw, sizeof v);
  return v;
}
Bits80 bits_of(long double v) {
  unsigned char raw[16] = {};
  std::memcpy(raw, &v, 10);
  Bits80 b{};
  std::memcpy(&b.sig, raw, 8);
  std::memcpy(&b.se, raw + 8, 2);
  return b;
}
int32_t hard_round(long double v) {
  int32_t r;
  asm("fistpl %0" : "=m"(r) : "t"(v) : "st");
  return r;
}

TEST(SoftExt, AddSubtractMultiplyEqualTheUnit) {
  Operands in(1);
  for (int i = 0; i < 3'000'000; ++i) {
    const Parts a = in.near(static_cast<int32_t>(in.bits() % 80) - 40, 2);
    const Parts b = in.near(a.exp, 70);
    ASSERT_EQ(bits_of(soft(a) + soft(b)), bits_of(hard(a) + hard(b))) << i;
    ASSERT_EQ(bits_of(soft(a) - soft(b)), bits_of(hard(a) - hard(b))) << i;
    ASSERT_EQ(bits_of(soft(a) * soft(b)), bits_of(hard(a) * hard(b))) << i;
  }
}

TEST(SoftExt, RoundingToSingleEqualsTheUnit) {
  Operands in(2);
  for (int i = 0; i < 3'000'000; ++i) {
    // Near the ends of Single's range (overflow at 2^128, subnormals below
    // 2^-126, nothing left below 2^-150) and in the middle.
    const int32_t centre = i % 3 == 0 ? 127 : i % 3 == 1 ? -135 : 0;
    const Parts a = in.near(centre, 16);
    ASSERT_EQ(single_bits(soft(a).to_single()), single_bits(static_cast<float>(hard(a)))) << i;
    // Sums of two Singles, the program's most common expression.
    const float f = pc::bit_cast<float>(static_cast<uint32_t>(in.bits()));
    const float g = pc::bit_cast<float>(static_cast<uint32_t>(in.bits()));
    if (std::isnan(f) || std::isnan(g)) continue;
    const long double hs = static_cast<long double>(f) + g;
    ASSERT_EQ(single_bits((SoftExt(f) + SoftExt(g)).to_single()),
              single_bits(static_cast<float>(hs)))
        << f << " + " << g;
    ASSERT_EQ(bits_of(SoftExt(f) * SoftExt(g)), bits_of(static_cast<long double>(f) * g));
    ASSERT_EQ(bits_of(SoftExt::product(f, g)), bits_of(static_cast<long double>(f) * g))
        << f << " x " << g;
  }
}

TEST(SoftExt, RoundToInt32EqualsTheUnitsIntegerStore) {
  Operands in(3);
  for (int i = 0; i < 2'000'000; ++i) {
    // Around +-2^31 and its neighbours, and at n + 1/2 of every size.
    const Parts a = i % 2 == 0 ? in.near(31, 2) : in.near(static_cast<int32_t>(in.bits() % 34), 0);
    Parts tie = a;
    if (a.exp >= 1 && a.exp < 63) {
      tie.sig = (a.sig & ~((uint64_t{1} << (63 - a.exp)) - 1)) | (uint64_t{1} << (62 - a.exp));
    }
    for (const Parts& p : {a, tie}) {
      ASSERT_EQ(soft(p).round_int32(), hard_round(hard(p))) << bits_of(hard(p));
    }
  }
  for (const float f : {0.5f, 1.5f, 2.5f, -2.5f, -0.5f, 2147483520.0f, -2147483648.0f,
                        2147483648.0f, INFINITY, -INFINITY, NAN}) {
    EXPECT_EQ(SoftExt(f).round_int32(), hard_round(f)) << f;
  }
}

TEST(SoftExt, ConversionsAndComparisonsEqualTheUnit) {
  Operands in(4);
  for (int i = 0; i < 1'000'000; ++i) {
    const float f = pc::bit_cast<float>(static_cast<uint32_t>(in.bits()));
    const auto n = static_cast<int32_t>(in.bits());
    if (!std::isnan(f)) {
      ASSERT_EQ(bits_of(SoftExt(f)), bits_of(static_cast<long double>(f)));
    }
    ASSERT_EQ(bits_of(SoftExt(n)), bits_of(static_cast<long double>(n)));
    const Parts a = in.near(0, 3), b = in.near(0, 3);
    ASSERT_EQ(soft(a) < soft(b), hard(a) < hard(b));
    ASSERT_EQ(soft(a) == soft(b), hard(a) == hard(b));
  }
  // Infinities and the invalid operations, which give the real indefinite.
  const SoftExt inf(INFINITY), zero(0.0f);
  const long double hinf = INFINITY, hzero = 0.0L;
  EXPECT_EQ(bits_of(inf - inf), bits_of(hinf - hinf));
  EXPECT_EQ(bits_of(inf * zero), bits_of(hinf * hzero));
  EXPECT_EQ(single_bits((inf - inf).to_single()), single_bits(static_cast<float>(hinf - hinf)));
  EXPECT_EQ(bits_of(SoftExt(-0.0f) + SoftExt(-0.0f)), bits_of(-0.0L + -0.0L));
  EXPECT_EQ(bits_of(SoftExt(1.0f) - SoftExt(1.0f)), bits_of(1.0L - 1.0L));
}
#endif

TEST(SoftExt, TheSameResultsOnEveryTarget) {
  Operands in(5);
  uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < 200'000; ++i) {
    const Parts a = in.near(static_cast<int32_t>(in.bits() % 300) - 150, 2);
    const Parts b = in.near(a.exp, 70);
    const SoftExt s = soft(a) + soft(b), d = soft(a) - soft(b), p = soft(a) * soft(b);
    for (const SoftExt r : {s, d, p}) h = fnv(fnv(h, r.sign_exponent()), r.significand());
    h = fnv(h, single_bits(s.to_single()) ^ uint64_t{single_bits(p.to_single())} << 32);
    h = fnv(h, static_cast<uint32_t>(d.round_int32()));
  }
  EXPECT_EQ(h, STREAM_HASH);
}

}  // namespace
