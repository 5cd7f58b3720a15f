// XY and XYE exports: one "#" comment line naming the sample and the
// wavelength, then one line per point with the position in degrees, the
// intensity and (XYE) its standard uncertainty, separated by a space. The
// numbers are written in the shortest form that reads back as the stored
// value, whatever the locale. CR LF line ends, like every text export here.
#include "formats/text/xy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/cformat.h"
#include "core/export_source.h"
#include "formats/registry.h"
#include "core/scanned_axis.h"
#include "formats/common/range_positions.h"

namespace talvor {
namespace {

// Positions are written to a billionth of a degree: far below any step.
constexpr int kAngleDecimals = 9;
// A position and two counts, at most 330 characters each.
constexpr std::size_t kLineCapacity = 3 * 330 + 8;

std::string WavelengthText(const RawFileHeader& h, const RawRangeHeader& r) {
  const double lambda = r.selected_wavelength > 0 ? r.selected_wavelength : h.alpha1_wavelength;
  if (!(lambda > 0)) return "wavelength unknown";
  std::string text = "wavelength ";
  AppendRounded(text, lambda, 6);
  std::string unit(FieldText(h.wave_unit));
  return text + " " + (unit.empty() ? "A" : OneLine(unit));
}

// The header line says where the uncertainties come from when the file
// held none of its own.
std::string HeaderLine(const ExportSource& doc, bool counted_uncertainty) {
  std::string sample = OneLine(std::string(FieldText(doc.file_header.sample_name)));
  std::string text = "# " + (sample.empty() ? std::string("sample unnamed") : "sample " + sample) + ", " +
                     WavelengthText(doc.file_header, doc.range_header());
  if (counted_uncertainty) text += ", uncertainties sqrt(counts)";
  return text + "\r\n";
}

// A point's intensity as precise as the source holds it: the shortest text
// of the float32, or of the double a text source gave.
char* IntensityChars(char* out, const ExportRange& range, int32_t i) {
  if (range.precise_values) return ShortestDoubleChars(out, range.precise_values[i]);
  return ShortestChars(out, range.values[i]);
}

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

char* UncertaintyChars(char* out, const ExportRange& range, int32_t i, CountUncertainties& counted) {
  if (range.esd) return ShortestDoubleChars(out, range.esd[i]);
  return counted.Chars(out, range.values[i]);
}

int ExportColumns(const ExportSource& doc, OutputFile& out, ExportContext& ctx, bool with_uncertainty) {
  const ExportRange& range = doc.ranges.front();
  out.Write(HeaderLine(doc, with_uncertainty && !range.esd && range.values && range.point_count > 0));
  const double start = AxisStart(AxisOf(range), range.header);
  RoundedSequence positions(kAngleDecimals);
  CountUncertainties counted;
  for (int32_t i = 0; range.values && i < range.point_count; ++i) {
    char* line = out.Room(kLineCapacity);
    if (!line) break;
    char* end = range.positions ? RoundedChars(line, range.positions[i], kAngleDecimals)
                                : positions.Next(line, start + static_cast<double>(i) * range.header.step_size);
    *end++ = ' ';
    end = IntensityChars(end, range, i);
    if (with_uncertainty) {
      *end++ = ' ';
      end = UncertaintyChars(end, range, i, counted);
    }
    *end++ = '\r';
    *end++ = '\n';
    out.Advance(end);
  }
  (void)ctx;
  return out.error();
}

}  // namespace

double ProfileStart(const RawRangeHeader& r) { return ScannedStart(r); }

const char* ProfileAxisName(const RawRangeHeader& r) { return ScannedAxisOf(r).key; }

double ProfilePosition(const RawRangeHeader& r, int32_t i) {
  return ProfileStart(r) + static_cast<double>(i) * r.step_size;
}

double CountUncertainty(float value) {
  const double v = static_cast<double>(value);
  return v > 1.0 ? std::sqrt(v) : 1.0;
}

void AppendFloat(std::string& out, float value) {
  char buf[64];
  out.append(buf, ShortestChars(buf, value));
}

void AppendRounded(std::string& out, double value, int decimals) {
  char buf[400];
  out.append(buf, RoundedChars(buf, value, decimals));
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

int ExportXy(const ExportSource& doc, OutputFile& out, ExportContext& ctx) { return ExportColumns(doc, out, ctx, false); }

int ExportXye(const ExportSource& doc, OutputFile& out, ExportContext& ctx) { return ExportColumns(doc, out, ctx, true); }

}  // namespace talvor
