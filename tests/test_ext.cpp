// The extended-precision unit in software against the x87 itself, bit for
// bit, on operands drawn where rounding is hard: ties at the 64th and 24th
// bit, exponents 0 to 70 apart, the edges of Single and of the 32-bit
// integers. The same stream's results hash to one value on every target.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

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
uint32_t single_bits(float f) { return pc::bit_cast<uint32_t>(f); }

// The unit's 80-bit pattern, printed as the sign and exponent word and the significand.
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

constexpr int32_t EMIN = -16382, EMAX = 16383;  // the unit's normal exponents
constexpr uint64_t TOP = uint64_t{1} << 63, ALL = ~uint64_t{0};

// The ends of the exponent range, where the operands above never go: the
// largest finite value and overflow, the smallest normal, the denormals
// (as results and as operands) and underflow to zero, with the ties there.
// The results are the x87's (checked against it on x86), so that every
// target checks them. Operands below 2^EMIN are exact denormals.
struct EdgeCase {
  char op;  // + - *
  Parts a, b;
  uint16_t se;      // the result's sign and exponent word,
  uint64_t sig;     // its significand,
  uint32_t single;  // and the result stored as a Single
};
constexpr EdgeCase EDGES[] = {
    // The largest finite value, 7ffe:ffffffffffffffff: below half its unit
    // it stays, at half (odd: rounds up) it overflows.
    {'+', {false, EMAX, ALL}, {false, EMAX - 65, TOP}, 0x7ffe, ALL, 0x7f800000},
    {'+', {false, EMAX, ALL}, {false, EMAX - 65, ALL}, 0x7ffe, ALL, 0x7f800000},
    {'+', {false, EMAX, ALL}, {false, EMAX - 64, TOP}, 0x7fff, TOP, 0x7f800000},
    {'-', {true, EMAX, ALL}, {false, EMAX - 64, TOP}, 0xffff, TOP, 0xff800000},
    {'+', {false, EMAX, ALL - 1}, {false, EMAX - 64, TOP}, 0x7ffe, ALL - 1, 0x7f800000},
    // Results with the largest exponent, and past it.
    {'+', {false, EMAX - 1, TOP}, {false, EMAX - 1, TOP}, 0x7ffe, TOP, 0x7f800000},
    {'+', {false, EMAX, ALL}, {false, EMAX, ALL}, 0x7fff, TOP, 0x7f800000},
    {'*', {false, 16000, TOP | 5}, {true, EMAX - 16000, TOP}, 0xfffe, TOP | 5, 0xff800000},
    {'*', {false, 16000, TOP | 5}, {false, EMAX - 16000 + 1, TOP}, 0x7fff, TOP, 0x7f800000},
    {'*', {false, EMAX, ALL}, {false, 0, TOP | 1}, 0x7fff, TOP, 0x7f800000},
    {'*', {false, EMAX, ALL}, {false, -1, ALL}, 0x7ffe, ALL - 1, 0x7f800000},
    {'*', {false, 8192, ALL}, {false, 8191, ALL}, 0x7fff, TOP, 0x7f800000},
    // The smallest normal, 2^EMIN: exactly, and rounded up into it (a tie
    // whose even neighbour it is; just above it).
    {'*', {false, EMIN + 1, TOP}, {false, -1, TOP}, 0x0001, TOP, 0},
    {'*', {false, EMIN, ALL}, {false, -1, TOP}, 0x0001, TOP, 0},
    {'*', {false, EMIN - 1, ALL << 1}, {false, 0, TOP | 1}, 0x0001, TOP, 0},
    {'*', {false, -8191, ALL}, {false, -8191, ALL}, 0x0002, ALL - 1, 0},
    // Denormal results: exact, rounded, and ties to even either way.
    {'-', {false, EMIN, TOP}, {false, EMIN - 63, TOP}, 0x0000, ALL >> 1, 0},
    {'*', {false, EMIN, TOP | 0xABC}, {false, -10, TOP}, 0x0000, 0x0020000000000003, 0},
    {'*', {false, EMIN, TOP | (1 << 9)}, {false, -10, TOP}, 0x0000, 0x0020000000000000, 0},
    {'*', {true, EMIN, TOP | (3 << 9)}, {false, -10, TOP}, 0x8000, 0x0020000000000002, 0x80000000},
    {'-', {false, EMIN, TOP | 1}, {false, EMIN, TOP}, 0x0000, 1, 0},
    // The smallest denormal, 2^(EMIN - 63), and underflow to zero: half of
    // it is a tie that goes to (signed) zero, more than half rounds up.
    {'*', {false, EMIN, TOP}, {false, -63, TOP}, 0x0000, 1, 0},
    {'*', {false, EMIN, TOP}, {true, -64, TOP}, 0x8000, 0, 0x80000000},
    {'*', {false, EMIN, TOP | 1}, {false, -64, TOP}, 0x0000, 1, 0},
    {'*', {false, EMIN, TOP | (TOP >> 1)}, {false, -64, TOP}, 0x0000, 1, 0},
    {'*', {false, EMIN, TOP | (TOP >> 1)}, {false, -63, TOP}, 0x0000, 2, 0},
    {'*', {false, EMIN, TOP}, {false, -16000, TOP}, 0x0000, 0, 0},
    // Denormal operands: sums and products that stay denormal or become normal.
    {'+', {false, EMIN - 5, TOP}, {false, EMIN - 5, TOP}, 0x0000, 0x0800000000000000, 0},
    {'*',
     {true, EMIN - 5, TOP | (TOP >> 1)},
     {false, 4, TOP},
     0x8000,
     0x6000000000000000,
     0x80000000},
    {'*', {false, EMIN - 5, TOP}, {false, 10, TOP}, 0x0006, TOP, 0},
    {'+', {false, EMIN - 1, ALL << 1}, {false, EMIN - 1, TOP}, 0x0001, ALL >> 2 | TOP, 0},
    {'-', {false, EMIN - 40, TOP | (TOP >> 1)}, {false, EMIN - 41, TOP}, 0x0000, 0x800000, 0},
    {'*', {false, EMIN - 62, TOP}, {false, -1, TOP}, 0x0000, 1, 0},
    {'*', {false, EMIN - 62, TOP}, {false, -1, TOP | 1}, 0x0000, 1, 0},
};

SoftExt apply(char op, SoftExt a, SoftExt b) {
  return op == '+' ? a + b : op == '-' ? a - b : a * b;
}

TEST(SoftExt, TheEndsOfTheExponentRange) {
  for (const EdgeCase& c : EDGES) {
    const SoftExt a = soft(c.a), b = soft(c.b), r = apply(c.op, a, b);
    EXPECT_EQ(bits_of(r), (Bits80{c.se, c.sig})) << bits_of(a) << " " << c.op << " " << bits_of(b);
    EXPECT_EQ(single_bits(r.to_single()), c.single) << bits_of(r);
  }
}

// Extended values within half a unit of double of a midpoint between two
// Singles: rounded once they go to the nearer Single; through a double they
// would land on the midpoint itself and go to the even one.
struct StoreCase {
  bool neg;
  int32_t exp;
  uint64_t sig;
  uint32_t single;
};
constexpr StoreCase ROUNDED_ONCE[] = {
    {false, 0, TOP | uint64_t{1} << 39 | 1 << 3, 0x3f800001},         // 1 + 2^-24 + 2^-60: up
    {true, 0, TOP | uint64_t{1} << 39 | 1 << 3, 0xbf800001},          // the same, negative
    {false, 0, (TOP | uint64_t{3} << 39) - (1 << 3), 0x3f800001},     // just below a tie: down
    {false, 5, (TOP | uint64_t{3} << 39) - (1 << 9), 0x42000001},     // the same, 2^-54 below
    {true, -130, TOP | uint64_t{1} << 43 | 1 << 5, 0x80080001},       // a subnormal Single: up
    {false, -130, (TOP | uint64_t{3} << 43) - (1 << 5), 0x00080001},  // a subnormal Single: down
    {false, 127, (ALL << 39) - (1 << 5), 0x7f7fffff},  // below the largest's midpoint
    {false, 0, TOP | uint64_t{3} << 39, 0x3f800002},   // a tie itself: to even
    {false, 127, ALL, 0x7f800000},                     // past the largest: inf
};

// A Single stored from the build's own unit (the x87 or the software one)
// rounds once, from the extended value.
TEST(SingleStore, RoundsOnceFromTheExtendedValue) {
  for (const StoreCase& c : ROUNDED_ONCE) {
    const pc::Single s = pc::ext_constant(c.neg, c.exp, c.sig);
    EXPECT_EQ(single_bits(s.value), c.single) << std::hex << c.sig;
    EXPECT_EQ(single_bits(SoftExt::from_parts(c.neg, c.exp, c.sig).to_single()), c.single);
  }
}

// Products of two Singles that round to an integer at the edge of the
// 32-bit range, through the build's own unit and the software one: 65537 x
// 32767.5 is 2^31 - 1/2, which goes to the even 2^31, out of range (the
// integer indefinite); its negative goes to -2^31, in range, the same pattern.
// Just below, 65535 x 32767.5 is a tie that goes to the even integer.
TEST(SingleProduct, RoundsToTheIntegerIndefiniteAtTwoTo31) {
  struct RoundCase {
    float a, b;
    int32_t rounded;
  };
  constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
  for (const RoundCase& c :
       {RoundCase{65537.0f, 32767.5f, MIN}, RoundCase{-65537.0f, 32767.5f, MIN},
        RoundCase{65535.0f, 32767.5f, 2147418112}, RoundCase{-65535.0f, 32767.5f, -2147418112}}) {
    const pc::Single a = c.a, b = c.b;
    EXPECT_EQ(pc::ROUND(a * b), c.rounded) << c.a << " x " << c.b;
    EXPECT_EQ(pc::SingleProduct(c.a, c.b).round_int32(), c.rounded) << c.a << " x " << c.b;
    EXPECT_EQ(SoftExt::product(c.a, c.b).round_int32(), c.rounded) << c.a << " x " << c.b;
  }
}

// Sums and integer products whose double lands on a midpoint between two
// Singles while the exact value lies off it: the unit decides, not the double.
struct NearMidpoint {
  float f, g, c;    // f x g + c
  uint32_t single;  // the unit's sum stored
};
constexpr NearMidpoint SUMS_NEAR_MIDPOINTS[] = {
    // (2^-24 - 2^-60) + (1 + 2^-23): the double sum is the midpoint 1 + 3 x
    // 2^-24, whose even neighbour is above; the exact sum is below it.
    {0x1.00004p-24f, 0x1.ffff8p-1f, 0x1.000002p+0f, 0x3f800001},
    {-0x1.00004p-24f, 0x1.ffff8p-1f, -0x1.000002p+0f, 0xbf800001},
    // (1 + 2^-22 + 2^-46) + (2^-24 - 2^-46): exactly the midpoint, to even.
    {0x1.000002p+0f, 0x1.000002p+0f, 0x1.fffff8p-25f, 0x3f800002},
    {0.0f, 5.0f, -0.0f, 0},  // zeros: +0
};

TEST(SingleProductSum, NearMidpointsTheUnitDecides) {
  for (const NearMidpoint& c : SUMS_NEAR_MIDPOINTS) {
    EXPECT_EQ(single_bits(pc::SingleProduct(c.f, c.g).plus(c.c).to_single()), c.single)
        << c.f << " x " << c.g << " + " << c.c;
    EXPECT_EQ(single_bits((SoftExt::product(c.f, c.g) + SoftExt(c.c)).to_single()), c.single);
  }
  // The integer product: the extended constants of the store's table times
  // small integers, and powers of two, whose products are the constants scaled.
  for (const StoreCase& c : ROUNDED_ONCE) {
    for (const int16_t i : {1, -1, 2, -1024, 16384}) {
      const SoftExt e = SoftExt::from_parts(c.neg, c.exp, c.sig);
      const float scaled = (SoftExt(int32_t{i}) * e).to_single();
      EXPECT_EQ(single_bits(pc::Int16Product(i, e).to_single()), single_bits(scaled))
          << i << " x " << std::hex << c.sig;
    }
  }
}

uint64_t fnv(uint64_t h, uint64_t v) {
  for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  return h;
}

// The soft unit's results over a fixed stream, as one hash: the same on
// every target, and (on x86) the hardware's results give the same hash.
constexpr uint64_t STREAM_HASH = 0x417eb8a25e33455full;

#if defined(__x86_64__) || defined(__i386__)

// The value at run time, so that no compiler folds an operation on it at
// build time (its own rules for NaNs need not be the unit's).
long double opaque(long double v) {
  asm volatile("" : "+m"(v));
  return v;
}
long double hard(const Parts& p) {
  unsigned char raw[16] = {};
  uint16_t se = static_cast<uint16_t>((p.neg ? 0x8000 : 0) | (p.exp + 16383));
  uint64_t sig = p.sig;
  if (p.exp < EMIN) {  // below the normal range: a denormal, exponent field 0
    se = p.neg ? 0x8000 : 0;
    sig >>= EMIN - p.exp;
  }
  std::memcpy(raw, &sig, 8);
  std::memcpy(raw + 8, &se, 2);
  long double v;
  std::memcpy(&v, raw, sizeof v);
  return opaque(v);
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

TEST(SoftExt, TheEndsOfTheExponentRangeAreTheUnits) {
  for (const EdgeCase& c : EDGES) {
    const long double a = hard(c.a), b = hard(c.b);
    const long double r = c.op == '+' ? a + b : c.op == '-' ? a - b : a * b;
    EXPECT_EQ(bits_of(r), (Bits80{c.se, c.sig})) << c.op << " " << bits_of(a) << " " << bits_of(b);
    EXPECT_EQ(single_bits(static_cast<float>(opaque(r))), c.single) << bits_of(r);
  }
  for (const StoreCase& c : ROUNDED_ONCE) {
    EXPECT_EQ(single_bits(static_cast<float>(hard({c.neg, c.exp, c.sig}))), c.single)
        << std::hex << c.sig;
  }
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

// A Single from the stream: its significand's top 24 bits, exponent `exp`.
float single_near(Operands& in, int32_t exp, int spread) {
  Parts p = in.near(exp, spread);
  p.sig = p.sig >> 40 << 40;
  return soft(p).to_single();
}

// The product of two Singles as the software unit keeps it: stored, rounded
// to an integer and added to a Single, against the x87 doing the same.
TEST(SingleProduct, EqualsTheUnit) {
  Operands in(6);
  for (int i = 0; i < 1'000'000; ++i) {
    // Products from 2^-160 to 2^140 (Single's subnormals and overflow),
    // around 2^31 and the halves below it, and in the middle.
    const int32_t target = i % 4 == 0   ? static_cast<int32_t>(in.bits() % 300) - 160
                           : i % 4 == 1 ? 31
                           : i % 4 == 2 ? static_cast<int32_t>(in.bits() % 34) - 2
                                        : 0;
    const int32_t ea = static_cast<int32_t>(in.bits() % 61) - 30;
    const float f = single_near(in, ea, 0), g = single_near(in, target - ea, 1);
    const long double hp = opaque(static_cast<long double>(f) * g);
    const pc::SingleProduct p(f, g);
    ASSERT_EQ(single_bits(p.to_single()), single_bits(static_cast<float>(hp))) << f << " x " << g;
    ASSERT_EQ(p.round_int32(), hard_round(hp)) << f << " x " << g;
    // Plus a Single 0 to 70 binary places apart, or minus the stored product
    // (an exact zero, or what is left).
    float c = i % 8 == 0 ? -static_cast<float>(hp) : single_near(in, target, 70);
    if (i % 16 == 8) c = -c;
    const long double hs = hp + opaque(c);
    ASSERT_EQ(bits_of(p.plus(c)), bits_of(hs)) << f << " x " << g << " + " << c;
    ASSERT_EQ(single_bits(p.plus(c).to_single()), single_bits(static_cast<float>(opaque(hs))))
        << f << " x " << g << " + " << c;
  }
  const float inf = INFINITY;
  for (const auto& [f, g, c] :
       {std::array{inf, 0.0f, 1.0f}, std::array{inf, -1.0f, inf}, std::array{-0.0f, 5.0f, -0.0f},
        std::array{-0.0f, 5.0f, 0.0f}, std::array{0x1p100f, 0x1p100f, 1.0f}}) {
    const long double hp = opaque(static_cast<long double>(f) * g);
    const pc::SingleProduct p(f, g);
    EXPECT_EQ(single_bits(p.to_single()), single_bits(static_cast<float>(hp))) << f << " x " << g;
    EXPECT_EQ(p.round_int32(), hard_round(hp)) << f << " x " << g;
    EXPECT_EQ(bits_of(p.plus(c)), bits_of(hp + opaque(c))) << f << " x " << g << " + " << c;
    EXPECT_EQ(single_bits(p.plus(c).to_single()),
              single_bits(static_cast<float>(opaque(hp + opaque(c)))));
  }
}

// A 16-bit integer times an extended constant, stored as a Single: every
// integer, times the program's constants and constants drawn near ties.
TEST(Int16Product, EqualsTheUnit) {
  Operands in(7);
  std::vector<Parts> constants = {{false, -6, 0x8EFA351294E9C8AE}, {false, -4, 0xB2B8C2573A243ADA}};
  for (int k = 0; k < 30; ++k)
    constants.push_back(in.near(static_cast<int32_t>(in.bits() % 300) - 150, 0));
  for (const Parts& c : constants) {
    const SoftExt e = soft(c);
    const long double h = hard(c);
    for (int i = -32768; i <= 32767; ++i) {
      const auto i16 = static_cast<int16_t>(i);
      ASSERT_EQ(single_bits(pc::Int16Product(i16, e).to_single()),
                single_bits(static_cast<float>(opaque(static_cast<long double>(i16) * h))))
          << i << " x " << bits_of(h);
    }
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
  const long double hinf = opaque(INFINITY), hzero = opaque(0.0L);
  EXPECT_EQ(bits_of(inf - inf), bits_of(hinf - hinf));
  EXPECT_EQ(bits_of(inf * zero), bits_of(hinf * hzero));
  EXPECT_EQ(single_bits((inf - inf).to_single()), single_bits(static_cast<float>(hinf - hinf)));
  EXPECT_EQ(bits_of(SoftExt(-0.0f) + SoftExt(-0.0f)), bits_of(opaque(-0.0L) + opaque(-0.0L)));
  EXPECT_EQ(bits_of(SoftExt(1.0f) - SoftExt(1.0f)), bits_of(opaque(1.0L) - opaque(1.0L)));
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

// The two 64-bit halves the unit computes with where the compiler has no
// 128-bit integer (32-bit targets), against the compiler's own where it has one.
TEST(U128Parts, EqualTheCompilersOwn) {
#if !defined(__SIZEOF_INT128__)
  GTEST_SKIP()
      << "no 128-bit integer here: the unit's tests and the stream's hash check the halves";
#else
  __extension__ typedef unsigned __int128 Native;
  auto wide = [](pc::U128Parts x) { return Native{x.hi} << 64 | x.lo; };
  auto parts = [](Native x) {
    return pc::U128Parts(static_cast<uint64_t>(x >> 64), static_cast<uint64_t>(x));
  };
  std::mt19937_64 rng(128);
  // The edges of the 32-bit pieces and of the carries, and random words.
  std::vector<uint64_t> words = {0,
                                 1,
                                 2,
                                 0xFFFFFFFFu,
                                 uint64_t{1} << 32,
                                 (uint64_t{1} << 32) + 1,
                                 uint64_t{1} << 63,
                                 ~uint64_t{0},
                                 ~uint64_t{0} - 1,
                                 0xFFFFFFFF00000000u};
  for (int i = 0; i < 40; ++i) words.push_back(rng() >> (rng() % 64));
  for (const uint64_t a : words) {
    for (const uint64_t b : words) {
      ASSERT_EQ(wide(pc::product_in_parts(a, b)), Native{a} * b) << a << " x " << b;
      const Native x = Native{a} << 64 | b, y = Native{b} << 64 | (a ^ b);
      ASSERT_EQ(wide(parts(x) + parts(y)), x + y);
      ASSERT_EQ(wide(parts(x) - parts(y)), x - y);
      ASSERT_EQ(wide(parts(x) | parts(y)), x | y);
      ASSERT_EQ(parts(x) == parts(y), x == y);
      for (int n = 0; n < 128; n += 1 + static_cast<int>(rng() % 7)) {
        ASSERT_EQ(wide(parts(x) << n), x << n) << n;
        ASSERT_EQ(wide(parts(x) >> n), x >> n) << n;
      }
      for (const int n : {0, 1, 63, 64, 65, 127}) {
        ASSERT_EQ(wide(parts(x) << n), x << n) << n;
        ASSERT_EQ(wide(parts(x) >> n), x >> n) << n;
      }
      ASSERT_EQ(static_cast<uint64_t>(parts(x)), b);
    }
  }
#endif
}

}  // namespace
