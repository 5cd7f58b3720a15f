#include "formats/common/export_helpers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/cformat.h"
#include "core/scanned_axis.h"

namespace talvor {
namespace {

// Decimals beyond this carry no information for the value: a double holds
// 17 significant digits, and the integer part takes its share of them.
int MeaningfulDecimals(double value) {
  constexpr int kDigits = std::numeric_limits<double>::max_digits10;
  double magnitude = std::fabs(value);
  if (magnitude < 1.0) return kDigits;
  int integer_digits = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  return integer_digits >= kDigits ? 0 : kDigits - integer_digits;
}

}  // namespace

int CountDecimals(double value) {
  if (!std::isfinite(value)) return 0;
  const int last = MeaningfulDecimals(value);
  double scale = 1.0;
  for (int n = 0; n < last; ++n, scale *= 10.0) {
    // Truncation in double equals the 32-bit truncation wherever that one
    // is defined, and stays meaningful beyond it.
    double t = std::trunc(value * scale + 0.5);
    if (std::fabs(value - t / scale) < 0.000001) return n;
  }
  return last;
}

double ScanStart(const RawRangeHeader& range) { return ScannedStart(range); }

void SlotLine::Place(std::size_t column, std::string_view text) {
  if (text_.size() < column) text_.resize(column, ' ');
  text_.append(text);
}

namespace {

// The characters "%.*f" gives for a whole number below 2^32, or 0 for any
// other value.
std::size_t WholeFixedLength(double value, int precision) {
  const double a = std::fabs(value);
  if (!(a < 4294967296.0) || precision < 0 || precision > 17) return 0;
  const uint32_t whole = static_cast<uint32_t>(a);
  if (static_cast<double>(whole) != a) return 0;
  std::size_t digits = 1;
  for (uint64_t power = 10; digits < 10 && whole >= power; power *= 10) ++digits;
  return digits + (std::signbit(value) ? 1 : 0) + (precision > 0 ? static_cast<std::size_t>(precision) + 1 : 0);
}

// A whole number below 10^8 (a count) right-aligned in width (at most 16)
// with up to 6 zero decimals: made from its last digit back in a scratch
// line, then placed with fixed-size copies after 16 blanks. dst must hold
// 32 characters.
std::size_t WholeRightAligned(char* dst, uint32_t whole, bool negative, int width, int precision) {
  // The digits end 16 characters before the end of the scratch line, so
  // that the one 16-character copy below stays inside it for any field.
  char text[48];
  char* const end = text + 32;
  std::memset(end, ' ', 16);
  char* p = end;
  if (precision > 0) {
    std::memcpy(end - 8, "00000000", 8);
    p -= precision;
    *--p = '.';
  }
  for (; whole >= 100; whole /= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (whole % 100), 2);
  }
  if (whole >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * whole, 2);
  } else {
    *--p = static_cast<char>('0' + whole);
  }
  if (negative) *--p = '-';
  const std::size_t n = static_cast<std::size_t>(end - p);
  const std::size_t pad = static_cast<std::size_t>(width) > n ? static_cast<std::size_t>(width) - n : 0;
  std::memcpy(dst, "                ", 16);
  std::memcpy(dst + pad, p, 16);
  return pad + n;
}

}  // namespace

std::size_t FormatFixed(char* dst, double value, int width, int precision) {
  const double a = std::fabs(value);
  if (a < 1e8 && width >= 0 && width <= 16 && precision >= 0 && precision <= 6) {
    const uint32_t whole = static_cast<uint32_t>(a);
    if (static_cast<double>(whole) == a) {
      if (width <= 8)
        if (const std::size_t n = WholeField8(dst, whole, std::signbit(value), width, precision)) return n;
      return WholeRightAligned(dst, whole, std::signbit(value), width, precision);
    }
  }
  // Whole numbers (counts, mostly) have a length known beforehand: the
  // blanks go first and the digits straight after them, with no move of
  // digits just written (which the processor reads back slowly).
  const std::size_t n = WholeFixedLength(value, precision);
  if (n > 0) {
    const std::size_t pad = width > 0 && static_cast<std::size_t>(width) > n ? static_cast<std::size_t>(width) - n : 0;
    if (pad > 0) std::memset(dst, ' ', pad);
    return static_cast<std::size_t>(FixedChars(dst + pad, value, precision) - dst);
  }
  // Others are written in place, then moved right by the padding.
  std::size_t written = static_cast<std::size_t>(FixedChars(dst, value, precision) - dst);
  if (width <= 0 || static_cast<std::size_t>(width) <= written) return written;
  std::size_t pad = static_cast<std::size_t>(width) - written;
  std::memmove(dst + pad, dst, written);
  std::memset(dst, ' ', pad);
  return pad + written;
}

void SlotBuffer::PlaceFixed(std::size_t column, double value, int width, int precision) {
  const std::size_t most = 330 + static_cast<std::size_t>(std::max(width, 0) + std::max(precision, 0));
  if (std::max(size_, column) + most > kCapacity) {
    char slot[330 + 64 + 32];
    if (width > 64 || precision > 32) return Place(column, "", 0);  // never asked of a fixed slot
    Place(column, slot, FormatFixed(slot, value, width, precision));
    return;
  }
  Place(column, "", 0);
  size_ += FormatFixed(chars_ + size_, value, width, precision);
}

bool SlotBuffer::PlaceCount8(std::size_t column, double value, int width) {
  static_assert(std::endian::native == std::endian::little);
  if (column != size_ || size_ + 8 > kCapacity || (width != 7 && width != 8)) return false;
  if (!(value >= 0.0 && value < (width == 7 ? 1e7 : 1e8)) || std::signbit(value)) return false;
  const uint32_t whole = static_cast<uint32_t>(value);
  if (static_cast<double>(whole) != value) return false;
  if (whole < 10000) {
    // Most counts: their text from the table, blanks before it and (width
    // 7) the one after it.
    int digits = 0;
    const uint64_t text = SmallNumberText(whole, digits);
    const int pad = width - digits;
    uint64_t field = text << (8 * pad) | 0x2020202020202020ull >> (8 * (8 - pad));
    if (width == 7) field |= uint64_t{' '} << 56;
    std::memcpy(chars_ + size_, &field, 8);
    size_ += 8;
    return true;
  }
  uint16_t pair[4];
  std::memcpy(&pair[0], kDigitPairs + 2 * (whole / 1000000), 2);
  std::memcpy(&pair[1], kDigitPairs + 2 * (whole / 10000 % 100), 2);
  std::memcpy(&pair[2], kDigitPairs + 2 * (whole / 100 % 100), 2);
  std::memcpy(&pair[3], kDigitPairs + 2 * (whole % 100), 2);
  // Eight digits, the first in the lowest byte; for width 7 the first
  // (always '0') is shifted out and the blank after the field shifted in.
  uint64_t text = pair[0] | static_cast<uint64_t>(pair[1]) << 16 | static_cast<uint64_t>(pair[2]) << 32 |
                  static_cast<uint64_t>(pair[3]) << 48;
  if (width == 7) text = (text >> 8) | uint64_t{' '} << 56;
  // Leading zeros become blanks, all but the field's last digit.
  const uint64_t marks = text ^ 0x3030303030303030ull;
  const int zeros = std::min(marks == 0 ? 8 : std::countr_zero(marks) / 8, width - 1);
  const uint64_t blanks = (uint64_t{1} << (8 * zeros)) - 1;
  text = (text & ~blanks) | (0x2020202020202020ull & blanks);
  std::memcpy(chars_ + size_, &text, 8);
  size_ += 8;
  return true;
}

bool UsableStep(double step) { return step != 0.0 && std::isfinite(step); }

std::string UnusableStepText(const char* format_name, double step) {
  return CFormat("cannot write %s: the step size is %s; the format needs a constant, non-zero step",
                 format_name, std::isfinite(step) ? "0" : "not a finite number");
}

std::string UnusableStartText(const char* format_name) {
  return CFormat("cannot write %s: the start angle is not a finite number", format_name);
}

}  // namespace talvor
