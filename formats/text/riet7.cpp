// RIET7 / LHPM / CSRIET data files and their neutron relatives, the ILL
// D1A/D2B (D1A5) and PSI DMC .dat files: up to five header lines (a title,
// an "Ident:" line, a line of monitor values, "lambda=..., T=..." items),
// then the line "start step end" (more numbers, or text such as
// sample="...", may follow on it), then the counts in free format, as many
// as start, step and end describe. The ILL and PSI files follow the counts
// with as many standard deviations; text may follow the data.
//
// Based on the public layout description in xylib (riet7.cpp): the
// start-step-end line is one of the first six, and the line after it holds
// a different number of values, which tells this file from column text.
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/text/plain_text.h"

namespace talvor {
namespace {

using namespace plain_text;

constexpr int kMostHeaderLines = 5;

struct Riet7Layout {
  std::vector<std::string_view> header_lines;
  std::string_view scan_line;
  double start = 0, step = 0, end = 0;
  int64_t points = 0;
};

// Lines that open the files of the other formats of this family (XDD and
// FullProf comments, CPI's first line), which this reader leaves to them.
bool OpensAnotherFormat(std::string_view first) {
  first = Trim(first);
  return StartsWith(first, "/*") || StartsWith(first, "!") || StartsWith(first, "#") || StartsWith(first, "'") ||
         StartsWith(first, "SIETRONICS") || StartsWith(first, "XYDATA");
}

// The start-step-end line: three numbers first, a whole count of at least
// four points, and a scan that runs upwards.
bool IsScanLine(std::string_view line, Riet7Layout& layout, std::size_t& numbers) {
  std::vector<double> v;
  numbers = LeadingNumbers(line, v);
  if (numbers < 3 || !(v[1] > 0) || !(v[2] > v[0])) return false;
  const int64_t points = PointsOf(v[0], v[1], v[2], 4);
  if (points < 0) return false;
  layout = {layout.header_lines, line, v[0], v[1], v[2], points};
  return true;
}

// Finds the start-step-end line among the first six and checks the line
// after it. False when the text is not laid out so.
bool FindScanLine(Lines& lines, Riet7Layout& layout) {
  std::string_view line;
  for (int i = 0; i <= kMostHeaderLines && lines.Next(line); ++i) {
    if (i == 0 && OpensAnotherFormat(line)) return false;
    std::size_t numbers = 0;
    if (!IsScanLine(line, layout, numbers)) {
      layout.header_lines.push_back(line);
      continue;
    }
    std::string_view next;
    while (lines.Peek(next) && Trim(next).empty()) lines.Next(next);
    std::size_t next_numbers = 0;
    if (lines.at_end()) return true;  // cut after the line: the reader says so
    return AllNumbers(next, &next_numbers) && next_numbers != numbers;
  }
  return false;
}

ReadStatus ProbeRiet7(SourceFile& file, ReadContext&) {
  std::string head;
  if (int err = ReadHead(file, head)) return err;
  if (LooksBinary(head)) return kNotThisFormat;
  Lines lines(head);
  Riet7Layout layout;
  if (!FindScanLine(lines, layout)) return kNotThisFormat;
  std::vector<double> counts;
  std::string_view stop;
  const int64_t seen = NumberBlock(lines, counts, stop, 0);
  // Within the window the counts are all numbers: text only after them.
  if (!stop.empty() && seen < layout.points) return kNotThisFormat;
  return kOk;
}

// "key=value, key=value" items of a header line, as the PSI files write
// them; false when the line holds none.
bool AddKeyedItems(std::string_view line, Measurement& m) {
  if (line.find('=') == std::string_view::npos) return false;
  while (!line.empty()) {
    const std::size_t comma = line.find(',');
    std::string_view item = line.substr(0, comma);
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key(Trim(item.substr(0, equals)));
    std::string_view value = Trim(item.substr(equals + 1));
    AddItem(m.source_header, key, value, key == "lambda" ? "A" : "");
    double number = 0;
    if (key == "lambda" && Number(value, number) && number > 0) m.file_header.alpha1_wavelength = number;
  }
  return true;
}

void FillHeader(const Riet7Layout& layout, Measurement& m, Scan& scan) {
  m.file_header.measurement_status = 1;
  for (std::size_t i = 0; i < layout.header_lines.size(); ++i) {
    std::string_view line = Trim(layout.header_lines[i]);
    if (i == 0) SetFieldText(m.file_header.comment, line);
    if (i == 0 || !AddKeyedItems(line, m))
      AddItem(m.source_header, i == 0 ? "title" : CFormat("line %zu", i + 1), line);
  }
  AddItem(scan.items, "start", CFormat("%.10g", layout.start), "deg");
  AddItem(scan.items, "step", CFormat("%.10g", layout.step), "deg");
  AddItem(scan.items, "end", CFormat("%.10g", layout.end), "deg");
  std::vector<double> numbers;
  std::string_view rest;
  const std::size_t n = LeadingNumbers(layout.scan_line, numbers, &rest);
  for (std::size_t i = 3; i < n; ++i) AddItem(scan.items, CFormat("value %zu", i + 1), CFormat("%.10g", numbers[i]));
  while (!rest.empty() && (rest.front() == ',' || rest.front() == ' ')) rest.remove_prefix(1);
  if (!rest.empty()) AddItem(scan.items, "text", rest);
  scan.header.two_theta_start = layout.start;
  scan.header.step_size = layout.step;
  scan.header.selected_wavelength = m.file_header.alpha1_wavelength;
}

// The counts, then as many standard deviations where the file holds them.
void SplitValues(std::vector<double>& values, int64_t points, Scan& scan, ReadContext& ctx) {
  const auto n = static_cast<std::size_t>(points);
  if (values.size() <= n) {
    scan.y = std::move(values);
    if (static_cast<int64_t>(scan.y.size()) < points) scan.declared = points;
    return;
  }
  scan.y.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
  const std::size_t more = values.size() - n;
  if (more >= n) {
    scan.esd.assign(values.begin() + static_cast<std::ptrdiff_t>(n),
                    values.begin() + static_cast<std::ptrdiff_t>(2 * n));
    if (more > n)
      ctx.diag.Warn(CFormat("%zu values after the counts and their standard deviations are not read", more - n));
  } else {
    ctx.diag.Warn(
        CFormat("the standard deviations after the counts end after %zu of %zu points; none is kept", more, n));
  }
}

ReadStatus ReadRiet7(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::string text;
  if (ReadStatus status = LoadText(file, text, ctx); status != kOk) return status;
  Lines lines(text);
  Riet7Layout layout;
  if (!FindScanLine(lines, layout)) {
    ctx.diag.Fail("no start, step and end line among the first six lines");
    return kStop;
  }
  Scan scan;
  FillHeader(layout, m, scan);
  std::vector<double> values;
  std::string_view stop;
  NumberBlock(lines, values, stop);
  if (values.empty()) {
    ctx.diag.Fail("the file holds no counts after its start, step and end line");
    return kStop;
  }
  if (!stop.empty()) AddItem(m.source_header, "after the data", Shown(stop));
  SplitValues(values, layout.points, scan, ctx);
  AddScan(std::move(scan), m, ctx);
  return kOk;
}

}  // namespace

const FormatCodec& Riet7Codec() {
  static const FormatCodec codec = {.code = SourceFormat{50},
                                    .name = "RIET7.",
                                    .description = "RIET7 / ILL / PSI .dat",
                                    .probe = ProbeRiet7,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadRiet7,
                                    .layout = "xylib's description; a real file"};
  return codec;
}

}  // namespace talvor
