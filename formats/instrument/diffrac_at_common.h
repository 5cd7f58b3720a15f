// Pieces shared by the two DIFFRAC-AT raw formats (V1 "RAW " and V2/V3
// "RAW2"): the -1000000.0 angle marker and the space-padded text fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace talvor::at {

// What a reader keeps from the file header for the range headers that
// follow: K-alpha1 for the range step (V1 stores it as float, V2/V3 as
// double) and how many range headers it has read.
template <typename Alpha>
struct RangeWalk {
  Alpha alpha1 = 0;
  int32_t ranges_read = 0;
};

// Start angles: the files mark an unknown angle with -1000000.0 where the
// record uses 9999.0. Only the exact values are exchanged.
inline constexpr float kFileUnknownAngle = -1000000.0f;

inline double AngleFromFile(float stored) {
  return stored == kFileUnknownAngle ? 9999.0 : static_cast<double>(stored);
}

inline float AngleToFile(double value) {
  return value == 9999.0 ? kFileUnknownAngle : static_cast<float>(value);
}

// A space-padded text field of the file: the spaces that end the field are
// padding, and the text stops at a NUL before them. Spaces that a NUL
// follows belong to the text.
inline std::string_view PaddedText(const unsigned char* record, std::size_t offset, std::size_t width) {
  const char* text = reinterpret_cast<const char*>(record + offset);
  std::size_t n = width;
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string_view(text, strnlen(text, n));
}

// Stores the first width bytes of text into a field of the file, padded
// with spaces; NUL bytes inside the text become spaces too.
inline void StorePadded(unsigned char* record, std::size_t offset, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width; ++i) {
    char c = i < text.size() ? text[i] : ' ';
    record[offset + i] = static_cast<unsigned char>(c == '\0' ? ' ' : c);
  }
}

}  // namespace talvor::at
