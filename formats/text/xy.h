// Plain column exports (XY, XYE, GSAS FXYE), with their shared number
// formatting exposed for tests.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/cformat.h"
#include "core/record.h"

namespace talvor {

// Start of the scanned axis (core/scanned_axis.h).
double ProfileStart(const RawRangeHeader& range);
// Name of the axis ProfileStart starts on: "2theta", "omega" (its start is
// the record's theta_start), "chi" or "phi".
const char* ProfileAxisName(const RawRangeHeader& range);
// Position of point i: start + i x step.
double ProfilePosition(const RawRangeHeader& range, int32_t i);
// Standard uncertainty of a count: its square root, at least 1 (a zero
// count is not known exactly).
double CountUncertainty(float value);

// The texts of sqrt(count) for the counts met so far: a pattern repeats
// the same few hundred counts, and a square root and its shortest text cost
// far more than a copy.
class CountUncertainties {
 public:
  CountUncertainties() {
    for (Slot& slot : slots_) slot.count = kNone;
  }
  char* Chars(char* out, float count) {
    const uint32_t bits = std::bit_cast<uint32_t>(count);
    Slot& slot = slots_[(bits ^ (bits >> 13)) % kSlots];
    if (slot.count != bits) {
      char text[64];
      const std::size_t n = static_cast<std::size_t>(
          ShortestChars(text, static_cast<float>(CountUncertainty(count))) - text);
      if (n > sizeof slot.text) return std::copy_n(text, n, out);
      slot.count = bits;
      slot.size = static_cast<uint8_t>(n);
      std::memcpy(slot.text, text, n);
    }
    std::memcpy(out, slot.text, sizeof slot.text);
    return out + slot.size;
  }

 private:
  static constexpr std::size_t kSlots = 1024;
  static constexpr uint32_t kNone = 0xffffffffu;  // a NaN no count has
  struct Slot {
    uint32_t count;
    uint8_t size;
    char text[11];
  };
  Slot slots_[kSlots];
};

// The shortest fixed-point text that reads back as the same float32.
void AppendFloat(std::string& out, float value);
// A value rounded to the given number of decimals, without trailing zeros.
void AppendRounded(std::string& out, double value, int decimals);
// Text of a header field made safe for a one-line header: control
// characters become spaces.
std::string OneLine(std::string text);

}  // namespace talvor
