#include "core/cformat.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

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
