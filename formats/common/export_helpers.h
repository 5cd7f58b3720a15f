// Helpers shared by the fixed-column text writers (GSAS, DBW, DBWS): the
// number of decimals a step needs, the start angle of the scanned drive,
// and lines built from fixed-position slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/record.h"

namespace talvor {

// The smallest n = 0, 1, 2, ... for which |value - t / 10^n| < 0.000001,
// t being value x 10^n + 0.5 truncated toward zero. 0.02 gives 2, 2.0 gives
// 0, 0.0125 gives 4. The search stops at the most decimals a double can
// carry for the value (17 significant digits), so it ends for every input;
// NaN and infinities give 0.
int CountDecimals(double value);

// Start of the scanned drive (core/scanned_axis.h).
double ScanStart(const RawRangeHeader& range);

// A line of fixed-position slots, built the way the analysis programs
// expect: each text is placed at its column. A text too wide for its slot is
// written in full, and the texts after it on the line move right by as much
// rather than cut off its last digits.
class SlotLine {
 public:
  void Clear() { text_.clear(); }
  // Places text at column (0-based). Columns short of it are blank-filled.
  void Place(std::size_t column, std::string_view text);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The same line built in place in the caller's kCapacity characters (an
// output buffer's room), for the data records written a million times. The
// texts of one line and its line end must fit kCapacity (ten float32 values
// take at most 400 characters).
class SlotBuffer {
 public:
  static constexpr std::size_t kCapacity = 1024;
  explicit SlotBuffer(char* chars) : chars_(chars) {}
  void Place(std::size_t column, const char* text, std::size_t n) {
    // Slots are short: blanks go in a block of fixed size where the line
    // has room past its end (the text then overwrites what it must), and a
    // text of up to 16 characters in two overlapping moves: no library call.
    const std::size_t gap = size_ < column ? column - size_ : 0;
    if (gap <= kBlankBlock && size_ + kBlankBlock <= kCapacity) {
      std::memset(chars_ + size_, ' ', kBlankBlock);
    } else if (gap > 0) {
      std::memset(chars_ + size_, ' ', gap);
    }
    size_ += gap;
    CopyText(chars_ + size_, text, n);
    size_ += n;
  }
  // FormatFixed(value, width, precision) placed at column, written straight
  // into the line where it has room for any number.
  void PlaceFixed(std::size_t column, double value, int width, int precision);
  // "%*.0f" of a whole count 0 <= value < 10^width (width 7 or 8) at the
  // line's end, blank-padded on the right to 8 characters: a GSAS slot, or a
  // DBWS slot with its separating blank. Made in a register and placed with
  // one store. False, with nothing written, for any other value or column:
  // the caller then takes PlaceFixed.
  bool PlaceCount8(std::size_t column, double value, int width);
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kBlankBlock = 32;
  static void CopyText(char* dst, const char* text, std::size_t n) {
    if (n >= 8 && n <= 16) {
      std::memcpy(dst, text, 8);
      std::memcpy(dst + n - 8, text + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(dst, text, 4);
      std::memcpy(dst + n - 4, text + n - 4, 4);
    } else if (n < 4) {
      for (std::size_t i = 0; i < n; ++i) dst[i] = text[i];
    } else {
      std::memcpy(dst, text, n);
    }
  }
  char* chars_;
  std::size_t size_ = 0;
};

// "%*.*f" in the C locale's form into dst, which must hold 330 + width +
// precision characters; returns the length. A wider number is written in full.
std::size_t FormatFixed(char* dst, double value, int width, int precision);

// True when a step can frame a fixed-step file: not 0, not NaN or infinite.
bool UsableStep(double step);
// The refusal text for a record whose step is not usable.
std::string UnusableStepText(const char* format_name, double step);
// The refusal text for a record whose start is NaN or infinite.
std::string UnusableStartText(const char* format_name);

}  // namespace talvor
