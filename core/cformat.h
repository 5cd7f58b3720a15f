// printf-style formatting in the C locale's form, whatever locale the
// process runs under (a GUI toolkit may switch it to one with a decimal
// comma). Every writer and the listing format numbers through these.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace talvor {

// Like std::snprintf into a std::string, with the C locale pinned.
std::string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string CFormatV(const char* format, va_list args);
// Appends to out instead of returning a new string.
void CFormatAppend(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Integers right-aligned in a field of width characters ("%*d"); a wider
// value is written in full. Returns the number of characters written to dst,
// which must hold at least max(width, 11) characters.
std::size_t FormatIntRight(char* dst, int32_t value, int width);
// "%*.*f" of a whole number (its magnitude and sign apart) with decimals
// zero decimals, when the field takes at most 8 characters: dst must hold 8.
// Returns 0 and writes nothing for a longer field.
std::size_t WholeField8(char* dst, uint32_t whole, bool negative, int width, int decimals);

// Numbers written at dst, returning the end of the text, with the same
// characters std::to_chars gives for the form named (and so printf in the C
// locale). The values measurement files hold take a quick path; the others,
// and every value near a rounding tie, go to std::to_chars itself.
//
// "%.*f" for precision 0..17 (others as to_chars takes them): dst must hold
// 330 + precision characters.
char* FixedChars(char* dst, double value, int precision);
// "%g": six significant digits, trailing zeros dropped. dst: 16 characters.
char* GeneralChars(char* dst, double value);
// The shortest text that reads back as value, in fixed notation (no
// exponent). dst: 64 characters.
char* ShortestChars(char* dst, float value);
// value / 10^decimals for an integer count of units held in a double:
// std::round(v * 10^decimals) / 10^decimals written in the shortest fixed
// form, "-0" written as "0". decimals 0..9; dst: 330 characters.
char* RoundedChars(char* dst, double value, int decimals);
// RoundedSequence (core/rounded_sequence.h) writes the positions of a scan
// as RoundedChars does, one after the other.

// Integer in decimal. dst: 20 characters.
char* IntChars(char* dst, int64_t value);
// The decimal digits of value, no sign. Below 10^8 (every count a float32
// holds exactly) the text is made in a register and placed with one 8-byte
// store. dst: 10 characters.
char* WholeChars(char* dst, uint32_t value);
// The quick paths' pieces, inline so that a writer's loop keeps them in
// registers.

// Eight decimal digits of value < 10^8, zero-filled, in one little-endian
// word: the first digit in the lowest byte. Made digit by digit in lanes of
// one word, no table and no division: the two halves of four digits in
// 32-bit lanes, split into pairs in 16-bit lanes (x * 10486 >> 20 is
// x / 100 for x < 10^4), then into digits in bytes (x * 103 >> 10 is x / 10
// for x < 100). No lane overflows into the next.
[[gnu::always_inline]] inline uint64_t EightDigitText(uint32_t value) {
  const uint64_t halves = value / 10000 | static_cast<uint64_t>(value % 10000) << 32;
  const uint64_t pairs_high = (halves * 10486) >> 20 & 0x0000007F0000007Full;
  const uint64_t pairs = pairs_high | (halves - 100 * pairs_high) << 16;
  const uint64_t tens = (pairs * 103) >> 10 & 0x000F000F000F000Full;
  return (tens | (pairs - 10 * tens) << 8) | 0x3030303030303030ull;
}

// The nearest integer to the exact value p stands for, when that is certain:
// p (0 <= p < 1e15) is a product rounded once, so it lies within half its
// ulp (at most p * 2^-53) of the exact one. Close to a half, false: the
// caller leaves the rounding to std::to_chars.
[[gnu::always_inline]] inline bool RoundCertain(double p, uint64_t& q) {
  if (!(p >= 0.0 && p < 1e15)) return false;
  const uint64_t whole = static_cast<uint64_t>(static_cast<int64_t>(p));
  const double fraction = p - static_cast<double>(whole);  // exact
  if (std::fabs(fraction - 0.5) <= p * 0x1p-51) return false;
  q = whole + (fraction > 0.5 ? 1u : 0u);
  return true;
}

// The two digits of each number below 100, in order.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The three digits of each number below 1000, zero-filled, the first in
// the lowest byte of the word.
extern const std::array<uint32_t, 1000> kThreeDigitTexts;

// q (10^5 <= q < 10^6) over 10^decimals (decimals 0..9) as "%g" writes
// it: the six digits with the point placed, the fraction's trailing zeros
// dropped. The text is made in a register (first character in the lowest
// byte) and placed with whole stores: no byte is read back from memory, and
// the zeros are counted without a branch per digit. dst: 16 characters.
[[gnu::always_inline]] inline char* SixDigitsPointed(char* dst, uint32_t q, int decimals) {
  static_assert(std::endian::native == std::endian::little);
  const uint32_t high = q / 1000;
  const uint64_t digits = kThreeDigitTexts[high] | static_cast<uint64_t>(kThreeDigitTexts[q - 1000 * high]) << 24;
  // Bytes 6 and 7 are 0, and so is every '0' digit after the xor: the
  // leading zero bytes of the word are the trailing zeros of the text (the
  // first digit is never 0).
  const uint64_t marks = digits ^ 0x303030303030ull;
  const int kept = 8 - std::countl_zero(marks) / 8;
  if (decimals <= 5) {
    const int whole = 6 - decimals;
    const uint64_t low = (uint64_t{1} << (8 * whole)) - 1;  // whole <= 6
    const uint64_t text = (digits & low) | (uint64_t{'.'} << (8 * whole)) | ((digits & ~low) << 8);
    std::memcpy(dst, &text, 8);
    return dst + (kept <= whole ? whole : kept + 1);
  }
  std::memcpy(dst, "0.000000", 8);
  std::memcpy(dst + 2 + (decimals - 6), &digits, 8);
  return dst + 2 + (decimals - 6) + kept;
}

// The text of every number below 10^4 in the low bytes of a word, first
// character in the lowest byte, the rest 0.
extern const std::array<uint32_t, 10000> kSmallNumberTexts;
// The text of value < 10^4 as above, and its length in digits.
inline uint32_t SmallNumberText(uint32_t value, int& digits) {
  digits = 1 + (value >= 10) + (value >= 100) + (value >= 1000);
  return kSmallNumberTexts[value];
}
// The text of whole < 10^8 in the low bytes of a word as above, and its
// length in digits: from the table below 10^4, else from the eight digits
// with the leading '0' characters (the low bytes the xor clears) shifted out.
[[gnu::always_inline]] inline uint64_t WholeNumberText(uint32_t whole, int& digits) {
  if (whole < 10000) return SmallNumberText(whole, digits);
  const uint64_t eight = EightDigitText(whole);
  const int zeros = std::countr_zero(eight ^ 0x3030303030303030ull) / 8;
  digits = 8 - zeros;
  return eight >> (8 * zeros);
}

// 1234567 -> "1,234,567": counts in messages a person reads.
std::string GroupDigits(int64_t value);

// strtod in the C locale: the text must be a number as C writes it.
// Returns false when no number starts at text; end receives where it stopped.
bool ParseDouble(const char* text, double& value, const char** end = nullptr);

}  // namespace talvor
