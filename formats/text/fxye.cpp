// GSAS FXYE export, as GSAS and GSAS-II read it: a title line, the bank line
// "BANK 1 n n CONS start step 0 0 FXYE" with start and step in
// centidegrees, then one line per point with the position (centidegrees),
// the intensity and its standard uncertainty. Every line is padded to 80
// characters, the record length of the classic GSAS files; CR LF line ends.
#include <cstring>
#include <string>

#include "core/cformat.h"
#include "core/document.h"
#include "core/export_table.h"
#include "formats/text/xy.h"

namespace talvor {
namespace {

constexpr std::size_t kRecordLength = 80;
// Centidegrees to a ten-millionth: a billionth of a degree.
constexpr int kCentidegreeDecimals = 7;
// A position (at most 330 characters) and two counts (64 each), padded.
constexpr std::size_t kLineCapacity = 330 + 2 * 64 + 8;

void WriteRecord(OutputFile& out, std::string line) {
  if (line.size() < kRecordLength) line.append(kRecordLength - line.size(), ' ');
  line += "\r\n";
  out.Write(line);
}

}  // namespace

int ExportFxye(CTalvorDoc& doc, OutputFile& out, ExportContext&) {
  std::string title = OneLine(std::string(FieldText(doc.file_header.sample_name)));
  if (title.empty()) title = "talvor export";
  WriteRecord(out, title.substr(0, kRecordLength));

  const RawRangeHeader& r = doc.range_header;
  const int32_t n = doc.data() ? doc.point_count : 0;
  std::string bank = CFormat("BANK 1 %d %d CONS ", n, n);
  AppendRounded(bank, ProfileStart(r) * 100.0, kCentidegreeDecimals);
  bank += ' ';
  AppendRounded(bank, r.step_size * 100.0, kCentidegreeDecimals);
  bank += " 0 0 FXYE";
  WriteRecord(out, bank);

  const float* values = doc.data();
  for (int32_t i = 0; i < n; ++i) {
    char* line = out.Room(kLineCapacity);
    if (!line) break;
    char* end = RoundedChars(line, ProfilePosition(r, i) * 100.0, kCentidegreeDecimals);
    *end++ = ' ';
    end = ShortestChars(end, values[i]);
    *end++ = ' ';
    end = ShortestChars(end, static_cast<float>(CountUncertainty(values[i])));
    std::size_t size = static_cast<std::size_t>(end - line);
    if (size < kRecordLength) {
      std::memset(end, ' ', kRecordLength - size);
      size = kRecordLength;
    }
    line[size++] = '\r';
    line[size++] = '\n';
    out.Advance(line + size);
  }
  return out.error();
}

}  // namespace talvor
