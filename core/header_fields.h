// Every decoded field of the record's file and range headers under a
// stable snake_case name, for machine-readable output (the command line's
// JSON, the Python module's header dictionary). Numbers stay numbers, texts
// stay texts (bytes as the file holds them, up to the field's NUL), and a
// coded field appears twice: "<name>" with its code and "<name>_text" with
// the words of its vocabulary (missing when the vocabulary has no pair).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"

namespace talvor {

struct HeaderField {
  enum class Kind { Integer, Real, Text, Missing };
  const char* name;
  Kind kind;
  int64_t integer = 0;
  double real = 0.0;
  std::string text;
};

// File header fields first, then range header fields, in record order.
// Reserved bytes are not fields and are left out.
std::vector<HeaderField> DecodeHeaderFields(const RawFileHeader& file, const RawRangeHeader& range);

// A float32 field as the double whose shortest text is the float's shortest
// text (0.1f gives 0.1, not 0.10000000149011612): the value the file means.
double WidenFloat(float value);

// Length of the well-formed UTF-8 sequence that starts at s[i], or 0 when
// the byte there starts none (i < s.size()).
std::size_t Utf8SequenceAt(const std::string& s, std::size_t i);
// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& text);

}  // namespace talvor
