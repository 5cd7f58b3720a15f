// GSAS FXYE export, as GSAS and GSAS-II read it: a title line, the bank line
// "BANK 1 n n CONS start step 0 0 FXYE" with start and step in
// centidegrees, then one line per point with the position (centidegrees),
// the intensity and its standard uncertainty. Every line is padded to 80
// characters, the record length of the classic GSAS files; CR LF line ends.
#include <cstring>
#include <string>

#include "core/cformat.h"
#include "core/export_source.h"
#include "formats/common/range_positions.h"
#include "formats/registry.h"
#include "formats/text/xy.h"

namespace talvor {
namespace {

constexpr std::size_t kRecordLength = 80;
// Centidegrees to a ten-millionth: a billionth of a degree.
constexpr int kCentidegreeDecimals = 7;
// A position and two counts (at most 330 characters each), padded.
constexpr std::size_t kLineCapacity = 3 * 330 + kRecordLength + 8;

void WriteRecord(OutputFile& out, std::string line) {
  if (line.size() < kRecordLength) line.append(kRecordLength - line.size(), ' ');
  line += "\r\n";
  out.Write(line);
}

}  // namespace

namespace {

void WriteBank(OutputFile& out, const ExportRange& range, int bank) {
  const RawRangeHeader& r = range.header;
  const int32_t n = range.values ? range.point_count : 0;
  std::string line = CFormat("BANK %d %d %d CONS ", bank, n, n);
  AppendRounded(line, AxisStart(AxisOf(range), r) * 100.0, kCentidegreeDecimals);
  line += ' ';
  AppendRounded(line, r.step_size * 100.0, kCentidegreeDecimals);
  line += " 0 0 FXYE";
  WriteRecord(out, line);
  const double start = AxisStart(AxisOf(range), r);
  for (int32_t i = 0; i < n; ++i) {
    char* chars = out.Room(kLineCapacity);
    if (!chars) break;
    const double x = range.positions ? range.positions[i] : start + static_cast<double>(i) * r.step_size;
    char* end = RoundedChars(chars, x * 100.0, kCentidegreeDecimals);
    *end++ = ' ';
    end = range.precise_values ? ShortestDoubleChars(end, range.precise_values[i]) : ShortestChars(end, range.values[i]);
    *end++ = ' ';
    end = range.esd ? ShortestDoubleChars(end, range.esd[i])
                    : ShortestChars(end, static_cast<float>(CountUncertainty(range.values[i])));
    std::size_t size = static_cast<std::size_t>(end - chars);
    if (size < kRecordLength) {
      std::memset(end, ' ', kRecordLength - size);
      size = kRecordLength;
    }
    chars[size++] = '\r';
    chars[size++] = '\n';
    out.Advance(chars + size);
  }
}

}  // namespace

// A title record, then one BANK per range.
int ExportFxye(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  for (const ExportRange& range : doc.ranges)
    if (!HoldsAxis(range, "GSAS FXYE", ctx)) return kRefused;
  std::string title = OneLine(std::string(FieldText(doc.file_header.sample_name)));
  if (title.empty()) title = "talvor export";
  WriteRecord(out, title.substr(0, kRecordLength));
  int bank = 0;
  for (const ExportRange& range : doc.ranges) WriteBank(out, range, ++bank);
  return out.error();
}

}  // namespace talvor
