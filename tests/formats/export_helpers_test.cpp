#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "core/record.h"
#include "formats/common/export_helpers.h"

namespace talvor {
namespace {

// The decimals search written out literally, with the 32-bit truncation.
// Only called where the scaled values fit the 32-bit range.
int LiteralCountDecimals(double value) {
  for (int n = 0;; ++n) {
    double scale = std::pow(10.0, n);
    double scaled = value * scale + 0.5;
    EXPECT_LT(std::fabs(scaled), 2147483647.0) << "value " << value << " left the 32-bit range";
    int32_t t = static_cast<int32_t>(scaled);
    if (std::fabs(value - t / scale) < 0.000001) return n;
  }
}

TEST(CountDecimals, KnownSteps) {
  struct Case {
    double value;
    int decimals;
  };
  const Case cases[] = {{0.02, 2},    {2.0, 0},     {0.0125, 4},  {1.0 / 3.0, 6}, {0.00125, 5},
                        {0.005, 3},   {0.1, 1},     {0.0, 0},     {1e-7, 0},      {2146.5, 1},
                        {100.0, 0},   {2.0 * 100, 0}, {1.25, 2},  {0.015592, 6},  {0.0157156, 6}};
  for (const Case& c : cases) EXPECT_EQ(CountDecimals(c.value), c.decimals) << c.value;
}

TEST(CountDecimals, AgreesWithTheLiteralSearchBelow2147) {
  for (int k = 0; k < 214700; k += 7) {
    double v = k * 0.01 + 0.000013 * (k % 5);
    ASSERT_EQ(CountDecimals(v), LiteralCountDecimals(v)) << v;
  }
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> positive(0.0, 2146.9);
  std::uniform_real_distribution<double> negative(-214.0, 0.0);
  for (int i = 0; i < 20000; ++i) {
    double p = positive(rng), n = negative(rng);
    ASSERT_EQ(CountDecimals(p), LiteralCountDecimals(p)) << p;
    ASSERT_EQ(CountDecimals(n), LiteralCountDecimals(n)) << n;
  }
}

TEST(CountDecimals, EndsForEveryInput) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(CountDecimals(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(CountDecimals(inf), 0);
  EXPECT_EQ(CountDecimals(-inf), 0);
  EXPECT_EQ(CountDecimals(1e300), 0);
  EXPECT_EQ(CountDecimals(std::numeric_limits<double>::max()), 0);
  EXPECT_EQ(CountDecimals(-std::numeric_limits<double>::max()), 0);
  // Large values with a fraction: the search stops where a double's 17
  // significant digits run out.
  EXPECT_EQ(CountDecimals(25894632659.643238), 6);
  EXPECT_EQ(CountDecimals(3840711565449.5044), 4);
  EXPECT_EQ(CountDecimals(123456789.123), 3);
  // Negative values beyond the 32-bit range after scaling still end.
  int d = CountDecimals(-1500.02);
  EXPECT_GE(d, 6);
  EXPECT_LE(d, 13);
  EXPECT_EQ(CountDecimals(std::numeric_limits<double>::denorm_min()), 0);
}

TEST(ScanStart, PicksTheScannedDrive) {
  RawRangeHeader r;
  InitRangeHeader(r);
  r.theta_start = 3.0;
  r.chi_start = 4.0;
  r.phi_start = 5.0;
  r.two_theta_start = 2.0;
  r.aux3_start = 6.0;
  // An auxiliary drive starts at its own start field; an axis whose start
  // is unknown (x here) and codes without an axis run along 2-theta.
  const struct {
    int32_t scan_type;
    double start;
  } cases[] = {{0, 2.0}, {1, 2.0}, {2, 2.0}, {3, 3.0}, {4, 4.0}, {5, 5.0}, {6, 2.0}, {11, 6.0}, {257, 2.0}};
  for (const auto& c : cases) {
    r.scan_type = c.scan_type;
    EXPECT_EQ(ScanStart(r), c.start) << c.scan_type;
  }
}

TEST(SlotLine, TooWideTextIsWrittenInFull) {
  SlotLine line;
  line.Place(0, "123456789");  // one character too wide for its 8
  line.Place(8, "       5");
  EXPECT_EQ(line.text(), "123456789       5");
  line.Place(20, "x");  // blank-filled up to the column
  EXPECT_EQ(line.text(), "123456789       5   x");
  line.Clear();
  line.Place(0, "ab");
  EXPECT_EQ(line.text(), "ab");
}

TEST(FormatFixed, MatchesPrintfFields) {
  char buf[400];
  auto f = [&](double v, int width, int precision) {
    return std::string(buf, FormatFixed(buf, v, width, precision));
  };
  EXPECT_EQ(f(12.5, 8, 0), "      12");  // halves go to the even neighbour, as printf does
  EXPECT_EQ(f(13.5, 8, 0), "      14");
  EXPECT_EQ(f(123.45, 8, 1), "   123.5");
  EXPECT_EQ(f(-5.0, 8, 1), "    -5.0");
  EXPECT_EQ(f(123456789.0, 8, 0), "123456789");
  EXPECT_EQ(f(5.14, 0, 4), "5.1400");
  EXPECT_EQ(f(std::numeric_limits<double>::max(), 8, 0).size(), 309u);
}

// Whole numbers (counts) take a quick path: the same fields as printf for
// every width and precision, at the ends of that path and past them.
TEST(FormatFixed, WholeNumbersMatchPrintf) {
  const double values[] = {0.0, -0.0, 1.0, -1.0, 9.0, 10.0, 99.0, 100.0, 109.0, 12345.0, -12345.0, 9999999.0,
                           99999999.0, -99999999.0, 1e8, 123456789.0, 4294967295.0, 4294967296.0, 1e15};
  char buf[400];
  for (double v : values)
    for (int width : {0, 1, 7, 8, 9, 16, 17, 20})
      for (int precision : {0, 1, 3, 6, 7})
        ASSERT_EQ(std::string(buf, FormatFixed(buf, v, width, precision)), CFormat("%*.*f", width, precision, v))
            << v << " width " << width << " precision " << precision;
}

// The in-place line of the data records gives what the string line gives
// for the same fields, however wide the numbers (ten float32 maxima take the
// path through a scratch slot).
TEST(SlotBuffer, PlaceFixedGivesTheFieldsOfFormatFixed) {
  const std::vector<std::vector<double>> lines = {
      {0.0, -0.0, 7.0, 12.5, 99999999.0, 123456789.0, -1e20, 4294967295.0, 4294967296.0, 0.25},
      std::vector<double>(10, 3.4028234663852886e38),
      {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(), 1e300, 5.0},
  };
  for (int precision : {0, 1, 3}) {
    for (const std::vector<double>& values : lines) {
      SlotLine reference;
      std::vector<char> chars(SlotBuffer::kCapacity + 400);
      SlotBuffer line(chars.data());
      char field[400];
      for (std::size_t i = 0; i < values.size(); ++i) {
        reference.Place(std::max(reference.text().size(), i * 8),
                        std::string_view(field, FormatFixed(field, values[i], 8, precision)));
        line.PlaceFixed(i * 8, values[i], 8, precision);
      }
      EXPECT_EQ(std::string(chars.data(), line.size()), reference.text()) << values[0] << " precision " << precision;
    }
  }
}

// The one-store count slot: printf's "%8.0f", or "%7.0f" and a blank, for
// the counts it takes; every other value (negative, fractional, too wide,
// signed zero, non-numbers) left to PlaceFixed, with nothing written.
TEST(SlotBuffer, PlaceCount8GivesPrintfFieldsOrDeclines) {
  auto slot = [](double v, int width, bool& placed) {
    std::vector<char> chars(SlotBuffer::kCapacity, 'x');
    SlotBuffer line(chars.data());
    line.Place(0, "ab", 2);
    placed = line.PlaceCount8(2, v, width);
    return std::string(chars.data(), line.size());
  };
  auto expected = [](double v, int width) { return "ab" + CFormat("%*.0f", width, v) + (width == 7 ? " " : ""); };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    bool placed7, placed8;
  } cases[] = {{0.0, true, true},           {1.0, true, true},        {9.0, true, true},
               {10.0, true, true},          {109.0, true, true},      {1000000.0, true, true},
               {99.0, true, true},          {100.0, true, true},      {999.0, true, true},
               {1000.0, true, true},        {9999.0, true, true},     {10000.0, true, true},
               {9999999.0, true, true},     {10000000.0, false, true}, {99999999.0, false, true},
               {1e8, false, false},         {-0.0, false, false},     {-1.0, false, false},
               {12.5, false, false},        {0.5, false, false},      {nan, false, false},
               {4294967296.0, false, false}, {std::numeric_limits<double>::infinity(), false, false}};
  for (const auto& c : cases) {
    for (int width : {7, 8}) {
      bool placed = false;
      const std::string text = slot(c.value, width, placed);
      ASSERT_EQ(placed, width == 7 ? c.placed7 : c.placed8) << c.value << " width " << width;
      ASSERT_EQ(text, placed ? expected(c.value, width) : "ab") << c.value << " width " << width;
    }
  }
  std::mt19937 rng(29);
  std::uniform_int_distribution<uint32_t> count(0, 99999999);
  for (int i = 0; i < 100000; ++i) {
    const double v = static_cast<double>(count(rng) >> (i % 27));
    for (int width : {7, 8}) {
      bool placed = false;
      const std::string text = slot(v, width, placed);
      ASSERT_EQ(placed, v < (width == 7 ? 1e7 : 1e8)) << v;
      if (placed) {
        ASSERT_EQ(text, expected(v, width)) << v << " width " << width;
      }
    }
  }
  // Only at the line's end: a gap before the column is PlaceFixed's to fill.
  std::vector<char> chars(SlotBuffer::kCapacity);
  SlotBuffer line(chars.data());
  EXPECT_FALSE(line.PlaceCount8(8, 5.0, 8));
  EXPECT_EQ(line.size(), 0u);
}

}  // namespace
}  // namespace talvor
