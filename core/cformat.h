// printf-style formatting in the C locale's form, whatever locale the
// process runs under (a GUI toolkit may switch it to one with a decimal
// comma). Every writer and the listing format numbers through these.
#pragma once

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

// 1234567 -> "1,234,567": counts in messages a person reads.
std::string GroupDigits(int64_t value);

// strtod in the C locale: the text must be a number as C writes it.
// Returns false when no number starts at text; end receives where it stopped.
bool ParseDouble(const char* text, double& value, const char** end = nullptr);

}  // namespace talvor
