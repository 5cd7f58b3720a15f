// DBW and DBWS: step-scan intensity files for Rietveld programs. Only the
// angle frame (start, step, end) and the intensities are written.
//
// DBW:  sample line, date line, angle line ("%10.4f" x 4), then the
//       intensities in 7-character pieces, ten to a line.
// DBWS: one line with start, step, end, title and start, then the
//       intensities in 8-character slots, eight to a line, each line
//       followed at column 65 by the angle of its last point.
#include "formats/text/dbw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/calendar.h"
#include "core/cformat.h"
#include "core/export_source.h"
#include "formats/common/range_positions.h"
#include "formats/registry.h"
#include "formats/common/export_helpers.h"

namespace talvor {
namespace {

constexpr int kDbwPerLine = 10;
constexpr std::size_t kDbwPiece = 7;
constexpr int kDbwsPerLine = 8;
constexpr std::size_t kDbwsSlot = 8;
constexpr std::size_t kDbwsAngleColumn = 64;
constexpr std::string_view kBlankSlot = "        ";

struct AngleFrame {
  double start;
  double step;
  double end;
  int decimals;
};

AngleFrame FrameOf(const RawRangeHeader& r) {
  AngleFrame f;
  f.start = ScanStart(r);
  f.step = r.step_size;
  f.end = f.start + (static_cast<double>(r.step_count) - 1) * f.step;
  f.decimals = CountDecimals(f.step);
  return f;
}

std::string PaddedTitle(const RawFileHeader& h) {
  std::string title(FieldText(h.sample_name).substr(0, 40));
  title.resize(40, ' ');
  return title;
}

}  // namespace

std::string DbwDateText(const RawFileHeader& h) { return DayMonthYearText(h, false); }

int WriteDbwHeader(OutputFile& out, const RawFileHeader& h, const RawRangeHeader& r, ExportContext& ctx) {
  const AngleFrame f = FrameOf(r);
  std::string text(FieldText(h.sample_name));
  text += "\r\n";
  text += DbwDateText(h) + " " + std::string(FieldText(h.measure_time)) + "\r\n";
  if (f.decimals <= 4) {
    CFormatAppend(text, "%10.4f%10.4f%10.4f%10.4f\r\n", f.start, f.end, f.step, r.step_time);
  } else {
    CFormatAppend(text, "%10.*f%10.*f%10.*f%10.4f\r\n", f.decimals, f.start, f.decimals, f.end,
                  f.decimals, f.step, r.step_time);
    ctx.console += "WARNING-Angle stepwidth exceeds 4 digits to right of decimal point\n";
  }
  return out.Write(text);
}

namespace {

// "%8.1f" cut to 7 characters: the tenths digit never reaches the file.
// The field takes at least 8, so the piece is always 7 long. A whole count
// below 10^6 is its number in six columns and the point, made in a
// register and placed with one 8-byte store (its last byte is scratch).
void PlaceDbwPiece(char* dst, float value) {
  if (value >= 0.0f && value < 1e6f && !std::signbit(value)) {
    const uint32_t whole = static_cast<uint32_t>(value);
    if (static_cast<float>(whole) == value) {
      int digits = 0;
      uint64_t text = WholeNumberText(whole, digits);
      text = (text | uint64_t{'.'} << (8 * digits)) << (8 * (6 - digits)) | (0x202020202020ull >> (8 * digits));
      std::memcpy(dst, &text, 8);
      return;
    }
  }
  char piece[360];
  FormatFixed(piece, value, 8, 1);
  std::memcpy(dst, piece, kDbwPiece);
}

constexpr std::size_t kDbwLine = kDbwPerLine * kDbwPiece + 2;

}  // namespace

int WriteDbwData(OutputFile& out, int32_t count, const float* values) {
  if (count <= 0 || !values) return out.error();
  // Many lines to each block of the output's room, with one byte to spare
  // for the last piece's store.
  for (int64_t first = 0; first < count;) {
    char* const block = out.Room(OutputFile::kMaxRoom);
    if (!block) break;
    char* const last = block + OutputFile::kMaxRoom - (kDbwLine + 1);
    char* line = block;
    for (; first < count && line <= last; first += kDbwPerLine) {
      const int64_t end = first + kDbwPerLine < count ? first + kDbwPerLine : count;
      for (int64_t k = first; k < end; ++k, line += kDbwPiece) PlaceDbwPiece(line, values[k]);
      line[0] = '\r';
      line[1] = '\n';
      line += 2;
    }
    out.Advance(line);
  }
  return out.error();
}

// The start and step the header wrote, kept for the data lines' angles.
namespace {
struct DbwsWriterState {
  double start = 0.0;
  double step = 0.0;
};
}  // namespace

int WriteDbwsHeader(OutputFile& out, const RawFileHeader& h, const RawRangeHeader& r, ExportContext& ctx) {
  const AngleFrame f = FrameOf(r);
  DbwsWriterState& state = ctx.State<DbwsWriterState>();
  state.start = f.start;
  state.step = f.step;
  std::string text = CFormat("%7.3f%8.3f%8.3f %.40s%8.3f\r\n", f.start, f.step, f.end,
                             PaddedTitle(h).c_str(), f.start);
  if (f.decimals > 3) ctx.console += "WARNING-Angle stepwidth exceeds 3 digits to right of decimal point\n";
  return out.Write(text);
}

namespace {

// One data line of eight "%7.0f" counts from values[first] on (blank slots
// past the last) and the angle of its last point, built at chars.
std::size_t DbwsLine(char* chars, int32_t count, const float* values, const DbwsWriterState& frame, int decimals,
                     int64_t first) {
  char slot[360];
  SlotBuffer line(chars);
  for (int i = 0; i < kDbwsPerLine; ++i) {
    const int64_t k = first + i;
    const std::size_t column = static_cast<std::size_t>(i) * kDbwsSlot;
    if (k >= count) {
      line.Place(column, kBlankSlot.data(), kBlankSlot.size());
    } else if (!line.PlaceCount8(column, values[k], 7)) {  // "%7.0f" and its blank in one store
      line.PlaceFixed(column, values[k], 7, 0);
      line.Place(line.size(), " ", 1);
    }
  }
  const int64_t last = first + kDbwsPerLine - 1 < count ? first + kDbwsPerLine - 1 : count - 1;
  const double angle = frame.start + static_cast<double>(last) * frame.step;
  // "%8.3f", or all the step's decimals with no field width.
  std::size_t n = decimals <= 3 ? FormatFixed(slot, angle, 8, 3) : FormatFixed(slot, angle, 0, decimals);
  slot[n++] = '\r';
  slot[n++] = '\n';
  line.Place(kDbwsAngleColumn, slot, n);
  return line.size();
}

}  // namespace

int WriteDbwsData(OutputFile& out, int32_t count, const float* values, const DbwsWriterState& frame) {
  if (count <= 0 || !values) return out.error();
  const int decimals = CountDecimals(frame.step);
  // Many lines to each block of the output's room, each with the room a
  // line may take.
  for (int64_t first = 0; first < count;) {
    char* const block = out.Room(OutputFile::kMaxRoom);
    if (!block) break;
    char* const last = block + OutputFile::kMaxRoom - SlotBuffer::kCapacity;
    char* line = block;
    for (; first < count && line <= last; first += kDbwsPerLine)
      line += DbwsLine(line, count, values, frame, decimals, first);
    out.Advance(line);
  }
  return out.error();
}

int ExportDbw(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  if (!FitsStartAndStep(doc.ranges.front(), "DBW", ctx)) return kRefused;
  if (!UsableStep(doc.range_header().step_size)) {
    ctx.refusal = UnusableStepText("DBW", doc.range_header().step_size);
    return kRefused;
  }
  WriteDbwHeader(out, doc.file_header, doc.range_header(), ctx);
  WriteDbwData(out, doc.point_count(), doc.data());
  return out.error();
}

int ExportDbws(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  if (!FitsStartAndStep(doc.ranges.front(), "DBWS", ctx)) return kRefused;
  if (!UsableStep(doc.range_header().step_size)) {
    ctx.refusal = UnusableStepText("DBWS", doc.range_header().step_size);
    return kRefused;
  }
  WriteDbwsHeader(out, doc.file_header, doc.range_header(), ctx);
  WriteDbwsData(out, doc.point_count(), doc.data(), ctx.State<DbwsWriterState>());
  return out.error();
}

}  // namespace talvor
