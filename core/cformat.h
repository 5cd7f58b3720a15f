// printf-style formatting in the C locale's form, whatever locale the
// process runs under (a GUI toolkit may switch it to one with a decimal
// comma). Every writer and the listing format numbers through these.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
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
// Eight decimal digits of value < 10^8, zero-filled, in one little-endian
// word: the first digit in the lowest byte.
uint64_t EightDigitText(uint32_t value);
// The text of every number below 10^4 in the low bytes of a word, first
// character in the lowest byte, the rest 0.
extern const std::array<uint32_t, 10000> kSmallNumberTexts;
// The text of value < 10^4 as above, and its length in digits.
inline uint32_t SmallNumberText(uint32_t value, int& digits) {
  digits = 1 + (value >= 10) + (value >= 100) + (value >= 1000);
  return kSmallNumberTexts[value];
}

// 1234567 -> "1,234,567": counts in messages a person reads.
std::string GroupDigits(int64_t value);

// strtod in the C locale: the text must be a number as C writes it.
// Returns false when no number starts at text; end receives where it stopped.
bool ParseDouble(const char* text, double& value, const char** end = nullptr);

}  // namespace talvor
