/*
 * Holds the shared helpers of the plain text readers. A reader loads the whole file with LoadText,
 * walks it with Lines, and pulls numbers out of it with LeadingNumbers or NumberBlock into a Scan.
 * AddScan then turns the Scan into a MeasuredRange: float values, the doubles where float loses
 * digits, and listed positions through SetPositions. A probe instead looks only at ReadHead's
 * window and LooksBinary.
 */
#include "formats/text/plain_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/cformat.h"
#include "core/scanned_axis.h"
#include "formats/common/scan_grid.h"
#include "formats/common/text_buffer.h"

namespace talvor::plain_text {
namespace {

// Largest file read: tens of millions of points, far beyond any scan.
constexpr int64_t kLargestFile = int64_t{512} << 20;

// The comma counts as a separator for tokens, but Trim below keeps it, so a trimmed line may still
// begin or end with a comma.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\f' || c == '\v'; }

// The next token of line (after separators), taken off the line.
std::string_view NextToken(std::string_view& line) {
  std::size_t i = 0;
  while (i < line.size() && IsSeparator(line[i])) ++i;
  std::size_t end = i;
  while (end < line.size() && !IsSeparator(line[end])) ++end;
  std::string_view token = line.substr(i, end - i);
  // The line keeps everything from the token's end on, so the next call starts at the separator
  // after it; an empty token means no token is left.
  line.remove_prefix(end);
  return token;
}

}  // namespace

bool Lines::Next(std::string_view& line) {
  if (!Peek(line)) return false;
  pos_ += line.size();
  // A CR followed by LF is one line end, and a lone CR ends a line too; a final line end produces
  // no empty line after it.
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  ++number_;
  return true;
}

bool Lines::Peek(std::string_view& line) const {
  // at_end() is true once pos_ reaches the text's size, so an empty text yields no line.
  if (at_end()) return false;
  std::size_t end = text_.find_first_of("\r\n", pos_);
  if (end == std::string_view::npos) end = text_.size();
  line = text_.substr(pos_, end - pos_);
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsSeparator(s.front()) && s.front() != ',')) s.remove_prefix(1);
  while (!s.empty() && (IsSeparator(s.back()) && s.back() != ',')) s.remove_suffix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// An empty token is refused here, before ParseNumber sees it.
bool Number(std::string_view token, double& value) { return !token.empty() && ParseNumber(token, value); }

std::size_t LeadingNumbers(std::string_view line, std::vector<double>& out, std::string_view* rest) {
  std::size_t n = 0;
  for (;;) {
    std::string_view before = line;
    std::string_view token = NextToken(line);
    double value = 0;
    if (token.empty() || !Number(token, value)) {
      // rest is the line from the refused token on, blanks trimmed. For "1 2 abc 3", out gains 1
      // and 2, the call returns 2, and rest is "abc 3"; rest is empty when the line simply ran
      // out.
      if (rest) *rest = token.empty() ? std::string_view() : Trim(before);
      return n;
    }
    out.push_back(value);
    ++n;
  }
}

bool AllNumbers(std::string_view line, std::size_t* count) {
  std::size_t n = 0;
  for (std::string_view token = NextToken(line); !token.empty(); token = NextToken(line)) {
    double value = 0;
    if (!Number(token, value)) return false;
    ++n;
  }
  // An empty line sets the count to 0 and returns false.
  if (count) *count = n;
  return n > 0;
}

int64_t PointsOf(double start, double step, double end, int64_t min_points) {
  if (!(step != 0.0) || !std::isfinite(step)) return -1;
  // Example: start 10, step 0.02, end 10.08 gives 0.08 / 0.02 + 1 = 5 points. A NaN, a negative
  // result, or anything below min_points fails the test on the next line.
  const double exact = (end - start) / step + 1.0;
  if (!(exact >= static_cast<double>(min_points)) || exact > 1e12) return -1;
  const double whole = std::round(exact);
  // Rounding is accepted only within 0.01 of a whole number, since printed start, step and end
  // values are rounded.
  if (std::fabs(whole - exact) > 0.01) return -1;
  return static_cast<int64_t>(whole);
}

int ReadHead(SourceFile& file, std::string& head, std::size_t window) {
  head.assign(window, '\0');
  std::size_t got = 0;
  if (int err = file.Seek(0)) return err;
  if (int err = file.Read(head.data(), head.size(), got)) return err;
  // A full window is cut back to its last '\n' so that a probe sees no half line; a window with no
  // '\n' is kept whole.
  head.resize(got);
  // A window shorter than the file ends at its last whole line.
  if (got == window && head.rfind('\n') != std::string::npos) head.resize(head.rfind('\n') + 1);
  return file.Seek(0);
}

bool LooksBinary(std::string_view head) {
  for (char c : head) {
    // The cast to unsigned means bytes at 0x80 and above pass, so non-ASCII text is not taken for
    // binary.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != 0x1A) return true;
  }
  return false;
}

ReadStatus LoadText(SourceFile& file, std::string& text, ReadContext& ctx) {
  // The size is checked before the buffer is allocated.
  if (file.size() > kLargestFile) {
    ctx.diag.Fail("the file is " + GroupDigits(file.size()) + " bytes, more than the " + GroupDigits(kLargestFile) +
                  " this reader reads");
    return kStop;
  }
  text.assign(static_cast<std::size_t>(file.size()), '\0');
  std::size_t got = 0;
  if (int err = file.Seek(0)) return err;
  if (int err = file.Read(text.data(), text.size(), got)) return err;
  // A short read leaves a correspondingly shorter text.
  text.resize(got);
  return kOk;
}

float ToFloat(double value) {
  constexpr double kLargest = 3.4028234663852886e38;  // FLT_MAX
  // Values beyond the float range become infinities instead of an out-of-range cast. A NaN fails
  // both tests and is cast as it is.
  if (value > kLargest) return std::numeric_limits<float>::infinity();
  if (value < -kLargest) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

int32_t ToInt32(double value) {
  // A NaN fails this test and becomes the minimum. In range, lround rounds halves away from zero,
  // so 2.5 becomes 3.
  if (!(value > -2147483648.0)) return std::numeric_limits<int32_t>::min();
  if (!(value < 2147483647.0)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::lround(value));
}

void AddItem(SourceHeader& header, std::string key, std::string_view value, std::string unit) {
  header.push_back({std::move(key), std::string(Trim(value)), std::move(unit)});
}

std::string Shown(std::string_view text) {
  // Only the first 40 characters are kept, and control characters become blanks, so that a quoted
  // line stays short and on one line.
  std::string out(Trim(text.substr(0, 40)));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return out;
}

int64_t LineNumberAt(std::string_view text, const char* at) {
  // The offset is clamped to the text's size before the '\n' characters ahead of it are counted.
  const std::size_t end = std::min(text.size(), static_cast<std::size_t>(at - text.data()));
  return 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n');
}

Scan::Scan() { InitRangeHeader(header); }

namespace {

// Start and step of listed positions into the header; a warning where they
// do not step evenly (formats of a start and a step cannot hold them).
void SetPositions(Scan& scan, MeasuredRange& range, ReadContext& ctx, const std::string& where) {
  // Positions are taken only when there is one for each value; otherwise the range keeps only the
  // header's start and step.
  if (scan.x.size() != range.values.size() || scan.x.empty()) return;
  const std::size_t n = scan.x.size();
  const double start = scan.x.front();
  // The step comes from the first and last positions. For 10, 10.1 and 10.3 it is 0.15, so point 2
  // is expected at 10.15 and is checked against EvenStepTolerance.
  const double step = n > 1 ? (scan.x.back() - start) / static_cast<double>(n - 1) : 0.0;
  // The start goes into whichever field the range's scan type selects.
  range.header.*StartFieldOf(range.header.scan_type) = start;
  range.header.step_size = step;
  const double tolerance = EvenStepTolerance(step);
  for (std::size_t i = 0; i < n; ++i) {
    if (std::fabs(scan.x[i] - (start + step * static_cast<double>(i))) > tolerance) {
      ctx.diag.Warn((where.empty() ? std::string() : where + ": ") +
                    CFormat("the positions are not evenly spaced (point %zu at %g); they are kept as listed, "
                            "and formats of a start and a step cannot hold them",
                            i + 1, scan.x[i]));
      break;
    }
  }
  // Uneven positions are kept as listed, even after the warning.
  range.positions = std::move(scan.x);
}

}  // namespace

void AddScan(Scan&& scan, Measurement& m, ReadContext& ctx, const std::string& where) {
  std::vector<float> values(scan.y.size());
  bool precise = false;
  for (std::size_t i = 0; i < scan.y.size(); ++i) {
    values[i] = ToFloat(scan.y[i]);
    // One value that float cannot hold exactly is enough to keep every double.
    if (static_cast<double>(values[i]) != scan.y[i]) precise = true;
  }
  MeasuredRange& range = m.AddRange(scan.header, std::move(values));
  range.axis = scan.axis;
  if (precise) range.precise_values = std::move(scan.y);
  // Uncertainties are kept only when there is one for each value.
  if (!scan.esd.empty() && scan.esd.size() == range.values.size()) range.esd = std::move(scan.esd);
  SetPositions(scan, range, ctx, where);
  range.source_header = std::move(scan.items);
  // Example: 5 points declared and 3 read gives "file ends after 3 of 5 points", or "the next scan
  // begins after…" when next_scan_follows is set.
  if (scan.declared > static_cast<int64_t>(range.values.size())) {
    range.declared_points = scan.declared;
    ctx.diag.Warn((where.empty() ? std::string() : where + ": ") +
                  (scan.next_scan_follows ? "the next scan begins after " : "file ends after ") +
                  GroupDigits(range.point_count()) + " of " + GroupDigits(scan.declared) + " points");
  }
}

}  // namespace talvor::plain_text

namespace talvor::plain_text {

int64_t NumberBlock(Lines& lines, std::vector<double>& out, std::string_view& stop, int64_t most) {
  stop = std::string_view();
  int64_t seen = 0;
  std::vector<double> row;
  std::string_view line;
  // Peek, not Next, so that the line which ends the block stays untaken for the caller.
  while (lines.Peek(line)) {
    if (Trim(line).empty()) {
      lines.Next(line);
      continue;
    }
    row.clear();
    std::string_view rest;
    LeadingNumbers(line, row, &rest);
    // A line with any token that is not a number ends the block, and even its leading numbers are
    // not taken.
    if (!rest.empty()) {
      stop = line;
      return seen;
    }
    lines.Next(line);
    for (double v : row) {
      // Numbers past `most` are counted but not kept. With most 5 and lines "1 2 3 4" and "5 6 7",
      // out holds 1 to 5 and 7 is returned.
      if (seen < most) out.push_back(v);
      ++seen;
    }
  }
  return seen;
}

}  // namespace talvor::plain_text
