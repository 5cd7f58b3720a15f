// Two- and three-column text: lines of position, intensity and optionally
// its standard uncertainty, separated by spaces or tabs, as our own XY and
// XYE exports and many programs write them. Lines starting with '#', '!'
// or ';' are comments; the first line of the file may be a title that is no
// comment. A blank line ends a block: each block is one range. Positions
// must step evenly within a block (the record holds a start and a step, not
// a list), within the allowance used for XRDML listed positions.
//
// The format has no signature, so it is tried after every other one, and
// only text whose first data lines are two or three numbers is taken.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/text/xy.h"

namespace talvor {
namespace {

// Longest line taken; a longer one is no column text.
constexpr std::size_t kLongestLine = 4096;
// How much of the file the probe looks at.
constexpr int64_t kProbeWindow = 64 * 1024;
// Data lines the probe wants to see, when the file holds as many.
constexpr int kProbeDataLines = 3;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool IsComment(std::string_view line) { return !line.empty() && (line[0] == '#' || line[0] == '!' || line[0] == ';'); }

// A finite decimal number; a leading '+' is allowed.
bool ParseNumber(std::string_view token, double& value) {
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  if (token.empty()) return false;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

// The numbers of a trimmed line when it holds two or three and nothing
// else; 0 otherwise.
int ParseRow(std::string_view line, double numbers[3]) {
  int n = 0;
  while (!line.empty()) {
    std::size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (n == 3 || !ParseNumber(line.substr(0, end), numbers[n])) return 0;
    ++n;
    line.remove_prefix(end);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  }
  return n >= 2 ? n : 0;
}

// Reads one line without its line end. False at the end of the file, or
// when the line holds a NUL byte or is too long (bad set then).
bool NextLine(SourceFile& file, std::string& line, bool& bad) {
  line.clear();
  bad = false;
  int c = file.Get();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    if (c == 0 || line.size() >= kLongestLine) {
      bad = true;
      return true;
    }
    line.push_back(static_cast<char>(c));
    c = file.Get();
  }
  return true;
}

// The points of the block being read.
struct Block {
  int columns = 0;
  int64_t first_line = 0;
  std::vector<double> x;
  std::vector<float> y;
  bool uncertainty_differs = false;  // a third column not sqrt(y)

  void Add(const double numbers[3], int n) {
    x.push_back(numbers[0]);
    y.push_back(static_cast<float>(numbers[1]));
    if (n == 3) {
      const float expected = static_cast<float>(CountUncertainty(y.back()));
      if (std::fabs(static_cast<float>(numbers[2]) - expected) > 1e-6f * std::fabs(expected) + 1e-6f)
        uncertainty_differs = true;
    }
  }
};

// Start and step of the block; false, with the failure noted, when the
// positions do not step evenly.
bool EvenSteps(const Block& b, double& start, double& step, ReadContext& ctx) {
  const std::size_t n = b.x.size();
  start = b.x.front();
  step = n > 1 ? (b.x.back() - start) / static_cast<double>(n - 1) : 0.0;
  // Positions are printed with a few decimals: allow a little of that.
  const double tolerance = std::fabs(step) * 0.02 + 1e-6;
  for (std::size_t i = 0; i < n; ++i) {
    const double expected = start + step * static_cast<double>(i);
    if (std::fabs(b.x[i] - expected) > tolerance) {
      ctx.diag.Fail(CFormat("the positions of line %lld on are not evenly spaced (%g where %g was due); "
                            "uneven scans are not resampled",
                            static_cast<long long>(b.first_line + static_cast<int64_t>(i)), b.x[i], expected));
      return false;
    }
  }
  return true;
}

bool FinishBlock(Block& b, Measurement& m, ReadContext& ctx) {
  if (b.x.empty()) return true;
  double start = 0, step = 0;
  if (!EvenSteps(b, start, step, ctx)) return false;
  RawRangeHeader r;
  InitRangeHeader(r);
  r.two_theta_start = start;
  r.step_size = step;
  r.selected_wavelength = m.file_header.alpha1_wavelength;
  if (b.uncertainty_differs)
    ctx.diag.Warn(CFormat("range %d: the third column (uncertainties) is not kept; exports give the square "
                          "root of each count",
                          static_cast<int>(m.ranges.size()) + 1));
  m.AddRange(r, std::move(b.y));
  b = Block{};
  return true;
}

// Our own exports start "# sample NAME, wavelength W A" (or "sample
// unnamed", "wavelength unknown"): read back what they name.
void ReadOwnHeaderLine(std::string_view line, RawFileHeader& h) {
  constexpr std::string_view kSample = "# sample ", kWavelength = ", wavelength ";
  if (line.substr(0, kSample.size()) != kSample) return;
  const std::size_t at = line.rfind(kWavelength);
  if (at == std::string_view::npos) return;
  std::string_view sample = line.substr(kSample.size(), at - kSample.size());
  if (sample != "unnamed") SetFieldText(h.sample_name, sample);
  std::string_view rest = line.substr(at + kWavelength.size());
  std::string_view number = rest.substr(0, rest.find(' '));
  double lambda = 0;
  if (ParseNumber(number, lambda) && lambda > 0) h.alpha1_wavelength = lambda;
}

// What a line is, for the reader and the probe alike.
enum class LineKind { Blank, Comment, Title, Row, Other };

LineKind Classify(std::string_view line, int64_t number, double numbers[3], int& columns) {
  columns = 0;
  if (line.empty()) return LineKind::Blank;
  if (IsComment(line)) return LineKind::Comment;
  columns = ParseRow(line, numbers);
  if (columns) return LineKind::Row;
  return number == 1 ? LineKind::Title : LineKind::Other;
}

std::string Shown(std::string_view line) { return OneLine(std::string(line.substr(0, 40))); }

ReadStatus ReadXyMeasurement(SourceFile& file, Measurement& m, ReadContext& ctx) {
  if (int err = file.Seek(0)) return err;
  RawFileHeader& h = m.file_header;
  h.measurement_status = 1;
  h.range_count = 0;
  Block block;
  std::string line;
  bool bad = false;
  for (int64_t number = 1; NextLine(file, line, bad); ++number) {
    if (bad) {
      ctx.diag.Fail(CFormat("line %lld holds a NUL byte or is longer than %zu characters: not column text",
                            static_cast<long long>(number), kLongestLine));
      return kStop;
    }
    std::string_view text = Trimmed(line);
    double numbers[3];
    int columns = 0;
    switch (Classify(text, number, numbers, columns)) {
      case LineKind::Blank:
        if (!FinishBlock(block, m, ctx)) return kStop;
        break;
      case LineKind::Comment:
        if (m.ranges.empty() && block.x.empty()) ReadOwnHeaderLine(text, h);
        break;
      case LineKind::Title: SetFieldText(h.comment, text); break;
      case LineKind::Row:
        if (block.x.empty()) {
          block.columns = columns;
          block.first_line = number;
        } else if (columns != block.columns) {
          ctx.diag.Fail(CFormat("line %lld holds %d numbers where the lines before it hold %d",
                                static_cast<long long>(number), columns, block.columns));
          return kStop;
        }
        block.Add(numbers, columns);
        break;
      case LineKind::Other:
        ctx.diag.Fail(CFormat("line %lld (\"%s\") is neither a comment nor two or three numbers",
                              static_cast<long long>(number), Shown(text).c_str()));
        return kStop;
    }
  }
  if (file.error()) return file.error();
  if (!FinishBlock(block, m, ctx)) return kStop;
  if (m.ranges.empty()) {
    ctx.diag.Fail("the file holds no lines of two or three numbers");
    return kStop;
  }
  return kOk;
}

// Column text: no NUL byte, and the first data lines in the window (after
// comments, blank lines and a title) are rows of two or three numbers of
// one width, at least one of them.
ReadStatus ProbeXy(SourceFile& file, ReadContext&) {
  std::string line;
  bool bad = false;
  int rows = 0, columns_seen = 0;
  for (int64_t number = 1; rows < kProbeDataLines && NextLine(file, line, bad); ++number) {
    const bool cut_by_window = file.Tell() > kProbeWindow;
    if (bad) return kNotThisFormat;
    if (cut_by_window) break;
    double numbers[3];
    int columns = 0;
    switch (Classify(Trimmed(line), number, numbers, columns)) {
      case LineKind::Row:
        if (columns_seen && columns != columns_seen) return kNotThisFormat;
        columns_seen = columns;
        ++rows;
        break;
      case LineKind::Other: return kNotThisFormat;
      default: break;
    }
  }
  if (file.error()) return file.error();
  if (rows == 0) return kNotThisFormat;
  return file.Seek(0);
}

}  // namespace

const FormatCodec& XyReaderCodec() {
  static const FormatCodec codec = {.code = SourceFormat::XyText,
                                    .name = "XY.",
                                    .description = "XY/XYE column text",
                                    .probe = ProbeXy,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadXyMeasurement};
  return codec;
}

}  // namespace talvor
