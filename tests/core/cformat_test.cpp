// The quick number writers against std::to_chars, the form they promise to
// reproduce character for character.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/cformat.h"
#include "core/rounded_sequence.h"

namespace talvor {
namespace {

std::string Fixed(double v, int precision) {
  char buf[400];
  return std::string(buf, FixedChars(buf, v, precision));
}
std::string FixedReference(double v, int precision) {
  char buf[400];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision).ptr);
}
std::string General(double v) {
  char buf[32];
  return std::string(buf, GeneralChars(buf, v));
}
std::string GeneralReference(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6).ptr);
}
std::string Shortest(float v) {
  char buf[64];
  return std::string(buf, ShortestChars(buf, v));
}
std::string ShortestReference(float v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr);
}
std::string Rounded(double v, int decimals) {
  char buf[400];
  return std::string(buf, RoundedChars(buf, v, decimals));
}
// std::round(v * 10^d) / 10^d in the shortest fixed form, "-0" as "0".
std::string RoundedReference(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(v * scale) / scale;
  if (!std::isfinite(rounded)) rounded = v;
  if (rounded == 0.0) rounded = 0.0;
  char buf[400];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed).ptr);
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values at the edges of the quick paths: ties, carries into a new digit,
// powers of ten and two, the ends of the ranges, zeros and non-numbers.
std::vector<double> EdgeValues() {
  std::vector<double> v = {0.0,      -0.0,      0.5,       1.5,        2.5,       -2.5,     0.05,
                           0.15,     0.25,      0.125,     99.95,      999999.5,  999999.4, 9.9999995,
                           1e-4,     9.99995e-5, 0.000099999, 1e6,     999999.0,  1e15,     1e15 - 1,
                           1e16,     4503599627370496.5, 123456.5, 1234567.0, 2147483647.0, 16777216.0,
                           16777217.0, 0.1,    0.2,       0.3,       1.0 / 3.0,  2.0 / 3.0, 1e-300,   1e300,
                           5e-324,   1.7976931348623157e308, kInf, -kInf, kNaN,  -kNaN,   10.0,
                           100.0,    0.001,     0.0005,    0.00049999999999999995, 1.0005, 1.00049999};
  const std::size_t base = v.size();
  for (std::size_t i = 0; i < base; ++i) {
    v.push_back(-v[i]);
    v.push_back(std::nextafter(v[i], kInf));
    v.push_back(std::nextafter(v[i], -kInf));
  }
  return v;
}

TEST(FixedChars, SameTextAsToChars) {
  for (double v : EdgeValues())
    for (int p = 0; p <= 17; ++p) ASSERT_EQ(Fixed(v, p), FixedReference(v, p)) << v << " precision " << p;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> angle(-400.0, 400.0);
  std::uniform_int_distribution<int> exponent(-12, 16);
  for (int i = 0; i < 200000; ++i) {
    const int p = i % 10;
    const double scaled = angle(rng) * std::pow(10.0, exponent(rng));
    // Values a step of 10^-p lands near, as accumulated abscissas do.
    const double near_tie = (std::floor(angle(rng) * 1000.0) + 0.5) / std::pow(10.0, p);
    const double bits = std::bit_cast<double>(rng());
    ASSERT_EQ(Fixed(scaled, p), FixedReference(scaled, p)) << scaled << " precision " << p;
    ASSERT_EQ(Fixed(near_tie, p), FixedReference(near_tie, p)) << near_tie << " precision " << p;
    ASSERT_EQ(Fixed(bits, p), FixedReference(bits, p)) << bits << " precision " << p;
  }
}

// Fractions that round up into the whole part, fractions with leading
// zeros, ties written exactly (0.125 to 2 decimals is a true half) and the
// bounds of the quick path for positions: printf's "%.*f" text.
TEST(FixedChars, CarriesAndTiesAsPrintf) {
  const double values[] = {9.99999999,  99.999995,  0.99999999,  2147483647.9999999, 2147483647.5,
                           2147483648.5, 0.125,     0.375,       2.675,               1.005,
                           10.00007,     0.00000001, 0.000000005, 359.99999999,       4294967295.5,
                           1e-9,         12.5,       7.0000001,   0.05,                1e14 + 0.5};
  for (double v : values)
    for (int p = 0; p <= 9; ++p)
      for (double w : {v, -v, std::nextafter(v, kInf), std::nextafter(v, -kInf)})
        ASSERT_EQ(Fixed(w, p), CFormat("%.*f", p, w)) << w << " precision " << p;
  // Every step of a scan of 10^5 steps as an accumulated sum, to 1..8 decimals.
  for (double step : {0.02, 0.00007, 0.0125, 1.0 / 3.0}) {
    double x = 5.0;
    for (int i = 0; i < 100000; ++i, x += step) ASSERT_EQ(Fixed(x, 1 + i % 8), CFormat("%.*f", 1 + i % 8, x)) << x;
  }
}

TEST(GeneralChars, SameTextAsToChars) {
  for (double v : EdgeValues()) ASSERT_EQ(General(v), GeneralReference(v)) << v;
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-7, 8);
  double x = 10.0;
  for (int i = 0; i < 300000; ++i) {
    const double scaled = mantissa(rng) * std::pow(10.0, exponent(rng));
    const double bits = std::bit_cast<double>(rng());
    ASSERT_EQ(General(scaled), GeneralReference(scaled)) << scaled;
    ASSERT_EQ(General(-scaled), GeneralReference(-scaled)) << -scaled;
    ASSERT_EQ(General(bits), GeneralReference(bits)) << bits;
    // An abscissa accumulated step by step, as the comma-separated rows do.
    ASSERT_EQ(General(x), GeneralReference(x)) << x;
    x += 0.00007;
  }
}

// Six digits with every count of trailing zeros, at every decade where "%g"
// writes fixed notation, and roundings that carry into the next decade:
// the same text as printf's "%g".
TEST(GeneralChars, TrailingZerosAndCarriesAsPrintf) {
  const double digits[] = {123456, 123450, 123400, 123000, 120000, 100000, 100001, 999999, 909090, 500000};
  for (int x = -4; x <= 5; ++x) {
    for (double d : digits) {
      const double v = d * std::pow(10.0, x - 5);
      for (double w : {v, -v, std::nextafter(v, kInf), std::nextafter(v, -kInf)}) {
        ASSERT_EQ(General(w), CFormat("%g", w)) << w;
        ASSERT_EQ(General(w), GeneralReference(w)) << w;
      }
    }
    for (double carry : {9.999995, 9.9999949, 9.99999, 1.0000049, 1.000005}) {
      const double v = carry * std::pow(10.0, x);
      ASSERT_EQ(General(v), CFormat("%g", v)) << v;
    }
  }
}

TEST(ShortestChars, SameTextAsToChars) {
  for (double v : EdgeValues()) {
    const float f = static_cast<float>(v);
    ASSERT_EQ(Shortest(f), ShortestReference(f)) << f;
  }
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> count(0, 2000000);
  for (int i = 0; i < 300000; ++i) {
    const float bits = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    const float counts = static_cast<float>(count(rng));
    const float root = static_cast<float>(std::sqrt(static_cast<double>(counts)));
    const float scaled = static_cast<float>(count(rng)) / 1024.0f;
    ASSERT_EQ(Shortest(bits), ShortestReference(bits)) << bits;
    ASSERT_EQ(Shortest(counts), ShortestReference(counts)) << counts;
    ASSERT_EQ(Shortest(-root), ShortestReference(-root)) << -root;
    ASSERT_EQ(Shortest(root), ShortestReference(root)) << root;
    ASSERT_EQ(Shortest(scaled), ShortestReference(scaled)) << scaled;
  }
}

TEST(RoundedChars, SameTextAsRoundingThenToChars) {
  for (double v : EdgeValues())
    for (int d : {0, 1, 6, 7, 9}) ASSERT_EQ(Rounded(v, d), RoundedReference(v, d)) << v << " decimals " << d;
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> angle(-200.0, 9000.0);
  std::uniform_int_distribution<int> exponent(-10, 14);
  for (int i = 0; i < 200000; ++i) {
    const int d = i % 2 ? 9 : 7;
    const double a = angle(rng);
    const double wide = angle(rng) * std::pow(10.0, exponent(rng));
    const double bits = std::bit_cast<double>(rng());
    ASSERT_EQ(Rounded(a, d), RoundedReference(a, d)) << a;
    ASSERT_EQ(Rounded(wide, d), RoundedReference(wide, d)) << wide;
    ASSERT_EQ(Rounded(bits, d), RoundedReference(bits, d)) << bits;
    // Positions start + i * step, as the column exports compute them.
    const double position = 10.0 + static_cast<double>(i) * 0.00007;
    ASSERT_EQ(Rounded(position, 9), RoundedReference(position, 9)) << position;
    ASSERT_EQ(Rounded(position * 100.0, 7), RoundedReference(position * 100.0, 7)) << position;
  }
}

// Each position of a sequence as RoundedChars writes it alone, across
// carries into new digits, steps back, jumps, negatives and huge values.
TEST(RoundedSequence, SameTextAsRoundedChars) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> start(-5.0, 200.0);
  const double steps[] = {0.00007, 0.02, 0.05252112726, 1.0, 0.1, 1e-9, 0.3333333333, 7.5, 0.0};
  for (int d : {1, 3, 7, 9, 0, 12}) {
    for (double step : steps) {
      RoundedSequence sequence(d);
      double x0 = start(rng);
      for (int i = 0; i < 20000; ++i) {
        double x = x0 + static_cast<double>(i) * step;
        if (i % 5000 == 4999) x0 = start(rng);                  // a jump, either way
        if (i % 7777 == 7776) x = -x;                            // a negative one
        if (i % 9001 == 9000) x = 99999.9999999999 + i * 1e-9;   // carries through the whole part
        if (i % 9999 == 9998) x = 2e15;                          // beyond the quick path
        char got[400], want[400];
        const std::string a(got, sequence.Next(got, x)), b(want, RoundedChars(want, x, d));
        ASSERT_EQ(a, b) << x << " decimals " << d << " step " << step << " i " << i;
      }
    }
  }
  RoundedSequence nines(9);
  for (double x : {9.999999999, 9.9999999995, 10.0, 999999.999999999, 1000000.0, 0.0, 1e-9, 0.000000001}) {
    char got[400], want[400];
    ASSERT_EQ(std::string(got, nines.Next(got, x)), std::string(want, RoundedChars(want, x, 9))) << x;
  }
}

// Values a scan's running sum takes, for the sequences below: steps that
// carry into new digits and decades, ties, jumps either way, negatives,
// zeros and values beyond the quick paths.
std::vector<double> RunningSums(double start, double step, int count) {
  std::vector<double> sums;
  double x = start;
  for (int i = 0; i < count; ++i, x += step) {
    double v = x;
    if (i % 5000 == 4999) x = -x;                  // a jump, to a negative run
    if (i % 7777 == 7776) v = -0.0;
    if (i % 8191 == 8190) v = 0.0;
    if (i % 9001 == 9000) v = 99999.99999 + i * 1e-7;  // carries through the whole part
    if (i % 9999 == 9998) v = 2e15;
    if (i % 6007 == 6006) v = kNaN;
    if (i % 6011 == 6010) v = 0.125;                // a tie at two decimals
    sums.push_back(v);
  }
  return sums;
}

const double kSequenceSteps[] = {0.00007, 0.02, 0.05252112726, 1.0, 0.1, 1e-9, 1.0 / 3.0, 7.5, 0.0, -0.01};

TEST(FixedSequence, SameTextAsFixedChars) {
  for (int precision : {0, 1, 2, 3, 5, 8, 9, 12}) {
    for (double step : kSequenceSteps) {
      FixedSequence sequence(precision);
      for (double x : RunningSums(precision % 2 ? 9.99 : 0.00005, step, 20000)) {
        char got[400], want[400];
        const std::string a(got, sequence.Next(got, x)), b(want, FixedChars(want, x, precision));
        ASSERT_EQ(a, b) << x << " precision " << precision << " step " << step;
      }
    }
  }
}

// Across every decade and its bounds, both ways, and the values beyond.
TEST(GeneralSequence, SameTextAsGeneralChars) {
  for (double start : {10.0, 0.00009, 0.99995, 99999.0, 999990.0, 0.0001}) {
    for (double step : kSequenceSteps) {
      GeneralSequence sequence;
      for (double x : RunningSums(start, step * start, 20000)) {
        char got[40], want[40];
        const std::string a(got, sequence.Next(got, x)), b(want, GeneralChars(want, x));
        ASSERT_EQ(a, b) << x << " start " << start << " step " << step;
      }
    }
  }
  GeneralSequence sequence;
  for (int x = -5; x <= 6; ++x) {
    const double power = std::pow(10.0, x);
    for (double v : {power, std::nextafter(power, kInf), std::nextafter(power, -kInf), power * 9.999995, power / 2}) {
      char got[40], want[40];
      ASSERT_EQ(std::string(got, sequence.Next(got, v)), std::string(want, GeneralChars(want, v))) << v;
    }
  }
}

TEST(FormatIntRight, SameFieldsAsPrintf) {
  const int32_t values[] = {0, 7, -7, 10, 99, 100, -100, 109, 12345, 999999, 1000000, -9999999, 123456789,
                            2147483647, -2147483647 - 1};
  for (int32_t v : values) {
    for (int width : {-3, 0, 1, 2, 7, 8, 10, 11, 12, 16, 20}) {
      char buf[40];
      const std::size_t n = FormatIntRight(buf, v, width);
      ASSERT_EQ(std::string(buf, n), CFormat("%*d", width < 0 ? 0 : width, v)) << v << " width " << width;
    }
  }
}

// Every number of up to five digits (the table and the step past it),
// both sides of each power of ten, a stride through the eight-digit lane
// path and the values beyond it: the text std::to_chars gives.
TEST(WholeChars, SameTextAsToChars) {
  std::vector<uint32_t> values = {99999999, 100000000, 4294967295u};
  for (uint32_t v = 0; v < 100000; ++v) values.push_back(v);
  for (uint64_t p = 10; p <= 1000000000u; p *= 10)
    for (uint64_t v : {p - 1, p, p + 1}) values.push_back(static_cast<uint32_t>(v));
  for (uint32_t v = 100000; v < 100000000; v += 9973) values.push_back(v);
  for (uint32_t v : values) {
    char got[16], want[16];
    ASSERT_EQ(std::string(got, WholeChars(got, v)), std::string(want, std::to_chars(want, want + 16, v).ptr)) << v;
    if (v < 100000000) {
      const uint64_t word = EightDigitText(v);
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(&word), 8), CFormat("%08u", v)) << v;
    }
  }
}

// Whole numbers either side of each digit count (the table's and the lane
// path's), with a sign, blanks and zero decimals: printf's "%*.*f" wherever
// it takes at most 8 characters, nothing written (0) where it takes more.
TEST(WholeField8, SameFieldsAsPrintf) {
  const uint32_t values[] = {0, 7, 9, 10, 99, 100, 999, 1000, 9999, 10000, 12345, 99999, 100000, 1234567, 9999999,
                             10000000, 99999999, 100000000, 4294967295u};
  for (uint32_t v : values) {
    for (bool negative : {false, true}) {
      for (int width = -1; width <= 9; ++width) {
        for (int decimals = 0; decimals <= 8; ++decimals) {
          const double value = negative ? -static_cast<double>(v) : static_cast<double>(v);
          const std::string want = CFormat("%*.*f", width < 0 ? 0 : width, decimals, value);
          char buf[16];
          const std::size_t n = WholeField8(buf, v, negative, width, decimals);
          if (want.size() > 8) {
            ASSERT_EQ(n, 0u) << want;
          } else {
            ASSERT_EQ(std::string(buf, n), want) << v << " width " << width << " decimals " << decimals;
          }
        }
      }
    }
  }
}

TEST(IntChars, FullRange) {
  const int64_t cases[] = {0, 7, -7, 10, -10, 2147483647, -2147483647 - 1, std::numeric_limits<int64_t>::max(),
                           std::numeric_limits<int64_t>::min()};
  for (int64_t v : cases) {
    char buf[24];
    EXPECT_EQ(std::string(buf, IntChars(buf, v)), std::to_string(v));
  }
}

}  // namespace
}  // namespace talvor
