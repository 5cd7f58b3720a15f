// GSAS FXYE export, as GSAS and GSAS-II read it: a title line, the bank line
// "BANK 1 n n CONS start step 0 0 FXYE" with start and step in
// centidegrees, then one line per point with the position (centidegrees),
// the intensity and its standard uncertainty. Every line is padded to 80
// characters, the record length of the classic GSAS files; CR LF line ends.
#include <cstring>
#include <string>

#include "core/cformat.h"
#include "core/output_file.h"
#include "core/rounded_sequence.h"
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
// Lines are made in blocks of the output's room this large.
constexpr std::size_t kBlockSize = OutputFile::kMaxRoom;

void WriteRecord(OutputFile& out, std::string line) {
  if (line.size() < kRecordLength) line.append(kRecordLength - line.size(), ' ');
  line += "\r\n";
  out.Write(line);
}

}  // namespace

namespace {

// The point lines of one bank, a block of the output's room at a time.
// What they are made from is copied out of the range: a character the loop
// stores could otherwise alias it, and it would be read again every line.
class BankLines {
 public:
  explicit BankLines(const ExportRange& range)
      : values_(range.values), precise_(range.precise_values), listed_(range.positions), esd_(range.esd),
        start_(AxisStart(AxisOf(range), range.header)), step_(range.header.step_size) {}

  // The lines of points i.. (up to n) that fit in room at line; returns
  // their end, and in i the next point.
  char* Write(char* line, std::size_t room, int32_t& i, int32_t n) {
    char* const last = line + room - kLineCapacity;
    int32_t k = i;
    for (; k < n && line <= last; ++k) {
      const double x = listed_ ? listed_[k] : start_ + static_cast<double>(k) * step_;
      char* end = positions_.Next(line, x * 100.0);
      *end++ = ' ';
      end = precise_ ? ShortestDoubleChars(end, precise_[k]) : ShortestChars(end, values_[k]);
      *end++ = ' ';
      end = esd_ ? ShortestDoubleChars(end, esd_[k]) : counted_.Chars(end, values_[k]);
      // Blanks to the record's length: a whole record's worth, in fixed-size
      // copies (the numbers' writers may leave scraps past their ends).
      std::memcpy(end, kBlankRecord, kRecordLength);
      if (end < line + kRecordLength) end = line + kRecordLength;
      end[0] = '\r';
      end[1] = '\n';
      line = end + 2;
    }
    i = k;
    return line;
  }

 private:
  static constexpr char kBlankRecord[] =
      "                                                                                ";
  static_assert(sizeof kBlankRecord == kRecordLength + 1);

  const float* values_;
  const double* precise_;
  const double* listed_;
  const double* esd_;
  double start_, step_;
  RoundedSequence positions_{kCentidegreeDecimals};
  CountUncertainties counted_;
};

void WriteBank(OutputFile& out, const ExportRange& range, int bank) {
  const RawRangeHeader& r = range.header;
  const int32_t n = range.values ? range.point_count : 0;
  std::string line = CFormat("BANK %d %d %d CONS ", bank, n, n);
  AppendRounded(line, AxisStart(AxisOf(range), r) * 100.0, kCentidegreeDecimals);
  line += ' ';
  AppendRounded(line, r.step_size * 100.0, kCentidegreeDecimals);
  line += " 0 0 FXYE";
  WriteRecord(out, line);
  if (n <= 0) return;
  BankLines lines(range);
  for (int32_t i = 0; i < n;) {
    char* block = out.Room(kBlockSize);
    if (!block) break;
    out.Advance(lines.Write(block, kBlockSize, i, n));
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
