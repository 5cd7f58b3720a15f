// Two- and three-column text: lines of position, intensity and optionally
// its standard uncertainty, separated by spaces or tabs, as our own XY and
// XYE exports and many programs write them. Lines starting with '#', '!'
// or ';' are comments; the first line of the file may be a title that is no
// comment. A blank line ends a block: each block is one range. Positions of
// any spacing are kept as listed; a third column is kept as the
// uncertainties; intensities keep the digits written.
//
// The format has no signature, so it is tried after every other one, and
// only text whose first data lines are two or three numbers is taken.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/common/scan_grid.h"
#include "formats/common/held_values.h"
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
  std::vector<double> precise;  // y as written, once float32 loses digits
  std::vector<double> esd;      // the third column

  void Add(const double numbers[3], int n) {
    x.push_back(numbers[0]);
    AddTextValue(y, precise, numbers[1]);
    if (n == 3) esd.push_back(numbers[2]);
  }
};

// A block is a range whatever the spacing of its positions: they are kept
// as listed where they do not step evenly.
void FinishBlock(Block& b, Measurement& m) {
  if (b.x.empty()) return;
  RawRangeHeader r;
  InitRangeHeader(r);
  std::vector<double> listed;
  ListedGrid(std::move(b.x), r.two_theta_start, r.step_size, listed);
  r.selected_wavelength = m.file_header.alpha1_wavelength;
  MeasuredRange& range = m.AddRange(r, std::move(b.y));
  range.positions = std::move(listed);
  range.esd = std::move(b.esd);
  range.precise_values = std::move(b.precise);
  range.KeepExtrasInStep();
  b = Block{};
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

// The title line as the source header. DIFFRAC.EVA exports write theirs as
// 'Id: "name" Comment: "" Operator: "x" Anode: Cu Scantype: "Locked Coupled"
// : each "Key:" with its quoted or bare value is an item of its own.
void KeepTitleItems(std::string_view line, SourceHeader& items) {
  if (line.substr(0, 4) != "'Id:") {
    items.push_back({"title", std::string(line), ""});
    return;
  }
  line.remove_prefix(1);
  while (!line.empty()) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) break;
    std::string key(Trimmed(line.substr(0, colon)));
    line.remove_prefix(colon + 2);
    std::size_t end = 0;
    std::string_view value;
    if (!line.empty() && line[0] == '"') {
      end = line.find('"', 1);
      if (end == std::string_view::npos) end = line.size();
      value = line.substr(1, end - 1);
      end = std::min(end + 1, line.size());
    } else {
      end = std::min(line.find(' '), line.size());
      value = line.substr(0, end);
    }
    items.push_back({std::move(key), std::string(value), ""});
    line = Trimmed(line.substr(end));
  }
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
        FinishBlock(block, m);
        break;
      case LineKind::Comment:
        if (m.ranges.empty() && block.x.empty()) ReadOwnHeaderLine(text, h);
        break;
      case LineKind::Title:
        SetFieldText(h.comment, text);
        KeepTitleItems(text, m.source_header);
        break;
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
  FinishBlock(block, m);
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
  static const FormatCodec codec = {.code = SourceFormat{36},
                                    .name = "XY.",
                                    .description = "XY/XYE column text",
                                    .probe = ProbeXy,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadXyMeasurement,
                                    .layout = "number columns; real files"};
  return codec;
}

}  // namespace talvor
