// GSAS powder data file with constant step: a title line, a BANK line with
// the point and record counts and the start and step in hundredths of the
// drive unit, then the intensities in 80-character records of ten
// 8-character fields (STD). A range that holds its file's uncertainties
// is written as an ESD bank instead: five pairs of 8-character fields, the
// intensity and its standard uncertainty, to a record, and "0 0 ESD" after
// the start and step on the BANK line. GSAS reads the records by column.
#include "formats/text/gsas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/cformat.h"
#include "core/export_source.h"
#include "formats/common/range_positions.h"
#include "formats/registry.h"
#include "formats/common/export_helpers.h"

namespace talvor {
namespace {

constexpr int kValuesPerRecord = 10;
constexpr int kSlotWidth = 8;
constexpr std::string_view kBlankSlot = "        ";

// Truncation toward zero, held inside the 32-bit range.
int64_t TruncatedCount(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int64_t>(v);
}

std::string PaddedTitle(const RawFileHeader& h) {
  std::string title(FieldText(h.sample_name).substr(0, 40));
  title.resize(40, ' ');
  return title;
}

}  // namespace

namespace {

double EndAngle(const RawRangeHeader& r) {
  return ScanStart(r) + (static_cast<double>(r.step_count) - 1) * r.step_size;
}

std::string TitleLine(const RawFileHeader& h, const RawRangeHeader& r) {
  const double start = ScanStart(r);
  return CFormat("%7.3f%8.3f%8.*f %.40s%8.3f         \r\n", start, EndAngle(r), CountDecimals(r.step_size),
                 r.step_size, PaddedTitle(h).c_str(), start);
}

// per_record: 10 for STD, 5 for ESD (which then names its type).
std::string BankLine(const RawRangeHeader& r, int bank, int per_record = kValuesPerRecord) {
  const double start = ScanStart(r);
  const double step = r.step_size;
  const int64_t points = TruncatedCount((EndAngle(r) - start) / step + 0.01) + 1;
  const int64_t records = (points + per_record - 1) / per_record;
  const int d2 = CountDecimals(step * 100);
  return CFormat("BANK %d  %lld  %lld CONST %.*f %.*f%s\r\n", bank, static_cast<long long>(points),
                 static_cast<long long>(records), d2, start * 100, d2, step * 100,
                 per_record == kValuesPerRecord ? "" : " 0 0 ESD");
}

}  // namespace

std::string GsasHeaderText(const RawFileHeader& h, const RawRangeHeader& r) {
  return TitleLine(h, r) + BankLine(r, 1);
}

int WriteGsasData(OutputFile& out, int32_t count, const float* values) {
  if (count <= 0 || !values) return out.error();
  for (int64_t first = 0; first < count; first += kValuesPerRecord) {
    char* chars = out.Room(SlotBuffer::kCapacity);
    if (!chars) break;
    SlotBuffer line(chars);
    for (int i = 0; i < kValuesPerRecord; ++i) {
      const int64_t k = first + i;
      const std::size_t column = static_cast<std::size_t>(i) * kSlotWidth;
      if (k < count && line.PlaceCount8(column, values[k], kSlotWidth)) continue;
      if (k < count) line.PlaceFixed(column, values[k], kSlotWidth, 0);
      else line.Place(column, kBlankSlot.data(), kBlankSlot.size());
    }
    line.Place(line.size(), "\r\n", 2);
    out.Advance(chars + line.size());
  }
  return out.error();
}

namespace {

constexpr int kPairsPerRecord = 5;
constexpr std::size_t kEsdText = 7;  // a blank before it keeps fields apart

struct EsdBankWriter {
  OutputFile& out;
  ExportContext& ctx;
  int bank;
  int64_t rounded = 0;  // values and uncertainties cut to fit their field

  // The field text of value (its shortest form `shortest`, n characters):
  // as it is where a blank fits before it, else rounded to the decimals
  // that leave one, else a whole number in all 8 columns. False when not
  // even that fits.
  bool FieldText(double value, char* text, std::size_t& n) {
    if (n <= kEsdText) return true;
    ++rounded;
    const std::size_t whole = static_cast<std::size_t>(FixedChars(text, value, 0) - text);
    if (whole > static_cast<std::size_t>(kSlotWidth)) return false;
    if (whole + 2 > kEsdText) {  // no room for a point and a decimal
      n = whole;
      return true;
    }
    char* end = FixedChars(text, value, static_cast<int>(kEsdText - whole - 1));
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    n = static_cast<std::size_t>(end - text);
    if (n == 2 && text[0] == '-' && text[1] == '0') text[0] = '0', n = 1;
    return true;
  }

  bool Place(SlotBuffer& line, std::size_t column, double value, char* text, char* text_end, int32_t point,
             const char* what) {
    std::size_t n = static_cast<std::size_t>(text_end - text);
    if (!std::isfinite(value) || !FieldText(value, text, n)) {
      ctx.refusal = CFormat("cannot write GSAS: the %s of point %d of bank %d (%.9g) does not fit the 8 characters "
                            "of a GSAS ESD field; GSAS FXYE holds it",
                            what, point + 1, bank, value);
      return false;
    }
    line.Place(column + kSlotWidth - std::min<std::size_t>(n, kSlotWidth), text, n);
    return true;
  }

  bool Point(SlotBuffer& line, std::size_t column, const ExportRange& range, int32_t i) {
    char text[400];
    const double value = range.precise_values ? range.precise_values[i] : static_cast<double>(range.values[i]);
    char* end = range.precise_values ? ShortestDoubleChars(text, value) : ShortestChars(text, range.values[i]);
    if (!Place(line, column, value, text, end, i, "intensity")) return false;
    end = ShortestDoubleChars(text, range.esd[i]);
    return Place(line, column + kSlotWidth, range.esd[i], text, end, i, "uncertainty");
  }

  bool Records(const ExportRange& range) {
    const int32_t count = range.values ? range.point_count : 0;
    for (int32_t first = 0; first < count; first += kPairsPerRecord) {
      char* chars = out.Room(SlotBuffer::kCapacity);
      if (!chars) break;
      SlotBuffer line(chars);
      for (int k = 0; k < kPairsPerRecord; ++k) {
        const std::size_t column = static_cast<std::size_t>(k) * 2 * kSlotWidth;
        if (first + k >= count) {
          line.Place(column, kBlankSlot.data(), kBlankSlot.size());
          line.Place(column + kSlotWidth, kBlankSlot.data(), kBlankSlot.size());
        } else if (!Point(line, column, range, first + k)) {
          return false;
        }
      }
      line.Place(line.size(), "\r\n", 2);
      out.Advance(chars + line.size());
    }
    return true;
  }
};

// A bank of intensities with the uncertainties the source gave; false
// with the refusal set when a value does not fit its field.
bool WriteEsdBank(OutputFile& out, const ExportRange& range, int bank, ExportContext& ctx) {
  out.Write(BankLine(range.header, bank, kPairsPerRecord));
  EsdBankWriter writer{out, ctx, bank};
  if (!writer.Records(range)) return false;
  if (writer.rounded > 0)
    ctx.console += CFormat("GSAS: bank %d: %s intensities and uncertainties rounded to fit the 8 characters of an "
                           "ESD field\n",
                           bank, GroupDigits(writer.rounded).c_str());
  return true;
}

}  // namespace

// One title line, then a BANK per range, each with its own start and step:
// ESD where the range holds uncertainties, else STD.
int ExportGsas(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  if (!FitsStartAndStep(doc, "GSAS", ctx)) return kRefused;
  for (const ExportRange& range : doc.ranges) {
    if (!UsableStep(range.header.step_size)) {
      ctx.refusal = UnusableStepText("GSAS", range.header.step_size);
      return kRefused;
    }
    // A BANK line needs a start as much as a step.
    if (!std::isfinite(ScanStart(range.header))) {
      ctx.refusal = UnusableStartText("GSAS");
      return kRefused;
    }
  }
  out.Write(TitleLine(doc.file_header, doc.range_header()));
  int bank = 0;
  for (const ExportRange& range : doc.ranges) {
    if (range.esd) {
      if (!WriteEsdBank(out, range, ++bank, ctx)) return kRefused;
      continue;
    }
    out.Write(BankLine(range.header, ++bank));
    WriteGsasData(out, range.point_count, range.values);
  }
  return out.error();
}

}  // namespace talvor
