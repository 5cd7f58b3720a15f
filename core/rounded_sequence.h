// The numbers of a scan written one after the other: positions that grow
// by about a step each time. Their digits are kept from one to the next and
// the difference is added to them, a few digits' work instead of a whole
// conversion ("%g" keeps the decade of the last one instead). Defined
// here, inline where it counts, so that a writer's loop keeps the digits in
// registers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/cformat.h"

namespace talvor {

// The decimal digits of a count of units below 10^16.
class DigitRun {
 public:
  // Takes count as the one held: where it is not below the count held
  // before, the difference is added to the digits.
  void Hold(uint64_t count) {
    if (held_ && count >= count_) Add(count - count_);
    else digits_ = Split(count);
    count_ = count;
    held_ = true;
  }
  // The next count is made from scratch.
  void Drop() { held_ = false; }

  // The count over 10^decimals (0..9) as "%.*f" writes it, or with trim
  // the fraction's trailing zeros dropped, and its point when none is left.
  // dst: 40 characters.
  char* Write(char* dst, int decimals, bool trim) const {
    if (digits_.high == 0 && decimals <= 7) return WriteEight(dst, decimals, trim);
    // The 16 characters in one 128-bit number, character k in byte k: each
    // part is shifted down and stored whole, and nothing is read back from
    // memory just written (a read spanning two recent stores stalls).
    constexpr uint64_t kZeros = 0x30 * kEachByte;
    using Text16 = unsigned __int128;
    const uint64_t low = digits_.low, high = digits_.high;
    const Text16 text = (static_cast<Text16>(__builtin_bswap64(low) | kZeros) << 64) | (__builtin_bswap64(high) | kZeros);
    const int leading = high != 0 ? std::countl_zero(high) / 8 : 8 + (low != 0 ? std::countl_zero(low) / 8 : 8);
    const int point = 16 - decimals;
    const int first = std::min(leading, point - 1);
    int trailing = low != 0 ? std::countr_zero(low) / 8 : 8 + ((high & 0xFF) != 0 ? 0 : 1);
    trailing = trim ? std::min(trailing, decimals) : 0;
    // Fixed-size stores; the end marks what counts.
    const Text16 whole = text >> (8 * first);
    std::memcpy(dst, &whole, 16);
    dst += point - first;
    if (trailing == decimals) return dst;
    *dst++ = '.';
    const Text16 fraction = text >> (8 * point);
    std::memcpy(dst, &fraction, 16);
    return dst + decimals - trailing;
  }

 private:
  static constexpr uint64_t kEachByte = 0x0101010101010101ull;

  // Write for a count below 10^8 with at most 7 decimals: the same steps on
  // the eight characters of one word.
  char* WriteEight(char* dst, int decimals, bool trim) const {
    const uint64_t low = digits_.low;
    const uint64_t text = __builtin_bswap64(low) | 0x30 * kEachByte;
    const int point = 8 - decimals;
    const int first = std::min(low != 0 ? std::countl_zero(low) / 8 : 8, point - 1);
    const int trailing = trim ? std::min(low != 0 ? std::countr_zero(low) / 8 : 8, decimals) : 0;
    const uint64_t whole = text >> (8 * first);
    std::memcpy(dst, &whole, 8);
    dst += point - first;
    if (trailing == decimals) return dst;  // always so for 0 decimals
    *dst++ = '.';
    const uint64_t fraction = text >> (8 * point);
    std::memcpy(dst, &fraction, 8);
    return dst + decimals - trailing;
  }

  // 16 decimal digits as byte values, the last digit in the lowest byte of low.
  struct Digits {
    uint64_t low = 0, high = 0;
  };
  static Digits Split(uint64_t v);

  // a + b + carry in eight decimal digits at once: 246 added to each byte
  // makes a digit sum of 10 or more overflow into the next byte, which is
  // the decimal carry; the bytes that did not overflow give the 246 back.
  static uint64_t AddDigits(uint64_t a, uint64_t b, bool& carry) {
    uint64_t sum = 0;
    carry = __builtin_add_overflow(a + 0xF6 * kEachByte, b + (carry ? 1 : 0), &sum);
    return sum - ((sum >> 7) & kEachByte) * 0xF6;
  }

  void Add(uint64_t difference) {
    if (difference != difference_) {
      difference_ = difference;
      step_ = Split(difference);
    }
    bool carry = false;
    digits_.low = AddDigits(digits_.low, step_.low, carry);
    if (carry || step_.high != 0) digits_.high = AddDigits(digits_.high, step_.high, carry);
  }

  bool held_ = false;  // digits_ holds count_
  uint64_t count_ = 0;
  Digits digits_;
  uint64_t difference_ = 0;  // the last difference added, and its digits
  Digits step_;
};

// RoundedChars(dst, value, decimals) for the positions of a scan, one
// after the other. Values that are negative or too large for the digits
// take RoundedChars itself.
class RoundedSequence {
 public:
  explicit RoundedSequence(int decimals);
  // dst: 330 characters.
  char* Next(char* dst, double value) {
    // Rounded half away from zero as RoundedChars does, without a branch on
    // the fraction: along a scan it falls either side of a half at random.
    const double p = value * scale_;
    const bool quick = p >= 0.0 && p < kUnits;
    const int64_t truncated = quick ? static_cast<int64_t>(p) : 0;
    const uint64_t q = static_cast<uint64_t>(truncated) + (p - static_cast<double>(truncated) >= 0.5 ? 1u : 0u);
    if (!quick_decimals_ || !quick || q >= static_cast<uint64_t>(kUnits)) {
      run_.Drop();
      return RoundedChars(dst, value, decimals_);
    }
    run_.Hold(q);
    return run_.Write(dst, decimals_, true);
  }

 private:
  // Quick path bounds: values below 10^15 units (15 of the 16 digits held).
  static constexpr double kUnits = 1e15;
  int decimals_;
  double scale_;
  bool quick_decimals_;  // 1..9 decimals, on a little-endian machine
  DigitRun run_;
};

// FixedChars(dst, value, precision) for the abscissas of a scan summed
// step by step, one after the other; negative values, those near a
// rounding tie and precisions beyond 0..9 take FixedChars itself.
class FixedSequence {
 public:
  explicit FixedSequence(int precision);
  // dst: 330 + precision characters.
  [[gnu::always_inline]] char* Next(char* dst, double value) {
    // The count of units FixedChars would round to, when that is certain.
    uint64_t q = 0;
    if (quick_ && !std::signbit(value) && RoundCertain(value * scale_, q)) {
      run_.Hold(q);
      return run_.Write(dst, precision_, false);
    }
    return NextElsewhere(dst, value);
  }

 private:
  char* NextElsewhere(char* dst, double value);

  int precision_;
  double scale_;  // 10^precision
  bool quick_;
  DigitRun run_;
};

// GeneralChars(dst, value) ("%g") for the abscissas of a scan, one after
// the other. Within one of the decades from 10^-4 up to 10^6 "%g" writes
// the value rounded to six digits in fixed notation: the decade of the last
// value is kept, and a value within it goes straight to its six digits, in
// the writer's own loop. Values of another decade, beyond those decades,
// negative, or near a rounding tie take the out-of-line path.
class GeneralSequence {
 public:
  // dst: 16 characters.
  [[gnu::always_inline]] char* Next(char* dst, double value) {
    if (value >= low_ && value < high_) {
      // GeneralChars' fixed-notation path from the decade on.
      const double p = value * scale_;
      uint64_t q = 0;
      if (p >= 1e5 && RoundCertain(p, q) && q < 1000000) return SixDigitsPointed(dst, static_cast<uint32_t>(q), decimals_);
    }
    return NextElsewhere(dst, value);
  }

 private:
  // Takes up the decade of a value outside the one kept, and writes any
  // value the quick path does not.
  char* NextElsewhere(char* dst, double value);

  // The values of the decade kept (none at first), the power of ten that
  // turns them into six digits, and the decimals "%g" writes there.
  double low_ = 1.0, high_ = 0.0, scale_ = 0.0;
  int decimals_ = 0;
};

}  // namespace talvor
