// UXD text export: keyword lines ("_KEY=value"), a ";" stamp line and the
// counts in lines of ten. CR LF line ends; numbers in the C locale's form.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/calendar.h"
#include "core/cformat.h"
#include "core/export_source.h"
#include "formats/registry.h"
#include "core/scanned_axis.h"
#include "formats/common/range_positions.h"
#include "formats/text/uxd_writer.h"

namespace talvor {
namespace {

constexpr char kStamp[] = "Converted by SCANCVT";
constexpr int kCountsPerLine = 10;
// Listed angles to a billionth of a degree: far below any step.
constexpr int kPairDecimals = 9;

void KeyLine(std::string& out, const char* key, double value) {
  CFormatAppend(out, "_%s=%f\r\n", key, value);
}

}  // namespace

std::string UxdDateText(const RawFileHeader& header) { return DayMonthYearText(header, true); }

std::string UxdHeaderText(const RawFileHeader& h, const RawRangeHeader& r) {
  return UxdFileText(h) + UxdRangeText(r);
}

std::string UxdFileText(const RawFileHeader& h) {
  std::string out;
  std::string comment(FieldText(h.comment));
  std::size_t stamp = comment.find(kStamp);
  if (stamp != std::string::npos) {
    out += ";" + comment.substr(stamp) + "\r\n";
    // The part before the stamp, less the one separating character.
    comment = stamp == 0 ? std::string() : comment.substr(0, stamp - 1);
  } else {
    out += ";Converted by talvor\r\n";
  }
  out += "_SAMPLE='" + std::string(FieldText(h.sample_name)) + "'\r\n";
  out += "_+SAMPLE='" + comment + "'\r\n";
  out += "_USER='" + std::string(FieldText(h.user)) + "'\r\n";
  out += "_SITE='" + std::string(FieldText(h.site)) + "'\r\n";
  out += "_DATEMEASURED='" + UxdDateText(h) + " " + std::string(FieldText(h.measure_time)) + "'\r\n";
  if (h.total_run_time != -1.0f) KeyLine(out, "RUNTIME", h.total_run_time);
  out += "_ANODE='" + std::string(FieldText(h.anode_material)) + "'\r\n";
  KeyLine(out, "WL1", h.alpha1_wavelength);
  KeyLine(out, "WL2", h.alpha2_wavelength);
  if (h.beta_wavelength > 0) KeyLine(out, "WL3", h.beta_wavelength);
  KeyLine(out, "WLRATIO", h.alpha_ratio);
  if (h.beta_wavelength > 0 && h.beta_relative_intensity > 0) KeyLine(out, "BETARATIO", h.beta_relative_intensity);
  return out;
}

std::string UxdRangeText(const RawRangeHeader& r) {
  std::string out;
  const UxdDrive drive = UxdDriveOf(r.scan_type);
  out += std::string("_DRIVE='") + drive.word + "'\r\n";
  KeyLine(out, "STEPTIME", r.step_time);
  KeyLine(out, "STEPSIZE", r.step_size);
  KeyLine(out, "START", r.*drive.start);
  KeyLine(out, "2THETA", r.two_theta_start);
  KeyLine(out, "THETA", r.theta_start);
  KeyLine(out, "CHI", r.chi_start);
  KeyLine(out, "PHI", r.phi_start);
  if (r.x_start != kUnknownValue) KeyLine(out, "X", r.x_start);
  if (r.y_start != kUnknownValue) KeyLine(out, "Y", r.y_start);
  if (r.z_start != kUnknownValue) KeyLine(out, "Z", r.z_start);
  return out;
}

int32_t RoundedCount(float value) {
  // Half away from zero: background-subtracted data holds negative values,
  // and -5.448 is the count -5, as the other count writers give it.
  const double x = static_cast<double>(value);
  double v = x < 0.0 ? x - 0.5 : x + 0.5;
  // Counts beyond the 32-bit range are held at its ends; NaN reads as 0.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

int WriteUxdData(OutputFile& out, int32_t count, const float* values) {
  out.Write("_COUNTS\r\n");
  if (!values) return out.error();
  for (int32_t i = 0; i < count; i += kCountsPerLine) {
    char* line = out.Room(kCountsPerLine * 12 + 4);
    if (!line) break;
    std::size_t n = 0;
    int32_t end = count - i < kCountsPerLine ? count : i + kCountsPerLine;
    for (int32_t j = i; j < end; ++j) n += FormatIntRight(line + n, RoundedCount(values[j]), j == i ? 7 : 8);
    line[n++] = '\r';
    line[n++] = '\n';
    out.Advance(line + n);
  }
  return out.error();
}

// Listed positions go out as angle and count pairs, one pair per line.
int WriteUxdPairs(OutputFile& out, const ExportRange& range) {
  out.Write("_2THETACOUNTS\r\n");
  for (int32_t i = 0; range.values && i < range.point_count; ++i) {
    char* line = out.Room(330 + 24);
    if (!line) break;
    char* end = RoundedChars(line, range.positions[i], kPairDecimals);
    *end++ = ' ';
    end += FormatIntRight(end, RoundedCount(range.values[i]), 1);
    *end++ = '\r';
    *end++ = '\n';
    out.Advance(end);
  }
  return out.error();
}

// The file's lines once, then each range from its _DRIVE line to its counts.
int ExportUxd(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  for (const ExportRange& range : doc.ranges)
    if (!HoldsAxis(range, "UXD", ctx)) return kRefused;
  out.Write(UxdFileText(doc.file_header));
  for (const ExportRange& range : doc.ranges) {
    out.Write(UxdRangeText(range.header));
    if (range.positions) WriteUxdPairs(out, range);
    else WriteUxdData(out, range.point_count, range.values);
  }
  return out.error();
}

}  // namespace talvor
