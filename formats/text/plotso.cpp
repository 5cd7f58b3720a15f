// GADDS PLOTSO: the text form of an integrated area-detector pattern.
//
//   !@!!GADDS PLOTSO FILE: Chi integration type     word at column 24 -> scan type
//   !@!!Title: sample                               (GADDS itself writes
//   !@!!Title/SampleName: sample)
//   !@!!Wavelengths    1.54184   1.54056   1.54439  average, alpha1, alpha2
//   !@!...                                          other header lines
//   32.500 219.88913                                abscissa, intensity
//
// A header line that follows data lines starts a further range. Lines end
// in LF or CR LF; the writer writes CR LF.
#include "formats/text/plotso.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/anodes.h"
#include "core/cformat.h"
#include "formats/common/range_positions.h"
#include "formats/registry.h"
#include "core/export_source.h"
#include "core/file_time.h"
#include "core/rounded_sequence.h"
#include "core/scanned_axis.h"

namespace talvor {
namespace {

// Longest line kept; the rest of a longer line is passed over.
constexpr std::size_t kMaxLineChars = 511;
constexpr std::string_view kHeaderMark = "!@!";
// Some files put two characters before the mark of their first line.
constexpr std::string_view kAltFirstMark = "<.!@!";
constexpr std::string_view kSampleNameTitle = "!@!!Title/SampleName:";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Lines from a chunk buffer of its own, so that the reader makes no call
// per character; Tell() is the exact file position of the next line.
class LineReader {
 public:
  explicit LineReader(SourceFile& file) : file_(file), base_(file.Tell()), buf_(kChunkSize) {}

  int64_t Tell() const { return base_ + static_cast<int64_t>(pos_); }
  int error() const { return error_; }
  // False when the last line read ran into the end of the file without a
  // line end: the file may have been cut inside it.
  bool line_ended() const { return line_ended_; }

  // Reads one line into line. LF, CR LF or a lone CR ends it (old Mac files
  // use a lone CR); text beyond kMaxLineChars is passed over. False at the
  // end of the file.
  bool Next(std::string& line) {
    line.clear();
    line_ended_ = false;
    int c = Get();
    if (c < 0) return false;
    for (; c >= 0; c = Get()) {
      if (c == '\n') {
        line_ended_ = true;
        break;
      }
      if (c == '\r') {
        if (Peek() == '\n') ++pos_;
        line_ended_ = true;
        break;
      }
      if (line.size() < kMaxLineChars) line.push_back(static_cast<char>(c));
    }
    return true;
  }

 private:
  static constexpr std::size_t kChunkSize = 64 * 1024;

  int Peek() { return pos_ < len_ || Fill() ? buf_[pos_] : -1; }
  int Get() { return pos_ < len_ || Fill() ? buf_[pos_++] : -1; }
  bool Fill() {
    base_ += static_cast<int64_t>(len_);
    pos_ = len_ = 0;
    if (error_ || file_.Seek(base_) != 0) return false;
    error_ = file_.Read(buf_.data(), buf_.size(), len_);
    return len_ > 0;
  }

  SourceFile& file_;
  int64_t base_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::vector<unsigned char> buf_;
  int error_ = 0;
  bool line_ended_ = false;
};

// The leading decimal number of text; 0 when none. Only the decimal form
// counts: a hexadecimal "0x1A" reads as its leading 0, and "inf" or "nan"
// as no number, since these files hold plain decimals.
double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  std::size_t digits = i < text.size() && text[i] == '+' ? i + 1 : i;
  std::string_view rest = text.substr(digits);
  if (digits > i && !rest.empty() && rest[0] == '-') return 0.0;
  const std::size_t body = !rest.empty() && rest[0] == '-' ? 1 : 0;
  auto is_digit = [&](std::size_t k) { return k < rest.size() && rest[k] >= '0' && rest[k] <= '9'; };
  if (!is_digit(body) && !(body < rest.size() && rest[body] == '.' && is_digit(body + 1))) return 0.0;
  double value = 0.0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec == std::errc()) return value;
  // Out of range: the C conversion gives the infinity or zero of the sign.
  std::string copy(rest.substr(0, static_cast<std::size_t>(end - rest.data())));
  return ParseDouble(copy.c_str(), value) ? value : 0.0;
}

double NumberAtColumn(const std::string& line, std::size_t index) {
  return index < line.size() ? LeadingNumber(std::string_view(line).substr(index)) : 0.0;
}

float ToFloat(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

void ApplyIntegrationWord(const std::string& line, RawRangeHeader& r) {
  constexpr std::size_t kWordColumn = 23;
  if (line.size() < kWordColumn + 4) return;
  std::string_view word(line.data() + kWordColumn, 4);
  if (EqualNoCase(word, "chi ") || EqualNoCase(word, "Slic")) r.scan_type = 2;
  else if (EqualNoCase(word, "R.C.")) r.scan_type = 3;
  else if (EqualNoCase(word, "2th ")) r.scan_type = 4;
  else if (EqualNoCase(word, "Rect")) r.scan_type = 11;
}

std::string_view TitleText(const std::string& line) {
  std::string_view text(line);
  if (StartsWith(text, kSampleNameTitle)) {
    text.remove_prefix(kSampleNameTitle.size());
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
  }
  // "!@!!Title: X": everything after the colon, its blank included.
  constexpr std::size_t kTitleColumn = 10;
  return text.size() > kTitleColumn ? text.substr(kTitleColumn) : std::string_view("");
}

void ApplyWavelengths(const std::string& line, RawFileHeader& h, RawRangeHeader& r) {
  h.alpha_average = NumberAtColumn(line, 16);
  h.alpha1_wavelength = NumberAtColumn(line, 26);
  h.alpha2_wavelength = NumberAtColumn(line, 36);
  r.selected_wavelength = h.alpha1_wavelength;
  // With alpha2 equal to the average the ratio has no value; it stays as it was.
  if (h.alpha_average * h.alpha1_wavelength * h.alpha2_wavelength != 0.0 &&
      h.alpha2_wavelength != h.alpha_average)
    h.alpha_ratio = (h.alpha_average - h.alpha1_wavelength) / (h.alpha2_wavelength - h.alpha_average);
  if (const AnodeLines* anode = AnodeOfAlpha1(h.alpha1_wavelength)) SetFieldText(h.anode_material, anode->symbol);
}

void InterpretHeaderLine(const std::string& line, RawFileHeader& h, RawRangeHeader& r) {
  if (StartsWith(line, "!@!!GADD")) ApplyIntegrationWord(line, r);
  else if (StartsWith(line, "!@!!Titl")) SetFieldText(h.sample_name, TitleText(line));
  else if (StartsWith(line, "!@!!Wave")) ApplyWavelengths(line, h, r);
  else if (StartsWith(line, "!@!A"))
    SetFieldText(h.sample_name, line.size() > 5 ? std::string_view(line).substr(5) : std::string_view(""));
}

void StartFileHeader(SourceFile& file, RawFileHeader& h) {
  InitFileHeader(h);
  h.measurement_status = 1;
  h.range_count = 1;
  std::tm t {};
  if (FileCreationLocalTime(file, t)) {
    SetFieldText(h.measure_date, CFormat("%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100));
    SetFieldText(h.measure_time, CFormat("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec));
  }
  SetFieldText(h.comment, "Converted PLOTSO file");
}

// The data lines of one range, counted while the header is read: the
// first two abscissas give its start and step.
struct PointCounter {
  double first = 0.0;
  double second = 0.0;
  int32_t count = 0;

  bool Add(const std::string& line) {
    if (count == std::numeric_limits<int32_t>::max()) return false;
    const double x = LeadingNumber(line);
    ++count;
    if (count == 1) first = x;
    else if (count == 2) second = x;
    return true;
  }

  void Apply(RawRangeHeader& r) const {
    if (count == 0) return;
    r.step_count = count;
    r.*StartFieldOf(r.scan_type) = first;  // the reader sets scan types 2, 3, 4 and 11 only
    if (count >= 2) r.step_size = second - first;
  }
};

// One range as a walk through the file finds it: where its data lines
// start and what they hold.
struct PlotsoRange {
  int64_t data_position = 0;
  PointCounter points;
  bool too_many = false;  // more data lines than a record can take
};

// What one walk through the file gathers: the headers (the first range's
// header lines give every range's), how many ranges there are, and the
// ranges asked for (one, or with kEveryPlotsoRange each). Kept from one
// range's read to the next when every range is read.
struct PlotsoWalk {
  RawFileHeader h{};
  RawRangeHeader r{};
  std::vector<PlotsoRange> ranges;  // ranges[i] is range first + i
  int32_t first = 1;
  int32_t count = 1;
  bool done = false;

  PlotsoRange* Find(int32_t k) {
    const int64_t i = static_cast<int64_t>(k) - first;
    return i >= 0 && i < static_cast<int64_t>(ranges.size()) ? &ranges[static_cast<std::size_t>(i)] : nullptr;
  }
};

constexpr int32_t kEveryPlotsoRange = 0;

bool IsAbscissaChar(char c) {
  return (c >= '0' && c <= '9') || (c != '\0' && std::strchr(".+-DdEe", c) != nullptr);
}

// What a data line holds: an abscissa and an intensity, only the abscissa
// (read as intensity 0, unless the file was cut there), or no number.
enum class DataLine { NoNumber, AbscissaOnly, Point };

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

DataLine ParseDataLine(const std::string& line, double& value) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::size_t run = i;
  while (i < line.size() && IsAbscissaChar(line[i])) ++i;
  if (i == run) return DataLine::NoNumber;
  if (i < line.size() && line[i] == ',') ++i;
  if (i < line.size() && line[i] == ';') ++i;
  const std::string_view rest = std::string_view(line).substr(i);
  if (IsBlank(rest)) return DataLine::AbscissaOnly;
  value = LeadingNumber(rest);
  return DataLine::Point;
}



// "%f" of a value less its trailing zeros. A whole count (nearly every
// value) keeps only its digits and the point: written so directly, rather
// than with six zeros made to be taken back.
char* TrimmedValueChars(char* p, float value) {
  const double a = std::fabs(static_cast<double>(value));
  if (a < 4294967296.0) {
    const uint32_t whole = static_cast<uint32_t>(a);
    if (static_cast<double>(whole) == a) {
      if (std::signbit(value)) *p++ = '-';
      p = WholeChars(p, whole);
      *p++ = '.';
      return p;
    }
  }
  char* const start = p;
  p = FixedChars(p, static_cast<double>(value), 6);
  while (p > start && p[-1] == '0') --p;
  return p;
}

// "%.*f %f" of abscissa and value, less every trailing '0' of the text.
std::size_t FormatDataLine(char* buf, double abscissa, int decimals, float value) {
  char* p = FixedChars(buf, abscissa, decimals);
  *p++ = ' ';
  p = TrimmedValueChars(p, value);
  return static_cast<std::size_t>(p - buf);
}

// Room for the widest fixed-point double (309 digits) twice over, with the
// decimals FixedChars asks room for.
constexpr std::size_t kDataLineCapacity = 2 * 330 + 16;

}  // namespace

ReadStatus ProbePlotso(SourceFile& file, ReadContext&) {
  char sig[8] = {};
  std::size_t got = 0;
  int err = file.Read(sig, sizeof sig, got);
  if (err) return err;
  std::string_view start(sig, got);
  if (!StartsWith(start, kHeaderMark) && !StartsWith(start, kAltFirstMark)) return kNotThisFormat;
  return file.Seek(0);
}

namespace {

// Follows the lines of a walk: the first range's header lines go into the
// headers, and the data lines of each range wanted are counted.
class PlotsoWalker {
 public:
  PlotsoWalker(int32_t wanted, PlotsoWalk& walk, ReadContext& ctx) : wanted_(wanted), walk_(walk), ctx_(ctx) {
    walk_.first = wanted == kEveryPlotsoRange ? 1 : wanted;
    walk_.ranges.assign(1, PlotsoRange{});
    current_ = walk_.first == 1 ? &walk_.ranges[0] : nullptr;
  }

  int32_t ranges() const { return ranges_; }
  // Before each line: while a wanted range's header is read, its data
  // start after the line read last.
  void Starting(int64_t position) {
    if (in_header_ && current_) current_->data_position = position;
  }

  // False when the walk stops, the failure noted.
  bool Line(const std::string& line, RawFileHeader& h, RawRangeHeader& r) {
    if (!StartsWith(line, kHeaderMark)) {
      in_header_ = false;
      return !current_ || current_->points.Add(line) || TooMany();
    }
    if (!in_header_) {
      // A header line after data lines opens the next range.
      if (ranges_ < std::numeric_limits<int32_t>::max()) NextRange();
    } else if (ranges_ == 1) {
      InterpretHeaderLine(line, h, r);
    }
    in_header_ = true;
    return true;
  }

 private:
  void NextRange() {
    ++ranges_;
    current_ = nullptr;
    if (wanted_ == ranges_) current_ = &walk_.ranges[0];
    else if (wanted_ == kEveryPlotsoRange && !stopped_) current_ = &walk_.ranges.emplace_back();
  }

  // The first range's overflow stops the walk; a later one is that range's
  // own, and no range after it is counted.
  bool TooMany() {
    if (wanted_ != kEveryPlotsoRange || ranges_ == 1) {
      ctx_.diag.Fail("the file holds more data lines than a record can take");
      return false;
    }
    current_->too_many = true;
    current_ = nullptr;
    stopped_ = true;
    return true;
  }

  int32_t wanted_;
  PlotsoWalk& walk_;
  ReadContext& ctx_;
  PlotsoRange* current_ = nullptr;
  int32_t ranges_ = 1;
  bool in_header_ = true;
  bool stopped_ = false;
};

// Walks the file from where it stands: the headers into h and r, and the
// ranges wanted into walk.
ReadStatus WalkFile(SourceFile& file, int32_t wanted, RawFileHeader& h, RawRangeHeader& r, PlotsoWalk& walk,
                    ReadContext& ctx) {
  const bool at_file_start = file.Tell() == 0;
  if (at_file_start) StartFileHeader(file, h);
  InitRangeHeader(r);
  r.step_size = 0.1;
  r.step_time = 1.0f;
  r.scan_type = 2;
  r.selected_wavelength = h.alpha1_wavelength;
  PlotsoWalker walker(wanted, walk, ctx);
  bool first_line = at_file_start;
  LineReader reader(file);
  walk.ranges[0].data_position = reader.Tell();
  std::string line;
  for (;;) {
    walker.Starting(reader.Tell());
    if (!reader.Next(line)) break;
    if (first_line && StartsWith(line, kAltFirstMark)) line.erase(0, 2);
    first_line = false;
    if (!line.empty() && !walker.Line(line, h, r)) return kStop;
  }
  if (reader.error()) return reader.error();
  if (at_file_start) h.range_count = walker.ranges();
  walk.count = walker.ranges();
  walk.h = h;
  walk.r = r;
  walk.done = true;
  return kOk;
}

// Range k of a walk: its points on the headers, the file at its data.
ReadStatus TakeRange(SourceFile& file, PlotsoWalk& walk, int32_t k, RawRangeHeader& r, ReadContext& ctx) {
  PlotsoRange* range = walk.Find(k);
  if (range && range->too_many) {
    ctx.diag.Fail("the file holds more data lines than a record can take");
    return kStop;
  }
  if (walk.count >= k && (!range || range->points.count == 0))
    ctx.diag.Warn("the file holds header lines but no data points");
  if (range) range->points.Apply(r);
  file.Seek(range ? range->data_position : walk.ranges[0].data_position);
  return kOk;
}

}  // namespace

// When every range is read, one walk through the file serves them all (the
// pipeline carries it from range to range); otherwise the walk counts only
// the range asked for.
ReadStatus ReadPlotsoHeader(SourceFile& file, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  if (file.AtEnd()) {
    ctx.diag.Fail("the file ends before its first header line");
    return kStop;
  }
  // The range whose points the record takes: the first unless asked otherwise.
  const int32_t target = ctx.requested_range > 1 ? ctx.requested_range : 1;
  const int64_t begin = file.Tell();
  if (ctx.carry && begin == 0) {
    PlotsoWalk& carried = ctx.carry->Get<PlotsoWalk>();
    if (!carried.done)
      if (ReadStatus status = WalkFile(file, kEveryPlotsoRange, h, r, carried, ctx)) return status;
    if (carried.Find(target) || target > carried.count) {
      h = carried.h;
      r = carried.r;
      return TakeRange(file, carried, target, r, ctx);
    }
    file.Seek(begin);  // a range after one that could not be counted: walked alone
  }
  PlotsoWalk walk;
  if (ReadStatus status = WalkFile(file, target, h, r, walk, ctx)) return status;
  return TakeRange(file, walk, target, r, ctx);
}

ReadStatus ReadPlotsoData(SourceFile& file, int32_t count, float* values, ReadContext& ctx) {
  LineReader reader(file);
  std::string line;
  int32_t i = 0;
  ctx.values_read = count;
  while (i < count) {
    if (!reader.Next(line)) {
      // The pipeline reports how many points the file held.
      ctx.values_read = i;
      if (reader.error()) return reader.error();
      break;
    }
    // Blank lines were passed over when the points were counted.
    if (line.empty()) continue;
    double value = 0.0;
    const DataLine kind = ParseDataLine(line, value);
    if (kind == DataLine::AbscissaOnly && !reader.line_ended()) {
      // The file was cut after this angle: its intensity is not there.
      ctx.values_read = i;
      break;
    }
    if (kind == DataLine::NoNumber) {
      ctx.values_read = -1;
      ctx.diag.Warn("data line " + GroupDigits(i + 1) + " of " + GroupDigits(count) +
                    " starts with no number; the points from there on read as 0");
      break;
    }
    values[i++] = ToFloat(value);
  }
  file.Seek(reader.Tell());
  return kOk;
}

const char* PlotsoIntegrationWord(int32_t scan_type) {
  switch (scan_type) {
    case 0: case 1: case 2: return "Chi";
    case 3: return "R.C.";
    case 4: return "2th";
    case 11: return "Rect";
    case 257: return "Pixel";
    default: return "????";
  }
}

int PlotsoAbscissaDecimals(double step_size) {
  const double s = std::fabs(step_size);
  double scale = 1.0;
  for (int n = 0; n <= 5; ++n, scale *= 10.0) {
    double t = std::trunc(s * scale + 0.5);
    if (std::fabs(s - t / scale) < 0.000001) return n;
  }
  return 6;
}

std::string PlotsoDataLine(double abscissa, int decimals, float value) {
  char buf[kDataLineCapacity];
  return std::string(buf, FormatDataLine(buf, abscissa, decimals, value));
}

int WritePlotsoHeader(OutputFile& out, const RawFileHeader& h, const RawRangeHeader& r) {
  std::string text = CFormat("!@!!GADDS PLOTSO FILE: %s integration type\r\n", PlotsoIntegrationWord(r.scan_type));
  text += "!@!!Title: ";
  text += FieldText(h.sample_name);
  text += "\r\n";
  std::string_view comment = FieldText(h.comment);
  if (!comment.empty()) {
    bool frame = StartsWith(comment, "Frame:") || StartsWith(comment, "Frame series:");
    text += frame ? "!@!!" : "!@!!Comment: ";
    text += comment;
    text += "\r\n";
  }
  CFormatAppend(text, "!@!!Wavelengths %10.5f%10.5f%10.5f\r\n", h.alpha_average, h.alpha1_wavelength,
                h.alpha2_wavelength);
  text += "!@!N\r\n!@!SS\r\n!@!M\r\n!@!L 0.0 0.0 0.0 0.0\r\n!@!XDegrees\r\n!@!YCounts\r\n";
  return out.Write(text);
}

namespace {

// TrimmedValueChars, with a whole count below 10^4 (most counts) and its
// point made in a register here in the loop.
[[gnu::always_inline]] inline char* CountOrTrimmedChars(char* p, float value) {
  if (value >= 0.0f && value < 10000.0f && !std::signbit(value)) {
    const uint32_t whole = static_cast<uint32_t>(value);
    if (static_cast<float>(whole) == value) {
      int digits = 0;
      const uint64_t text = SmallNumberText(whole, digits) | uint64_t{'.'} << (8 * digits);
      std::memcpy(p, &text, 8);
      return p + digits + 1;
    }
  }
  return TrimmedValueChars(p, value);
}

// The data lines of values[first..count) that fit in room at line, the
// abscissa x running on from point first; returns their end, and in first
// and x where the next block starts.
char* PlotsoLines(char* line, std::size_t room, const float* values, int32_t count, int decimals, double step,
                  int32_t& first, double& x) {
  char* const last = line + room - (kDataLineCapacity + 2);
  double abscissa = x;
  FixedSequence abscissas(decimals);
  int32_t i = first;
  for (; i < count && line <= last; ++i) {
    // FormatDataLine's text, the abscissa's digits carried on from the last.
    char* end = abscissas.Next(line, abscissa);
    *end++ = ' ';
    end = CountOrTrimmedChars(end, values[i]);
    end[0] = '\r';
    end[1] = '\n';
    line = end + 2;
    abscissa += step;
  }
  first = i;
  x = abscissa;
  return line;
}

}  // namespace

int WritePlotsoData(OutputFile& out, const RawRangeHeader& r, int32_t count, const float* values) {
  if (count <= 0 || !values) return out.error();
  const int decimals = PlotsoAbscissaDecimals(r.step_size);
  double x = r.*StartFieldOf(r.scan_type);
  // Many lines to each block of the output's room: the loop then keeps its
  // place in a register rather than in the output's bookkeeping.
  for (int32_t i = 0; i < count;) {
    char* block = out.Room(OutputFile::kMaxRoom);
    if (!block) break;
    out.Advance(PlotsoLines(block, OutputFile::kMaxRoom, values, count, decimals, r.step_size, i, x));
  }
  return out.error();
}

int ExportPlotso(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  if (!FitsStartAndStep(doc.ranges.front(), "PLOTSO", ctx)) return kRefused;
  WritePlotsoHeader(out, doc.file_header, doc.range_header());
  WritePlotsoData(out, doc.range_header(), doc.point_count(), doc.data());
  return out.error();
}

const FormatCodec& PlotsoCodec() {
  static const FormatCodec codec = {.code = SourceFormat{4},
                                    .name = "PLOTSO.",
                                    .description = "GADDS PLOTSO text",
                                    .probe = ProbePlotso,
                                    .read_headers = ReadPlotsoHeader,
                                    .read_data = ReadPlotsoData,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; real files"};
  return codec;
}

}  // namespace talvor
