// Powder CIF (pdCIF) export: one data block per range, named after the
// sample. A block gives the specimen, the date, the target and wavelengths,
// the counting time, then the pattern: a start + step 2-theta scan as the
// range items _pd_meas_2theta_range_min/max/inc and a loop of intensities,
// listed positions (or a d-spacing, Q or time-of-flight pattern) as a loop
// of positions and intensities. The range items are used only where start,
// end and step each have at most six significant digits: some readers keep
// no more of a single item, and a loop column loses nothing. Whole non-negative counts without
// uncertainties are _pd_meas_counts_total; other intensities are
// _pd_meas_intensity_total, each with its standard uncertainty in brackets
// where the source gives one. CIF 1.1 text is printable ASCII.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/cformat.h"
#include "core/export_source.h"
#include "formats/registry.h"
#include "formats/text/export_points.h"

namespace talvor {
namespace {

constexpr char kFormat[] = "powder CIF";
// A position, an intensity and its uncertainty, with room to spare.
constexpr std::size_t kRowRoom = 3 * 404;
// Significant digits kept of an uncertainty.
constexpr int kSuDigits = 6;
// Largest number written in an uncertainty's brackets (readers take it as
// an unsigned 32-bit integer).
constexpr double kLargestSuDigits = 999999999.0;

// The loop item of the positions, for the axes pdCIF names.
const char* PositionItem(AxisKind axis) {
  switch (axis) {
    case AxisKind::kTwoTheta: return "_pd_meas_2theta_scan";
    case AxisKind::kDSpacing: return "_pd_proc_d_spacing";
    case AxisKind::kQ: return "_pd_proc_recip_len_Q";
    case AxisKind::kTimeOfFlight: return "_pd_meas_time_of_flight";
    default: return nullptr;
  }
}

// Words that open CIF constructs: a bare value must not begin with one.
bool ReservedWord(const std::string& text) {
  std::string head = text.substr(0, 7);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"data_", "loop_", "save_", "global_", "stop_"})
    if (head.rfind(word, 0) == 0) return true;
  return false;
}

// A text value: bare, quoted, or a text field, whichever CIF allows; bytes
// outside printable ASCII become '?' (counted in `replaced`).
std::string CifText(std::string text, int& replaced) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127) continue;
    c = '?';
    ++replaced;
  }
  const bool plain = text.find_first_of(" \t'\"") == std::string::npos &&
                     std::string_view("_#$;[]'\"").find(text.front()) == std::string_view::npos &&
                     !ReservedWord(text) && text != "?" && text != ".";
  if (plain) return text;
  if (text.find("' ") == std::string::npos && text.back() != '\'') return "'" + text + "'";
  if (text.find("\" ") == std::string::npos && text.back() != '"') return "\"" + text + "\"";
  return "\r\n;" + text + "\r\n;";
}

std::string Item(const char* tag, const std::string& value) {
  std::string line = tag;
  line.resize(std::max<std::size_t>(line.size() + 1, 36), ' ');
  return line + value + "\r\n";
}

void TextItem(std::string& out, const char* tag, const std::string& text, int& replaced) {
  if (!text.empty()) out += Item(tag, CifText(text, replaced));
}

std::string FloatText(float value) {
  char buf[64];
  return std::string(buf, ShortestChars(buf, value));
}

bool Positive(double v) { return std::isfinite(v) && v > 0 && v != kUnknownValue; }

// One wavelength, or K-alpha1 and K-alpha2 with their weights.
std::string Wavelengths(const RawFileHeader& h, const RawRangeHeader& r) {
  const double scale = FieldText(h.wave_unit) == "nm" ? 10.0 : 1.0;
  if (Positive(h.alpha1_wavelength) && Positive(h.alpha2_wavelength) && Positive(h.alpha_ratio))
    return "loop_\r\n_diffrn_radiation_wavelength_id\r\n_diffrn_radiation_wavelength\r\n"
           "_diffrn_radiation_wavelength_wt\r\n1 " +
           CoordinateText(h.alpha1_wavelength * scale) + " 1\r\n2 " + CoordinateText(h.alpha2_wavelength * scale) +
           " " + CoordinateText(h.alpha_ratio) + "\r\n";
  const double lambda = Positive(r.selected_wavelength) ? r.selected_wavelength : h.alpha1_wavelength;
  return Positive(lambda) ? Item("_diffrn_radiation_wavelength", CoordinateText(lambda * scale)) : std::string();
}

// A data block name: the sample's printable characters, blanks as '_'.
std::string BlockName(const RawFileHeader& h, int number) {
  std::string name = FieldLine(h.sample_name);
  for (char& c : name)
    if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) >= 127) c = '_';
  if (name.empty()) name = "pattern";
  return number > 1 ? name + "_" + std::to_string(number) : name;
}

std::string BlockHead(const ExportSource& doc, const ExportRange& range, int number, int& replaced) {
  const RawFileHeader& h = doc.file_header;
  std::string text = "\r\ndata_" + BlockName(h, number) + "\r\n";
  text += Item("_audit_creation_method", "'converted by talvor'");
  TextItem(text, "_pd_spec_description", FieldLine(h.sample_name), replaced);
  TextItem(text, "_diffrn_special_details", FieldLine(h.comment), replaced);
  TextItem(text, "_pd_meas_info_author_name", KnownLine(h.user), replaced);
  const std::string stamp = IsoDateTime(h);
  if (!stamp.empty()) text += Item("_pd_meas_datetime_initiated", stamp);
  TextItem(text, "_diffrn_source_target", FieldLine(h.anode_material), replaced);
  text += Wavelengths(h, range.header);
  const float time = range.header.step_time;
  if (std::isfinite(time) && time > 0) text += Item("_pd_meas_step_count_time", FloatText(time));
  return text + Item("_pd_meas_number_of_points", std::to_string(PointCount(range)));
}

// Whole non-negative counts are counts; anything else an intensity.
bool WholeCounts(const ExportRange& range) {
  for (int32_t i = 0; i < PointCount(range); ++i) {
    const double v = PointIntensity(range, i);
    if (v < 0 || v != std::floor(v)) return false;
  }
  return true;
}

// Uncertainties are written only when every point has a usable one.
bool UsableUncertainties(const ExportRange& range, const char* format, ExportContext& ctx) {
  if (!range.esd) return false;
  for (int32_t i = 0; i < PointCount(range); ++i) {
    if (std::isfinite(range.esd[i]) && range.esd[i] >= 0) continue;
    Note(ctx, format, CFormat("point %d has no usable uncertainty, so none of the range's are written", i + 1));
    return false;
  }
  return true;
}

}  // namespace

namespace {

int DecimalsOf(const char* begin, const char* end) {
  const char* dot = static_cast<const char*>(std::memchr(begin, '.', static_cast<std::size_t>(end - begin)));
  return dot ? static_cast<int>(end - dot - 1) : 0;
}

// Decimals that show su to kSuDigits significant digits.
int SuDecimals(double su) {
  if (!(su > 0)) return 0;
  int d = kSuDigits - 1 - static_cast<int>(std::floor(std::log10(su)));
  d = std::clamp(d, 0, 17);
  char buf[400];
  char* end = FixedChars(buf, su, d);
  while (d > 0 && end[-1] == '0') --end, --d;
  return d;
}

// "value(su)": the value as written, padded with zeros to the decimals
// the uncertainty needs, and su in units of its last digit. A value with
// more decimals than su can be counted in (far below any uncertainty) is
// rounded to the decimals of su.
char* ValueWithSu(char* dst, const ExportRange& range, int32_t i) {
  char* end = IntensityChars(dst, range, i);
  int value_decimals = DecimalsOf(dst, end);
  const double su = range.esd[i];
  if (!(su * std::pow(10.0, value_decimals) <= kLargestSuDigits * 1e8)) {
    value_decimals = SuDecimals(su);
    end = FixedChars(dst, PointIntensity(range, i), value_decimals);
  }
  int d = std::max(value_decimals, SuDecimals(su));
  while (d > value_decimals && su * std::pow(10.0, d) > kLargestSuDigits) --d;
  if (d > value_decimals) {
    if (value_decimals == 0) *end++ = '.';
    for (int k = value_decimals; k < d; ++k) *end++ = '0';
  }
  *end++ = '(';
  char* digits = FixedChars(end, std::round(su * std::pow(10.0, d)), 0);
  *digits++ = ')';
  return digits;
}

void WriteLoop(OutputFile& out, const ExportRange& range, const char* position_item, const char* intensity_item,
               bool with_su) {
  out.Write("loop_\r\n");
  if (position_item) out.Write(std::string(position_item) + "\r\n");
  out.Write(std::string(intensity_item) + "\r\n");
  for (int32_t i = 0; i < PointCount(range); ++i) {
    char* chars = out.Room(kRowRoom);
    if (!chars) return;
    char* end = chars;
    if (position_item) {
      end = CoordinateChars(end, PointPosition(range, i));
      *end++ = ' ';
    }
    end = with_su ? ValueWithSu(end, range, i) : IntensityChars(end, range, i);
    *end++ = '\r';
    *end++ = '\n';
    out.Advance(end);
  }
}

// A start + step 2-theta scan is described by the range items.
bool WriteRangeItems(OutputFile& out, const ExportRange& range, ExportContext& ctx) {
  EvenFrame frame;
  if (!FrameEvenly(range, kFormat, frame, ctx)) return false;
  out.Write(Item("_pd_meas_2theta_range_min", CoordinateText(frame.start)) +
            Item("_pd_meas_2theta_range_max", CoordinateText(frame.end)) +
            Item("_pd_meas_2theta_range_inc", CoordinateText(frame.step)));
  return true;
}

// True when the value reads back from six significant digits.
bool SixDigitsHoldIt(double value) {
  if (value == 0.0) return true;
  double six = 0, written = 0;
  return ParseDouble(CFormat("%.6g", value).c_str(), six) && ParseDouble(CoordinateText(value).c_str(), written) &&
         six == written;
}

// A step scan the range items describe exactly, as every reader reads them.
bool RangeItemsHoldIt(const ExportRange& range) {
  EvenFrame frame;
  ExportContext scratch;
  return !range.positions && RangeAxis(range) == AxisKind::kTwoTheta && FrameEvenly(range, kFormat, frame, scratch) &&
         SixDigitsHoldIt(frame.start) && SixDigitsHoldIt(frame.step) && SixDigitsHoldIt(frame.end);
}

bool Writable(const ExportRange& range, ExportContext& ctx) {
  if (!FiniteValues(range, kFormat, ctx)) return false;
  const AxisKind axis = RangeAxis(range);
  EvenFrame frame;
  if (axis == AxisKind::kTwoTheta && !range.positions) return FrameEvenly(range, kFormat, frame, ctx);
  if (PositionItem(axis)) return true;
  ctx.refusal = CFormat("cannot write powder CIF: the range runs along %s, which the format does not name; %s",
                        AxisWords(axis), axis >= AxisKind::kAux1 ? "a column format (XY, XYE) holds it"
                                                                 : "XRDML holds it");
  return false;
}

bool WriteBlock(OutputFile& out, const ExportSource& doc, const ExportRange& range, int number, int& replaced,
                ExportContext& ctx) {
  out.Write(BlockHead(doc, range, number, replaced));
  const AxisKind axis = RangeAxis(range);
  const bool listed = !RangeItemsHoldIt(range);
  if (!listed && !WriteRangeItems(out, range, ctx)) return false;
  const bool with_su = UsableUncertainties(range, kFormat, ctx);
  const char* intensity = !with_su && WholeCounts(range) ? "_pd_meas_counts_total" : "_pd_meas_intensity_total";
  WriteLoop(out, range, listed ? PositionItem(axis) : nullptr, intensity, with_su);
  return true;
}

}  // namespace

// The CIF version line, then a data block per range.
int ExportPowderCif(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  for (const ExportRange& range : doc.ranges)
    if (!Writable(range, ctx)) return kRefused;
  out.Write("#\\#CIF_1.1\r\n# powder patterns written by talvor, one data block per range\r\n");
  int replaced = 0, number = 0;
  for (const ExportRange& range : doc.ranges)
    if (!WriteBlock(out, doc, range, ++number, replaced, ctx)) return kRefused;
  NoteSourceHeader(doc, kFormat, ctx);
  if (replaced > 0)
    Note(ctx, kFormat, CFormat("%d characters of header text outside printable ASCII were written as '?'", replaced));
  return out.error();
}

}  // namespace talvor
