#include "core/cformat.h"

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

// The nearest integer to the exact value p stands for, when that is certain:
// p (0 <= p < 1e15) is a product rounded once, so it lies within half its
// ulp (at most p * 2^-53) of the exact one. Close to a half, false: the
// caller leaves the rounding to std::to_chars.
bool RoundCertain(double p, uint64_t& q) {
  if (!(p >= 0.0 && p < 1e15)) return false;
  const double whole = std::floor(p);
  const double fraction = p - whole;  // exact
  if (std::fabs(fraction - 0.5) <= p * 0x1p-51) return false;
  q = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1u : 0u);
  return true;
}

// The digits of q with a point before the last `decimals` of them, as
// "%.*f" writes q / 10^decimals.
char* PointedChars(char* dst, uint64_t q, int decimals) {
  char digits[24];
  const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, q).ptr - digits);
  if (n <= decimals) {
    *dst++ = '0';
    *dst++ = '.';
    std::memset(dst, '0', static_cast<std::size_t>(decimals - n));
    dst += decimals - n;
    std::memcpy(dst, digits, static_cast<std::size_t>(n));
    return dst + n;
  }
  const int whole = n - decimals;
  std::memcpy(dst, digits, static_cast<std::size_t>(whole));
  dst += whole;
  if (decimals > 0) {
    *dst++ = '.';
    std::memcpy(dst, digits + whole, static_cast<std::size_t>(decimals));
    dst += decimals;
  }
  return dst;
}

// Drops the trailing zeros of a fraction, and the point when none is left.
char* TrimFraction(char* begin, char* end) {
  if (!std::memchr(begin, '.', static_cast<std::size_t>(end - begin))) return end;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  return end;
}

}  // namespace

char* FixedChars(char* dst, double value, int precision) {
  uint64_t q = 0;
  if (precision >= 0 && precision <= kLastExactPower && std::isfinite(value) &&
      RoundCertain(std::fabs(value) * kPowersOf10[precision], q)) {
    if (std::signbit(value)) *dst++ = '-';
    return PointedChars(dst, q, precision);
  }
  return std::to_chars(dst, dst + 330 + (precision > 0 ? precision : 0), value, std::chars_format::fixed, precision)
      .ptr;
}

char* GeneralChars(char* dst, double value) {
  const double a = std::fabs(value);
  if (a == 0.0) {
    if (std::signbit(value)) *dst++ = '-';
    *dst++ = '0';
    return dst;
  }
  // From 1e-4 up to 1e6 "%g" writes fixed notation, with 5 - x decimals
  // for a value of ten's exponent x.
  if (a >= 1e-4 && a < 1e6) {
    int x = 5;
    while (x > -4 && a < kPowersOf10[x + 4] * 1e-4) --x;
    const double p = a * kPowersOf10[5 - x];
    uint64_t q = 0;
    if (p >= 1e5 && RoundCertain(p, q) && q < 1000000) {
      char* start = dst;
      if (std::signbit(value)) *dst++ = '-';
      dst = PointedChars(dst, q, 5 - x);
      return TrimFraction(start, dst);
    }
  }
  return std::to_chars(dst, dst + 16, value, std::chars_format::general, 6).ptr;
}

char* ShortestChars(char* dst, float value) {
  const float a = std::fabs(value);
  if (a > 0.0f && a < 16777216.0f) {
    // Below 2^24 every integer is a float, and its digits are its shortest text.
    if (a == std::trunc(a)) {
      if (value < 0) *dst++ = '-';
      return std::to_chars(dst, dst + 12, static_cast<int32_t>(a)).ptr;
    }
    // Otherwise the fewest decimals n whose nearest decimal reads back as the
    // value. a * 10^n is exact in a double for n <= 8 (24 + 27 bits), and so
    // is its distance to that decimal: the test is exact. Powers of two
    // (uneven gaps either side) and near-ties are left to std::to_chars.
    const float up = std::nextafter(a, 2.0f * a);
    const float down = std::nextafter(a, 0.0f);
    if (up - a == a - down) {
      const double half_gap = 0.5 * static_cast<double>(up - a);
      for (int n = 0; n <= 8; ++n) {
        const double p = static_cast<double>(a) * kPowersOf10[n];
        const double k = std::nearbyint(p);
        const double off = std::fabs(k - p);
        if (off == 0.5) break;
        if (off < half_gap * kPowersOf10[n]) {
          if (value < 0) *dst++ = '-';
          return PointedChars(dst, static_cast<uint64_t>(k), n);
        }
        if (off == half_gap * kPowersOf10[n]) break;
      }
    }
  }
  return std::to_chars(dst, dst + 64, value, std::chars_format::fixed).ptr;
}

char* RoundedChars(char* dst, double value, int decimals) {
  const double scale = decimals >= 0 && decimals <= kLastExactPower ? kPowersOf10[decimals] : std::pow(10.0, decimals);
  const double units = std::round(value * scale);
  // units / 10^decimals is the double nearest to that decimal, and with
  // fewer than 16 digits no shorter text lies as near: its digits are the
  // shortest text. Larger counts go the long way.
  if (decimals >= 0 && decimals <= kLastExactPower && std::fabs(units) < 1e15) {
    if (units < 0) *dst++ = '-';
    char* start = dst;
    dst = PointedChars(dst, static_cast<uint64_t>(std::fabs(units)), decimals);
    return TrimFraction(start, dst);
  }
  double rounded = units / scale;
  if (!std::isfinite(rounded)) rounded = value;
  if (rounded == 0.0) rounded = 0.0;  // no "-0"
  return std::to_chars(dst, dst + 330, rounded, std::chars_format::fixed).ptr;
}

char* IntChars(char* dst, int64_t value) { return std::to_chars(dst, dst + 20, value).ptr; }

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

std::size_t FormatIntRight(char* dst, int32_t value, int width) {
  char digits[12];
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) digits[n++] = '-';
  std::size_t pad = width > 0 && static_cast<std::size_t>(width) > n ? static_cast<std::size_t>(width) - n : 0;
  std::size_t out = 0;
  for (std::size_t i = 0; i < pad; ++i) dst[out++] = ' ';
  while (n > 0) dst[out++] = digits[--n];
  return out;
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
