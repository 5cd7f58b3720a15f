// Comma-separated export. Every header field is a row of label and value;
// coded fields are written in words (the vocabularies' spreadsheet texts);
// fields holding an unknown marker are left out or written as "unknown".
// CR LF line ends; numbers in the C locale's form.
#include "formats/text/csv.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/cformat.h"
#include "core/export_source.h"
#include "core/output_file.h"
#include "core/rounded_sequence.h"
#include "formats/common/range_positions.h"
#include "formats/registry.h"
#include "core/scanned_axis.h"
#include "core/vocabulary.h"

namespace talvor {
namespace {

constexpr char kLineEnd[] = "\r\n";

// Builds the rows of one export.
class CsvRows {
 public:
  void Label(std::string_view label) {
    out_ += CsvCell(label);
    out_ += kLineEnd;
  }
  void Text(std::string_view label, std::string_view value) {
    out_ += CsvCell(label);
    out_ += ',';
    out_ += CsvCell(value);
    out_ += kLineEnd;
  }
  void Number(std::string_view label, double value) { Text(label, CsvNumber(value)); }
  void Integer(std::string_view label, int32_t value) { Text(label, CsvNumber(value)); }
  // Always a row; an empty value cell for a code the table lacks.
  void Coded(std::string_view label, Vocabulary vocabulary, int32_t code) {
    Text(label, LookupText(vocabulary, code, Column::CommaSeparated));
  }
  // A row only for a code the table lists.
  void CodedIfListed(std::string_view label, Vocabulary vocabulary, int32_t code) {
    std::string_view text = LookupText(vocabulary, code, Column::CommaSeparated);
    if (!text.empty()) Text(label, text);
  }
  void NumberOrUnknown(std::string_view label, double value) {
    if (value == kUnknownValue) Text(label, "unknown");
    else Number(label, value);
  }
  void NumberIfKnown(std::string_view label, double value) {
    if (value != kUnknownValue) Number(label, value);
  }
  std::string& text() { return out_; }

 private:
  std::string out_;
};

void FileHeaderRows(CsvRows& rows, const RawFileHeader& h, std::string_view target) {
  rows.Text("Raw File : ", target);
  rows.Text("Sample Name:", FieldText(h.sample_name));
  rows.Text("Comment:", FieldText(h.comment));
  rows.Text("Date :", FieldText(h.measure_date));
  rows.Text("Time :", FieldText(h.measure_time));
  rows.Text("User :", FieldText(h.user));
  rows.Text("Site :", FieldText(h.site));
  rows.Text("File Type", FieldText(h.file_type));
  rows.Coded("Measurement Status:", Vocabulary::MeasurementStatus, h.measurement_status);
  rows.Coded("Goniometer Model :", Vocabulary::GoniometerModel, h.goniometer_model);
  rows.Coded("Stage Type :", Vocabulary::StageType, h.stage_type);
  rows.Coded("Sample changer :", Vocabulary::SampleChanger, h.sample_changer);
  rows.Coded("Goniometer control :", Vocabulary::GoniometerControl, h.goniometer_control);
  const double radius = h.goniometer_radius;
  if (radius == 0.0 || radius == kUnknownValue) rows.Text("Goniometer radius :", "unknown");
  else rows.Text("Goniometer radius :", CsvNumber(radius) + " mm");
  rows.NumberOrUnknown("diverg.slit fix incidence in deg :", h.divergence_slit_fixed);
  rows.NumberOrUnknown("sample.slit fix incidence in deg :", h.sample_slit_fixed);
  rows.Coded("Soller", Vocabulary::PrimarySoller, h.primary_soller);
  rows.Coded("Monochromator", Vocabulary::Monochromator, h.primary_monochromator);
  rows.NumberOrUnknown("anti slit diffracted side in deg :", h.antiscatter_slit_fixed);
  rows.NumberOrUnknown("detector slit diffr. side in deg :", h.detector_slit_fixed);
  rows.Coded("secondary soller slit", Vocabulary::SecondarySoller, h.secondary_soller);
  rows.Coded("fixed_dif_thinfilm", Vocabulary::ThinFilm, h.thin_film_attachment);
  rows.Coded("beta filter", Vocabulary::BetaFilter, h.beta_filter);
  rows.Coded("fixed diffraction analyzer", Vocabulary::Analyzer, h.fixed_analyzer);
  rows.Text("Anode material", FieldText(h.anode_material));
  rows.Number("alpha_average", h.alpha_average);
  rows.Number("alpha1 wavelength in A", h.alpha1_wavelength);
  rows.Number("alpha2 wavelength in A", h.alpha2_wavelength);
  rows.Number("beta wavelength   in A", h.beta_wavelength);
  rows.Number("the ratio alpha_2/alpha_1", h.alpha_ratio);
  rows.Text("wave unit in A", FieldText(h.wave_unit));
  rows.Number("relative intensity of beta", h.beta_relative_intensity);
  rows.Number("total sample run time", h.total_run_time);
}

void DetectorRows(CsvRows& rows, const RawRangeHeader& r) {
  rows.CodedIfListed("detector used for this range", Vocabulary::Detector, r.detector);
  rows.NumberIfKnown("Highvoltage in V", r.high_voltage);
  rows.NumberIfKnown("Amplifier gain in ??", r.amplifier_gain);
  rows.NumberIfKnown("Lower level in V", r.lower_level);
  rows.NumberIfKnown("Upper level in V", r.upper_level);
  rows.CodedIfListed("detector2 used for this range", Vocabulary::Detector, r.detector2);
  rows.NumberIfKnown("Highvoltage in V of det. #2", r.high_voltage2);
  rows.NumberIfKnown("Amplifier gain in of det. #2", r.amplifier_gain2);
  rows.NumberIfKnown("Lower level in V of det. #2", r.lower_level2);
  rows.NumberIfKnown("Upper level in V of det. #2", r.upper_level2);
}

void RangeHeaderRows(CsvRows& rows, const RawRangeHeader& r) {
  rows.Label("*****Range header***********");
  rows.Integer("number of measured data points", r.step_count);
  rows.NumberIfKnown("Theta start in deg", r.theta_start);
  rows.NumberIfKnown("2-Theta start in deg", r.two_theta_start);
  rows.NumberIfKnown("Chi start in deg", r.chi_start);
  rows.NumberIfKnown("Phi start in deg", r.phi_start);
  rows.NumberIfKnown("X start in mm", r.x_start);
  rows.NumberIfKnown("Y start in mm", r.y_start);
  rows.NumberIfKnown("Z start in mm", r.z_start);
  rows.NumberIfKnown("Div.slit start in deg", r.divergence_slit_start);
  rows.Text("Divergence slit code", FieldText(r.divergence_slit_code));
  rows.NumberIfKnown("Anti.slit start in deg", r.antiscatter_slit_start);
  rows.Text("Antislit code", FieldText(r.antiscatter_slit_code));
  DetectorRows(rows, r);
  rows.Text("detector slit code", FieldText(r.detector_slit_code));
  rows.Number("start of aux. axis 1", r.aux1_start);
  rows.Number("start of aux. axis 2", r.aux2_start);
  rows.Number("start of aux. axis 3", r.aux3_start);
  rows.CodedIfListed("scan Mode", Vocabulary::ScanMode, r.scan_mode);
  rows.Number("increment of the scan in drive units", r.step_size);
  rows.Number("increment of 2nd scan axis: 0.0 ", r.step_size2);
  rows.Number("steptime", r.step_time);
  rows.CodedIfListed("Scan Type", Vocabulary::ScanType, r.scan_type);
  const double delay = r.delay_time;
  if (delay == kUnknownValue || delay == -1.0) rows.Text("delay time", "unknown");
  else rows.Number("delay time in sec", delay);
  const double started = r.range_start_time;
  if (started == kUnknownValue || started == -1.0)
    rows.Text("time the range was started relative to sample", "unknown");
  else rows.Number("time the range was started relative to sample", started);
  rows.Number("rotation speed in rps", r.rotation_speed);
  rows.Number("Temperature in K", r.temperature);
  rows.Number("heating/cooling rate of the TC in K/s", r.heating_rate);
  rows.Number("delay in sec. before measurement if TC", r.tc_delay);
  if (r.generator_voltage != kUnknownCode) rows.Integer("Generator voltage kV", r.generator_voltage);
  if (r.generator_current != kUnknownCode) rows.Integer("Generator current mA", r.generator_current);
  rows.Integer("needed for 3d display", r.display_plane);
  rows.Number("actually selected wavelength in A", r.selected_wavelength);
  // The scan type once more, from the table of the drive scans only.
  rows.CodedIfListed("Scan Type", Vocabulary::ShortScanType, r.scan_type);
}

// GeneralChars of a count: a whole one from 0 up to 10^6 is its digits (the
// bits of a float of either sign up to 10^6 compare as integers, and a
// negative one's sign bit makes them large).
char* CountChars(char* dst, float count) {
  constexpr uint32_t kMillionBits = 0x49742400;  // 1e6f
  if (std::bit_cast<uint32_t>(count) < kMillionBits) {
    const uint32_t whole = static_cast<uint32_t>(count);
    if (static_cast<float>(whole) == count) {
      int digits = 0;
      const uint64_t text = WholeNumberText(whole, digits);
      std::memcpy(dst, &text, 8);
      return dst + digits;
    }
  }
  return GeneralChars(dst, static_cast<double>(count));
}

// The rows are made a chunk at a time in three short loops: each number's
// text into a cell of its own, then the cells joined into lines. A single
// loop making whole lines is bound by the time from a number to the next
// line's place, not by the work: here only the joining waits on lengths.
constexpr int kChunkRows = 256;
// Every text of a number fits in a cell, and a cell is copied whole.
constexpr std::size_t kCellSize = 16;
// Two whole cells, a comma and the line end: a line may be followed by
// the scraps of its last cell.
constexpr std::size_t kRowCapacity = 2 * kCellSize + 3;
// Rows are made in blocks of the output's room this large.
constexpr std::size_t kBlockSize = OutputFile::kMaxRoom;
static_assert(kBlockSize >= kChunkRows * kRowCapacity);

// The texts of one chunk's numbers and their lengths.
struct ChunkCells {
  char text[kChunkRows][kCellSize];
  uint8_t length[kChunkRows];
};

// The data rows, a block at a time. What they are made from is copied out
// of the range: a character the loop stores could otherwise alias it, and
// it would be read again for every row.
struct PointRows {
  explicit PointRows(const ExportRange& range)
      : values(range.values), precise(range.precise_values), listed(range.positions),
        count(range.values ? std::min<int64_t>(range.header.step_count, static_cast<int64_t>(range.point_count)) : 0),
        x(AxisStart(AxisOf(range), range.header)), step(range.header.step_size) {}

  // The rows from `next` on that fit in room at row; returns their end.
  char* Write(char* row, std::size_t room);

  const float* values;
  const double* precise;
  const double* listed;
  int64_t count;
  int64_t next = 0;
  double x, step;
  GeneralSequence sequence;  // the decade of the last running sum written

 private:
  void PositionCells(ChunkCells& cells, int rows);
  void CountCells(ChunkCells& cells, int rows) const;
};

// Positions as listed, else one running sum from the start. The loop works
// on copies: a store into a cell could otherwise change them.
void PointRows::PositionCells(ChunkCells& cells, int rows) {
  const double* const positions = listed;
  const int64_t first = next;
  if (positions) {
    for (int k = 0; k < rows; ++k)
      cells.length[k] = static_cast<uint8_t>(GeneralChars(cells.text[k], positions[first + k]) - cells.text[k]);
    return;
  }
  const double increment = step;
  double position = x;
  GeneralSequence sums = sequence;
  for (int k = 0; k < rows; ++k) {
    cells.length[k] = static_cast<uint8_t>(sums.Next(cells.text[k], position) - cells.text[k]);
    position += increment;
  }
  x = position;
  sequence = sums;
}

void PointRows::CountCells(ChunkCells& cells, int rows) const {
  const int64_t first = next;
  if (const double* const exact = precise) {
    for (int k = 0; k < rows; ++k)
      cells.length[k] = static_cast<uint8_t>(GeneralChars(cells.text[k], exact[first + k]) - cells.text[k]);
    return;
  }
  const float* const counts = values;
  for (int k = 0; k < rows; ++k)
    cells.length[k] = static_cast<uint8_t>(CountChars(cells.text[k], counts[first + k]) - cells.text[k]);
}

// "position,count\r\n" for each row of the chunk.
char* JoinRows(char* row, const ChunkCells& positions, const ChunkCells& counts, int rows) {
  for (int k = 0; k < rows; ++k) {
    std::memcpy(row, positions.text[k], kCellSize);
    row += positions.length[k];
    *row++ = ',';
    std::memcpy(row, counts.text[k], kCellSize);
    row += counts.length[k];
    std::memcpy(row, "\r\n", 2);
    row += 2;
  }
  return row;
}

char* PointRows::Write(char* row, std::size_t room) {
  ChunkCells positions, counts;
  char* const last = row + room - kChunkRows * kRowCapacity;
  while (next < count && row <= last) {
    const int rows = static_cast<int>(std::min<int64_t>(kChunkRows, count - next));
    PositionCells(positions, rows);
    CountCells(counts, rows);
    row = JoinRows(row, positions, counts, rows);
    next += rows;
  }
  return row;
}

}  // namespace

// std::to_chars in general form with precision 6 is printf's "%g": what a
// default stream writes, without a locale.
std::string CsvNumber(double value) {
  char text[32];
  return std::string(text, GeneralChars(text, value));
}

std::string CsvNumber(int32_t value) {
  char text[16];
  return std::string(text, IntChars(text, value));
}

std::string CsvCell(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string cell = "\"";
  for (char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  cell += '"';
  return cell;
}

std::string CsvHeaderText(const ExportSource& doc, std::string_view target) {
  CsvRows rows;
  FileHeaderRows(rows, doc.file_header, target);
  RangeHeaderRows(rows, doc.range_header());
  rows.Text("_____________", "_________________");
  rows.Text(AxisOf(doc.ranges.front()).name, "Intensity");
  rows.Text("_____________", "_________________");
  return std::move(rows.text());
}

int ExportCsv(const ExportSource& doc, OutputFile& out, ExportContext&) {
  out.Write(CsvHeaderText(doc, out.target()));
  // One row per value the record holds, at most step_count of them.
  const ExportRange& range = doc.ranges.front();
  PointRows rows(range);
  while (rows.next < rows.count) {
    char* block = out.Room(kBlockSize);
    if (!block) break;
    out.Advance(rows.Write(block, kBlockSize));
  }
  return out.error();
}

}  // namespace talvor
