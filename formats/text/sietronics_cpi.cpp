// Sietronics Sieray CPI text files: one value to a line.
//
//   SIETRONICS XRD SCAN
//   10.00          start (degrees 2-theta)
//   155.00         end
//   0.010          step
//   Cu             anode
//   1.54056        wavelength (angstrom)
//   1-1-1900       date (day-month-year)
//   0.600          counting time per step (seconds)
//   sample text    (the last line before SCANDATA)
//   SCANDATA
//   8992           one count per line
//
// Some writers print numbers with a decimal comma; one number to a line
// leaves no doubt, so it is read as a point.
//
// Based on the public layout descriptions in xylib (cpi.cpp) and PyXRD
// (cpi_parser.py).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/anodes.h"
#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/text/plain_text.h"

namespace talvor {
namespace {

using namespace plain_text;

constexpr std::string_view kSignature = "SIETRONICS XRD SCAN";
constexpr std::string_view kDataMark = "SCANDATA";
// The header lines before SCANDATA are few; more is no CPI file.
constexpr int kMostHeaderLines = 64;

// A number alone on its line, with a decimal point or comma.
bool LineNumber(std::string_view line, double& value) {
  std::string text(Trim(line));
  if (text.find('.') == std::string::npos && std::count(text.begin(), text.end(), ',') == 1) text[text.find(',')] = '.';
  return Number(text, value);
}

// "d-m-yyyy" or "dd/mm/yy hh:mm:ss" into the record's date and time.
void SetDate(std::string_view text, RawFileHeader& h) {
  std::vector<double> parts;
  std::string cleaned(Trim(text));
  for (char& c : cleaned)
    if (c == '-' || c == '/' || c == ':') c = ' ';
  LeadingNumbers(cleaned, parts);
  if (parts.size() < 3 || !(parts[0] >= 1 && parts[0] <= 31) || !(parts[1] >= 1 && parts[1] <= 12) ||
      !(parts[2] >= 0 && parts[2] < 1e6))
    return;
  const int year = static_cast<int>(parts[2]) % 100;
  SetFieldText(h.measure_date, CFormat("%02d/%02d/%02d", static_cast<int>(parts[1]), static_cast<int>(parts[0]), year));
  if (parts.size() >= 6 && parts[3] >= 0 && parts[3] < 24 && parts[4] >= 0 && parts[4] < 60 && parts[5] >= 0 &&
      parts[5] < 61)
    SetFieldText(h.measure_time, CFormat("%02d:%02d:%02d", static_cast<int>(parts[3]), static_cast<int>(parts[4]),
                                         static_cast<int>(parts[5])));
}

struct CpiHeader {
  double start = 0, end = 0, step = 0;
};

// The fixed lines 2 to 8 and the sample line; false with the failure noted.
bool ReadHeader(Lines& lines, Measurement& m, Scan& scan, CpiHeader& c, ReadContext& ctx) {
  static constexpr const char* kNames[] = {"start", "end", "step", "anode", "wavelength", "date", "time per step"};
  std::string_view line;
  lines.Next(line);  // the signature
  std::vector<std::string_view> values;
  while (lines.Next(line) && Trim(line) != kDataMark) {
    if (values.size() >= kMostHeaderLines) break;
    values.push_back(Trim(line));
  }
  if (Trim(line) != kDataMark) {
    ctx.diag.Fail("no SCANDATA line follows the header");
    return false;
  }
  if (values.size() < 3 || !LineNumber(values[0], c.start) || !LineNumber(values[1], c.end) ||
      !LineNumber(values[2], c.step)) {
    ctx.diag.Fail("lines 2 to 4 do not give the start, end and step");
    return false;
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    AddItem(m.source_header, i < 7 ? kNames[i] : (i + 1 == values.size() ? "sample" : CFormat("line %zu", i + 2)),
            values[i],
            i < 3    ? "deg"
            : i == 4 ? "A"
            : i == 6 ? "s"
                     : "");
  RawFileHeader& h = m.file_header;
  h.measurement_status = 1;
  if (values.size() > 3 && FindAnode(values[3])) SetFieldText(h.anode_material, values[3]);
  if (values.size() > 4) LineNumber(values[4], h.alpha1_wavelength);
  h.alpha_average = h.alpha1_wavelength;
  if (values.size() > 5) SetDate(values[5], h);
  double time = 0;
  if (values.size() > 6 && LineNumber(values[6], time) && time > 0) scan.header.step_time = ToFloat(time);
  if (values.size() > 7) SetFieldText(h.sample_name, values.back());
  return true;
}

ReadStatus ProbeCpi(SourceFile& file, ReadContext&) {
  std::string head;
  if (int err = ReadHead(file, head, 256)) return err;
  Lines lines(head);
  std::string_view first;
  return lines.Next(first) && StartsWith(Trim(first), kSignature) ? kOk : kNotThisFormat;
}

ReadStatus ReadCpi(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::string text;
  if (ReadStatus status = LoadText(file, text, ctx); status != kOk) return status;
  Lines lines(text);
  Scan scan;
  CpiHeader c;
  if (!ReadHeader(lines, m, scan, c, ctx)) return kStop;
  std::string_view line;
  while (lines.Next(line)) {
    if (Trim(line).empty()) continue;
    double value = 0;
    if (!LineNumber(line, value)) {
      ctx.diag.Fail(
          CFormat("line %lld (\"%s\") is not a count", static_cast<long long>(lines.number()), Shown(line).c_str()));
      return kStop;
    }
    scan.y.push_back(value);
  }
  scan.header.two_theta_start = c.start;
  scan.header.step_size = c.step;
  scan.header.selected_wavelength = m.file_header.alpha1_wavelength;
  scan.declared = PointsOf(c.start, c.step, c.end, 1);
  if (scan.y.empty() && scan.declared < 0) {
    ctx.diag.Fail("the file holds no counts after SCANDATA");
    return kStop;
  }
  if (scan.declared >= 0 && static_cast<int64_t>(scan.y.size()) > scan.declared)
    ctx.diag.Warn(CFormat("the file holds %zu counts where start, end and step give %lld", scan.y.size(),
                          static_cast<long long>(scan.declared)));
  AddScan(std::move(scan), m, ctx);
  return kOk;
}

}  // namespace

const FormatCodec& SietronicsCpiCodec() {
  static const FormatCodec codec = {.code = SourceFormat{54},
                                    .name = "Sietronics CPI.",
                                    .description = "Sietronics CPI",
                                    .probe = ProbeCpi,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadCpi,
                                    .layout = "public descriptions (xylib, PyXRD); no real file"};
  return codec;
}

}  // namespace talvor
