#include "core/cformat.h"
#include "core/rounded_sequence.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace talvor {
namespace {

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// Switches the calling thread to the C locale for one scope.
class CLocaleScope {
 public:
  CLocaleScope() : previous_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }

 private:
  locale_t previous_;
};

// Every power of ten a double holds exactly.
constexpr double kPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLastExactPower = 22;
// The quick paths write at most this many decimals.
constexpr int kQuickDecimals = 15;
constexpr uint64_t kIntPowersOf10[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};
// Ten's powers from 1e-4 to 1e5, where "%g" writes fixed notation.
constexpr double kDecades[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5};

// Every number's text below 10^4 made at compile time, for the counts
// most patterns hold: one load instead of a digit loop.
constexpr std::array<uint32_t, 10000> SmallNumberTexts() {
  std::array<uint32_t, 10000> texts{};
  for (uint32_t v = 0; v < texts.size(); ++v) {
    const int digits = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4;
    uint32_t rest = v;
    for (int k = digits - 1; k >= 0; --k, rest /= 10) texts[v] |= ('0' + rest % 10) << (8 * k);
  }
  return texts;
}

}  // namespace

constinit const std::array<uint32_t, 10000> kSmallNumberTexts = SmallNumberTexts();

namespace {

constexpr std::array<uint32_t, 1000> ThreeDigitTexts() {
  std::array<uint32_t, 1000> texts{};
  for (uint32_t v = 0; v < texts.size(); ++v) texts[v] = ('0' + v / 100) | ('0' + v / 10 % 10) << 8 | ('0' + v % 10) << 16;
  return texts;
}

}  // namespace

constinit const std::array<uint32_t, 1000> kThreeDigitTexts = ThreeDigitTexts();

namespace {

// The text of value < 10^4 with one load and one store. dst: 4 characters.
char* SmallWholeChars(char* dst, uint32_t value) {
  std::memcpy(dst, &kSmallNumberTexts[value], 4);
  return dst + 1 + (value >= 10) + (value >= 100) + (value >= 1000);
}

// Decimal digits of v (1 for 0). v | 1 has as many digits as v.
int DigitCount(uint64_t v) {
  v |= 1;
  const int guess = ((64 - std::countl_zero(v)) * 1233) >> 12;
  return guess + (v >= kIntPowersOf10[guess] ? 1 : 0);
}

// Writes the last `count` digits of v, zero-filled, ending just before end;
// returns v less those digits. Uint is 32 or 64 bits: 32-bit division by a
// constant is the cheaper, so values that fit take that width.
template <typename Uint>
Uint DigitsBefore(char* end, Uint v, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (count == 1) {
    end[-1] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return v;
}

// std::round for the quick paths, without the library call: halves away
// from zero, exact for every double.
double RoundHalfAway(double x) {
  if (!(std::fabs(x) < 0x1p52)) return std::round(x);  // integral already, or not a number
  double t = static_cast<double>(static_cast<int64_t>(x));
  const double d = x - t;  // exact
  if (d >= 0.5) t += 1.0;
  else if (d <= -0.5) t -= 1.0;
  return t;
}

// The digits of q with a point before the last `decimals` of them, as
// "%.*f" writes q / 10^decimals (decimals <= kQuickDecimals).
template <typename Uint>
char* PointedDigits(char* dst, Uint q, int decimals, int whole) {
  char* end = dst + whole + (decimals > 0 ? decimals + 1 : 0);
  char* p = end;
  if (decimals > 0) {
    q = DigitsBefore(p, q, decimals);
    p -= decimals;
    *--p = '.';
  }
  DigitsBefore(p, q, whole);
  return end;
}

char* PointedChars(char* dst, uint64_t q, int decimals) {
  if (q <= UINT32_MAX) {
    const int digits = DigitCount(q);
    return PointedDigits(dst, static_cast<uint32_t>(q), decimals, digits > decimals ? digits - decimals : 1);
  }
  if (decimals == 0 || decimals > 9) {
    const int digits = DigitCount(q);
    return PointedDigits(dst, q, decimals, digits > decimals ? digits - decimals : 1);
  }
  // Whole part and fraction apart, each in 32-bit steps where it fits.
  const uint64_t whole = q / kIntPowersOf10[decimals];
  const uint32_t fraction = static_cast<uint32_t>(q - whole * kIntPowersOf10[decimals]);
  dst = whole <= UINT32_MAX ? std::to_chars(dst, dst + 10, static_cast<uint32_t>(whole)).ptr
                            : std::to_chars(dst, dst + 20, whole).ptr;
  *dst++ = '.';
  DigitsBefore(dst + decimals, fraction, decimals);
  return dst + decimals;
}

// Drops the trailing zeros of v, a fraction of `decimals` digits.
template <typename Uint>
Uint DropTrailingZeros(Uint v, int& decimals) {
  while (decimals >= 4 && v % 10000 == 0) v /= 10000, decimals -= 4;
  if (decimals >= 2 && v % 100 == 0) v /= 100, decimals -= 2;
  if (decimals >= 1 && v % 10 == 0) v /= 10, decimals -= 1;
  return v;
}

// q / 10^decimals as "%.*f" writes it with the fraction's trailing zeros
// dropped, and the point when none is left. Whole part and fraction are
// taken apart first: each then fits 32 bits in the common case, and no
// digit is written only to be dropped.
char* TrimmedPointedChars(char* dst, uint64_t q, int decimals) {
  const uint64_t unit = kIntPowersOf10[decimals];
  // Positions are written to 9 decimals: a constant divisor is a multiply.
  const uint64_t whole = decimals == 9 ? q / 1000000000u : q / unit;
  uint64_t fraction = q - whole * unit;
  dst = whole <= UINT32_MAX ? std::to_chars(dst, dst + 10, static_cast<uint32_t>(whole)).ptr
                            : std::to_chars(dst, dst + 20, whole).ptr;
  if (fraction == 0) return dst;
  *dst++ = '.';
  if (fraction <= UINT32_MAX) {
    const uint32_t f = DropTrailingZeros(static_cast<uint32_t>(fraction), decimals);
    DigitsBefore(dst + decimals, f, decimals);
  } else {
    fraction = DropTrailingZeros(fraction, decimals);
    DigitsBefore(dst + decimals, fraction, decimals);
  }
  return dst + decimals;
}

// The shortest text of a float whose magnitude a (0 < a < 2^24) is no
// integer, or null where std::to_chars must decide.
char* FewestDecimalsChars(char* dst, float value, float a) {
  // The fewest decimals whose nearest decimal reads back as the value: one
  // within half the gap to the neighbouring floats (h). At n
  // decimals the candidate is k = a * 10^n rounded, off = |k - a * 10^n|,
  // and it reads back when off < h * 10^n. a * 10^n is exact in a double
  // for n <= 8 (24 + 27 bits), and so are off and h * 10^n: the tests are
  // exact. Powers of two (uneven gaps either side) and exact ties are left
  // to std::to_chars.
  const uint32_t bits = std::bit_cast<uint32_t>(a);
  const int exponent = static_cast<int>(bits >> 23) - 127;  // a < 2^24: never the all-ones exponent
  if ((bits & 0x7fffffu) != 0 && exponent >= -126) {
    const double half_gap = std::bit_cast<double>(static_cast<uint64_t>(exponent - 24 + 1023) << 52);
    // The first n with h * 10^n >= 1/2, h = 2^(exponent - 24): the first
    // with 10^n >= 2^(23 - exponent). (k * 1233) >> 12 is floor(k log10 2).
    const int doublings = 23 - exponent;
    const int wide = doublings == 0 ? 0 : ((doublings * 1233) >> 12) + 1;
    if (wide >= 1 && wide <= 8) {
      // Below `wide` at most one candidate reads back, and one that does at
      // n decimals does at every n up to wide - 1 too, as the same digits
      // followed by zeros: look there and drop the zeros.
      const int n = wide - 1;
      const double p = static_cast<double>(a) * kPowersOf10[n];
      const int64_t k = static_cast<int64_t>(p + 0.5);  // p < 2^51: exact
      const double off = std::fabs(static_cast<double>(k) - p);
      const double reach = half_gap * kPowersOf10[n];
      if (off < reach) {
        uint64_t digits = static_cast<uint64_t>(k);
        int decimals = n;
        while (decimals > 0 && digits % 10 == 0) {
          digits /= 10;
          --decimals;
        }
        if (value < 0) *dst++ = '-';
        return PointedChars(dst, digits, decimals);
      }
      if (off > reach) {
        // None shorter: the nearest at `wide` decimals reads back.
        const double pw = static_cast<double>(a) * kPowersOf10[wide];
        const int64_t kw = static_cast<int64_t>(pw + 0.5);
        const double offw = std::fabs(static_cast<double>(kw) - pw);
        if (offw < 0.5 && offw < half_gap * kPowersOf10[wide]) {
          if (value < 0) *dst++ = '-';
          return PointedChars(dst, static_cast<uint64_t>(kw), wide);
        }
      }
    }
  }
  return nullptr;
}

// "%.*f" of a (0 <= a < 2^31) to 1..8 decimals, as scan positions are: the
// whole part taken from a, the fraction q less it, its digits placed with
// one store. q is a * 10^precision rounded, never less than the whole part's
// units (rounding keeps order) and at most one unit above: the carry.
char* SmallFixedChars(char* dst, double a, uint64_t q, int precision) {
  static_assert(std::endian::native == std::endian::little);
  uint32_t whole = static_cast<uint32_t>(a);
  uint64_t fraction = q - whole * kIntPowersOf10[precision];
  if (fraction == kIntPowersOf10[precision]) {
    ++whole;
    fraction = 0;
  }
  dst = std::to_chars(dst, dst + 10, whole).ptr;
  *dst++ = '.';
  const uint64_t digits = EightDigitText(static_cast<uint32_t>(fraction * kIntPowersOf10[8 - precision]));
  std::memcpy(dst, &digits, 8);
  return dst + precision;
}

}  // namespace

char* FixedChars(char* dst, double value, int precision) {
  // Whole numbers, as counts mostly are: the digits, then zeros.
  const double a = std::fabs(value);
  if (a < 4294967296.0 && precision >= 0 && precision <= kQuickDecimals) {
    const uint32_t whole = static_cast<uint32_t>(a);
    if (static_cast<double>(whole) == a) {
      if (std::signbit(value)) *dst++ = '-';
      dst = WholeChars(dst, whole);
      if (precision > 0) {
        *dst++ = '.';
        std::memset(dst, '0', static_cast<std::size_t>(precision));
        dst += precision;
      }
      return dst;
    }
  }
  uint64_t q = 0;
  if (precision >= 0 && precision <= kQuickDecimals && std::isfinite(value) &&
      RoundCertain(std::fabs(value) * kPowersOf10[precision], q)) {
    if (std::signbit(value)) *dst++ = '-';
    if (precision >= 1 && precision <= 8 && a < 2147483648.0) return SmallFixedChars(dst, a, q, precision);
    return PointedChars(dst, q, precision);
  }
  return std::to_chars(dst, dst + 330 + (precision > 0 ? precision : 0), value, std::chars_format::fixed, precision)
      .ptr;
}

namespace {

// The largest x in -4..5 with a >= kDecades[x + 4] (-4 when none), for
// 1e-4 <= a < 1e6: floor(e log10 2) for a's binary exponent e is that x or
// one either side of it ((e * 1233) >> 12 is that floor here).
int DecadeOf(double a) {
  const int binary = static_cast<int>(std::bit_cast<uint64_t>(a) >> 52) - 1023;
  const int x = std::clamp((binary * 1233) >> 12, -4, 5);
  if (x < 5 && a >= kDecades[x + 5]) return x + 1;
  if (x > -4 && a < kDecades[x + 4]) return x - 1;
  return x;
}

}  // namespace

char* GeneralChars(char* dst, double value) {
  const double a = std::fabs(value);
  if (a == 0.0) {
    if (std::signbit(value)) *dst++ = '-';
    *dst++ = '0';
    return dst;
  }
  // Whole numbers below 1e6 are their digits.
  if (a < 1e6) {
    const uint32_t whole = static_cast<uint32_t>(a);
    if (static_cast<double>(whole) == a) {
      if (std::signbit(value)) *dst++ = '-';
      return whole < 10000 ? SmallWholeChars(dst, whole) : WholeChars(dst, whole);
    }
  }
  // From 1e-4 up to 1e6 "%g" writes fixed notation, with 5 - x decimals
  // for a value of ten's exponent x. The table's powers below 1 are not
  // exact: a value they misplace fails the digit count check below.
  if (a >= 1e-4 && a < 1e6) {
    const int x = DecadeOf(a);
    const double p = a * kPowersOf10[5 - x];
    uint64_t q = 0;
    if (p >= 1e5 && RoundCertain(p, q) && q < 1000000) {
      if (std::signbit(value)) *dst++ = '-';
      return SixDigitsPointed(dst, static_cast<uint32_t>(q), 5 - x);
    }
  }
  return std::to_chars(dst, dst + 16, value, std::chars_format::general, 6).ptr;
}

char* ShortestChars(char* dst, float value) {
  const float a = std::fabs(value);
  if (a > 0.0f && a < 16777216.0f) {
    // Below 2^24 every integer is a float, and its digits are its shortest text.
    const int32_t whole = static_cast<int32_t>(a);
    if (static_cast<float>(whole) == a) {
      if (value < 0) *dst++ = '-';
      return whole < 10000 ? SmallWholeChars(dst, static_cast<uint32_t>(whole))
                           : WholeChars(dst, static_cast<uint32_t>(whole));
    }
    if (char* end = FewestDecimalsChars(dst, value, a)) return end;
  }
  return std::to_chars(dst, dst + 64, value, std::chars_format::fixed).ptr;
}

char* RoundedChars(char* dst, double value, int decimals) {
  const double scale = decimals >= 0 && decimals <= kLastExactPower ? kPowersOf10[decimals] : std::pow(10.0, decimals);
  const double units = RoundHalfAway(value * scale);
  // units / 10^decimals is the double nearest to that decimal, and with
  // fewer than 16 digits no shorter text lies as near: its digits are the
  // shortest text. Larger counts go the long way.
  if (decimals >= 0 && decimals <= kQuickDecimals && std::fabs(units) < 1e15) {
    if (units < 0) *dst++ = '-';
    return TrimmedPointedChars(dst, static_cast<uint64_t>(static_cast<int64_t>(std::fabs(units))), decimals);
  }
  double rounded = units / scale;
  if (!std::isfinite(rounded)) rounded = value;
  if (rounded == 0.0) rounded = 0.0;  // no "-0"
  return std::to_chars(dst, dst + 330, rounded, std::chars_format::fixed).ptr;
}

constexpr int kSequenceDecimals = 9;

RoundedSequence::RoundedSequence(int decimals)
    : decimals_(decimals),
      scale_(decimals >= 0 && decimals <= kLastExactPower ? kPowersOf10[decimals] : 0.0),
      quick_decimals_(std::endian::native == std::endian::little && decimals >= 1 && decimals <= kSequenceDecimals) {}

// Each half's eight characters reversed, less the '0' in each byte. Along a
// scan the difference between counts changes often (a step of 0.7 units
// adds 0 or 1): this runs on nearly every line.
DigitRun::Digits DigitRun::Split(uint64_t v) {
  constexpr uint64_t kZeros = 0x30 * kEachByte;
  const uint32_t high = static_cast<uint32_t>(v / 100000000), low = static_cast<uint32_t>(v % 100000000);
  return {__builtin_bswap64(EightDigitText(low)) - kZeros, __builtin_bswap64(EightDigitText(high)) - kZeros};
}

FixedSequence::FixedSequence(int precision)
    : precision_(precision),
      scale_(precision >= 0 && precision <= kSequenceDecimals ? kPowersOf10[precision] : 1.0),
      quick_(std::endian::native == std::endian::little && precision >= 0 && precision <= kSequenceDecimals) {}

char* FixedSequence::NextElsewhere(char* dst, double value) {
  run_.Drop();
  return FixedChars(dst, value, precision_);
}

char* GeneralSequence::NextElsewhere(char* dst, double value) {
  if (value >= 1e-4 && value < 1e6 && !(value >= low_ && value < high_)) {
    const int x = DecadeOf(value);
    low_ = kDecades[x + 4];
    high_ = x < 5 ? kDecades[x + 5] : 1e6;
    scale_ = kPowersOf10[5 - x];
    decimals_ = 5 - x;
  }
  return GeneralChars(dst, value);
}

char* IntChars(char* dst, int64_t value) { return std::to_chars(dst, dst + 20, value).ptr; }

char* WholeChars(char* dst, uint32_t value) {
  static_assert(std::endian::native == std::endian::little);
  if (value < 10000) return SmallWholeChars(dst, value);
  if (value >= 100000000u) return std::to_chars(dst, dst + 10, value).ptr;
  int digits = 0;
  const uint64_t text = WholeNumberText(value, digits);
  std::memcpy(dst, &text, 8);
  return dst + digits;
}

std::string CFormatV(const char* format, va_list args) {
  CLocaleScope scope;
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

std::string CFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = CFormatV(format, args);
  va_end(args);
  return s;
}

void CFormatAppend(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  out += CFormatV(format, args);
  va_end(args);
}

// Made in a register from the digits' text (first character in the lowest
// byte), with the point and zeros after it and the sign and blanks before,
// and placed with one store: no store is read back, which stalls the
// processor when the read spans several earlier stores.
std::size_t WholeField8(char* dst, uint32_t whole, bool negative, int width, int decimals) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  if (whole >= 100000000u || decimals < 0 || decimals > 6) return 0;
  int digits = 0;
  uint64_t text = WholeNumberText(whole, digits);
  const int n = (negative ? 1 : 0) + digits + (decimals > 0 ? decimals + 1 : 0);
  const int pad = width > n ? width - n : 0;
  if (pad + n > 8) return 0;
  if (decimals > 0) text |= ('.' | (0x3030303030303030ull >> (8 * (7 - decimals)) & ~uint64_t{0xFF})) << (8 * digits);
  if (negative) text = (text << 8) | '-';
  if (pad > 0) text = (text << (8 * pad)) | (0x2020202020202020ull >> (8 * (8 - pad)));
  std::memcpy(dst, &text, 8);
  return static_cast<std::size_t>(pad + n);
}

std::size_t FormatIntRight(char* dst, int32_t value, int width) {
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  if (width <= 8)
    if (const std::size_t n = WholeField8(dst, magnitude, value < 0, width, 0)) return n;
  // The field is made right-aligned in a scratch line, blanks first: one
  // fixed-size copy places it where the room every call has allows.
  char text[32];
  std::memset(text, ' ', sizeof text);
  char* const end = text + 16;
  char* p = end;
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  for (; v >= 100; v /= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (v % 100), 2);
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  if (value < 0) *--p = '-';
  const std::size_t n = static_cast<std::size_t>(end - p);
  if (width <= 0 || static_cast<std::size_t>(width) <= n) {
    std::memcpy(dst, p, n);
    return n;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  if (w <= 11) {
    std::memcpy(dst, end - w, 11);
  } else {
    std::memset(dst, ' ', w - n);
    std::memcpy(dst + w - n, p, n);
  }
  return w;
}

std::string GroupDigits(int64_t value) {
  std::string digits = std::to_string(value);
  if (value < 0) digits.erase(0, 1);
  std::string out;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (count > 0 && count % 3 == 0) out.insert(out.begin(), ',');
    out.insert(out.begin(), *it);
    ++count;
  }
  if (value < 0) out.insert(out.begin(), '-');
  return out;
}

bool ParseDouble(const char* text, double& value, const char** end) {
  CLocaleScope scope;
  char* stop = nullptr;
  value = std::strtod(text, &stop);
  if (end) *end = stop;
  return stop != text;
}

}  // namespace talvor
