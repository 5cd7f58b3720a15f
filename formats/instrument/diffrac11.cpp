// DIFFRAC-11 and DIFFRAC-5 raw files.
//
// Both are sequences of 4-byte words: VAX F_floating numbers, four text
// characters, or two little-endian unsigned 16-bit values. Files that went
// through a text-mode transfer carry a CR LF pair after every word, so the
// word stride is 4 or 6; the probe decides from bytes 4 and 5.
//
// DIFFRAC-11 (word numbers from 0):
//   0-3 sample name   4-6 date "dd?MMM?yy..."   7-8 time   9-11 operator
//   12 anode symbol   13 K-alpha1   14 K-alpha2 - K-alpha1
//   15 kV x 10, mA x 10   16 detector slit   17 divergence slit
//   18 detector/monochromator code, scan mode code   29 ranges, scan code
//   30 on, per range: start, end, step, counting time, unused;
//           then a block of 401 intensities.
// DIFFRAC-5:
//   0-3 sample name   4-6 date "dd-MMM-yy"   7 "WAVE" when the two
//   wavelengths follow the data   8 start   9 end   10 step   11 time
//   12 on: the intensities, then (with "WAVE") K-alpha1 and K-alpha2.
#include "formats/instrument/diffrac11.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "core/anodes.h"
#include "core/calendar.h"
#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/common/whole_number.h"
#include "formats/common/byte_fields.h"

namespace talvor {
namespace {


// Word-level access with the open file's stride.
class WordReader {
 public:
  WordReader(SourceFile& file, ReadContext& ctx)
      : file_(file), stride_(ctx.State<Diffrac11State>().word_stride == 6 ? 6 : 4) {}

  int stride() const { return stride_; }

  // False at the end of the file (fewer than 4 bytes left) or on an error.
  bool Word(unsigned char word[4]) {
    unsigned char raw[6];
    std::size_t got = 0;
    if (file_.Read(raw, static_cast<std::size_t>(stride_), got) != 0 || got < 4) return false;
    std::memcpy(word, raw, 4);
    return true;
  }
  bool Vax(float& value) {
    unsigned char w[4];
    if (!Word(w)) return false;
    value = VaxToIeee(w);
    return true;
  }
  bool Text(int words, std::string& text) {
    text.clear();
    for (int i = 0; i < words; ++i) {
      unsigned char w[4];
      if (!Word(w)) return false;
      text.append(reinterpret_cast<const char*>(w), 4);
    }
    return true;
  }
  bool Pair(uint16_t& first, uint16_t& second) {
    unsigned char w[4];
    if (!Word(w)) return false;
    first = LoadLe<uint16_t>(w, 0);
    second = LoadLe<uint16_t>(w, 2);
    return true;
  }
  bool SkipWords(int64_t words) { return file_.Skip(words * stride_) == 0; }
  bool SeekWord(int64_t word) { return file_.Seek(word * stride_) == 0; }

 private:
  SourceFile& file_;
  int stride_;
};

ReadStatus Refuse(ReadContext& ctx, const std::string& reason) {
  ctx.diag.Fail(reason);
  return kStop;
}

ReadStatus FileEnds(ReadContext& ctx, const char* where) {
  return Refuse(ctx, std::string("file ends inside the ") + where);
}

bool Within(double value, double low, double high) { return value >= low && value <= high; }

// measure_date "mm/dd/yy" from day, month name and year characters.
void SetDate(RawFileHeader& h, const char* day, const char* month, const char* year) {
  h.measure_date[3] = day[0];
  h.measure_date[4] = day[1];
  // The files write month names in capitals.
  if (const int number = MonthFromName(std::string_view(month, 3), true)) {
    h.measure_date[0] = static_cast<char>('0' + number / 10);
    h.measure_date[1] = static_cast<char>('0' + number % 10);
  }
  h.measure_date[6] = year[0];
  h.measure_date[7] = year[1];
}

// A fixed text with its trailing spaces and NUL bytes removed.
std::string_view TrimmedText(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// (end - start) / step + offset, truncated toward zero; -1 when that is
// negative or does not fit a count.
int32_t PointCount(double start, double end, double step, double offset) {
  double n = (end - start) / step + offset;
  return static_cast<int32_t>(WholeNumber(n, 0, INT32_MAX, Fraction::kTruncated).value_or(-1));
}

// The start angle, end angle, step and counting time that both formats
// store with the same tests. Sets two_theta_start, step_size, step_time and
// returns the end angle through end.
ReadStatus ReadScanWords(WordReader& words, RawRangeHeader& r, float& end, ReadContext& ctx) {
  float start = 0, step = 0, time = 0;
  if (!words.Vax(start) || !words.Vax(end) || !words.Vax(step) || !words.Vax(time))
    return FileEnds(ctx, "range record");
  if (!Within(start, -180.0, 180.0))
    return Refuse(ctx, CFormat("start angle %g is outside -180 to 180", start));
  r.two_theta_start = start;
  if (!Within(end, -180.0, 180.0))
    return Refuse(ctx, CFormat("end angle %g is outside -180 to 180", end));
  if (step == 0.0f) return Refuse(ctx, "the step width is 0");
  r.step_size = step;
  if (!(time > 0.0f)) return Refuse(ctx, CFormat("counting time %g is not above 0", time));
  r.step_time = time;
  return kOk;
}

// Range header defaults shared by both formats.
void StartRange(RawRangeHeader& r, const RawFileHeader& h) {
  InitRangeHeader(r);
  r.step_size = 0.1;
  r.step_time = 1.0f;
  r.scan_type = 0;
  r.selected_wavelength = h.alpha1_wavelength;
}

// ---- DIFFRAC-11 ----

// Range header fields taken from the file header words, carried over to
// every later range record.
struct HeaderCarriedFields {
  int32_t detector, scan_mode, scan_type, generator_voltage, generator_current;

  static HeaderCarriedFields From(const RawRangeHeader& r) {
    return {r.detector, r.scan_mode, r.scan_type, r.generator_voltage, r.generator_current};
  }
  void Restore(RawRangeHeader& r) const {
    r.detector = detector;
    r.scan_mode = scan_mode;
    r.scan_type = scan_type;
    r.generator_voltage = generator_voltage;
    r.generator_current = generator_current;
  }
};

void ApplyDetectorCode(uint16_t code, RawFileHeader& h, RawRangeHeader& r) {
  switch (code) {
    case 0: r.detector = 2; h.primary_monochromator = 0; break;  // proportional
    case 1: r.detector = 2; h.primary_monochromator = 2; break;  // + reflection monochromator
    case 2: r.detector = 1; h.primary_monochromator = 0; break;  // scintillation
    case 3: r.detector = 1; h.primary_monochromator = 2; break;
    default: break;
  }
}

ReadStatus ReadDiffrac11Wavelengths(WordReader& words, RawFileHeader& h, ReadContext& ctx) {
  float alpha1 = 0, difference = 0;
  if (!words.Vax(alpha1) || !words.Vax(difference)) return FileEnds(ctx, "header");
  if (!Within(alpha1, 0.01, 10.0))
    return Refuse(ctx, CFormat("K-alpha1 wavelength %g is outside 0.01 to 10", alpha1));
  h.alpha1_wavelength = alpha1;
  h.alpha2_wavelength = static_cast<double>(alpha1) + static_cast<double>(difference);
  if (!Within(h.alpha2_wavelength, 0.01, 10.0))
    return Refuse(ctx, CFormat("K-alpha2 wavelength %g is outside 0.01 to 10", h.alpha2_wavelength));
  const AnodeLines* anode = FindAnode(FieldText(h.anode_material));
  if (anode && anode->all_lines_known()) {
    h.alpha_average = anode->alpha_average;
    h.alpha1_wavelength = anode->alpha1;
    h.alpha2_wavelength = anode->alpha2;
    h.beta_wavelength = anode->beta;
  }
  return kOk;
}

// Words 0 to 29.
ReadStatus ReadDiffrac11FileWords(WordReader& words, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  std::string sample, date, time_a, time_b, user, anode;
  if (!words.Text(4, sample) || !words.Text(3, date) || !words.Text(1, time_a) ||
      !words.Text(1, time_b) || !words.Text(3, user) || !words.Text(1, anode))
    return FileEnds(ctx, "header");
  SetFieldText(h.sample_name, TrimmedText(sample));
  SetDate(h, &date[0], &date[3], &date[7]);
  std::memcpy(h.measure_time, time_a.data(), 4);
  std::memcpy(h.measure_time + 4, time_b.data(), 3);
  SetFieldText(h.user, TrimmedText(user));
  SetFieldText(h.anode_material, std::string_view(anode).substr(0, 2));

  if (int err = ReadDiffrac11Wavelengths(words, h, ctx)) return err;

  uint16_t kv10 = 0, ma10 = 0, detector_code = 0, mode_code = 0, ranges = 0, scan_code = 0;
  float detector_slit = 0, divergence_slit = 0;
  if (!words.Pair(kv10, ma10) || !words.Vax(detector_slit) || !words.Vax(divergence_slit) ||
      !words.Pair(detector_code, mode_code))
    return FileEnds(ctx, "header");
  r.generator_voltage = kv10 / 10;
  r.generator_current = ma10 / 10;
  h.detector_slit_fixed = detector_slit;
  h.divergence_slit_fixed = divergence_slit < 0.0f ? 9999.0f : divergence_slit;
  ApplyDetectorCode(detector_code, h, r);
  if (mode_code == 1) r.scan_mode = 0;       // step scan
  else if (mode_code == 2) r.scan_mode = 1;  // continuous

  if (!words.SkipWords(10) || !words.Pair(ranges, scan_code)) return FileEnds(ctx, "header");
  if (ranges == 0) return Refuse(ctx, "the header gives 0 ranges");
  h.range_count = ranges;
  if (scan_code == 1 || scan_code == 3) r.scan_type = 2;  // detector scan
  return kOk;
}

// One five-word range record.
ReadStatus ReadDiffrac11RangeRecord(WordReader& words, RawRangeHeader& r, ReadContext& ctx) {
  float end = 0;
  if (int err = ReadScanWords(words, r, end, ctx)) return err;
  r.step_count = PointCount(r.two_theta_start, end, r.step_size, 0.5);
  if (r.step_count < 0)
    return Refuse(ctx, CFormat("start %g, end %g and step %g give no number of points",
                               r.two_theta_start, end, r.step_size));
  unsigned char unused[4];
  if (!words.Word(unused)) return FileEnds(ctx, "range record");
  return kOk;
}

ReadStatus ReadDiffrac11NextRange(WordReader& words, const RawFileHeader& h, RawRangeHeader& r,
                           ReadContext& ctx) {
  const HeaderCarriedFields carried = HeaderCarriedFields::From(r);
  StartRange(r, h);
  if (int err = ReadDiffrac11RangeRecord(words, r, ctx)) return err;
  carried.Restore(r);
  return kOk;
}

// ---- probes ----

// Neither format has a signature, so a header that reads without failing a
// test is not proof enough: another program's binary file can hold a date
// where these formats hold one. A header is taken only when what it says
// fits the file. Files were written in disk blocks of 512 bytes (128 words),
// so a file may hold up to a block more than its header accounts for, and an
// aborted measurement may hold less; beyond that the header belongs to
// another file.
constexpr int64_t kDiskBlockWords = 128;
// A diffractometer step: not above 10 degrees, not below 0.00001.
constexpr double kLargestStep = 10.0;
constexpr double kSmallestStep = 1e-5;

// True when start, step and count describe a scan a diffractometer makes.
bool PlausibleScan(const RawRangeHeader& r) {
  const double step = std::fabs(r.step_size);
  if (!(step >= kSmallestStep && step <= kLargestStep)) return false;
  const double end = r.two_theta_start + r.step_size * (r.step_count > 0 ? r.step_count - 1 : 0);
  return Within(end, -180.0, 180.0);
}

// Words the header says the file holds, and how many fewer an aborted
// measurement may leave.
struct DeclaredWords {
  int64_t words;
  int64_t may_lack;
};

DeclaredWords Diffrac11Words(const RawFileHeader& h, const RawRangeHeader&) {
  const int64_t ranges = h.range_count;
  return {kDiffrac11HeaderWords + ranges * (kDiffrac11RangeWords + kDiffrac11BlockWords),
          kDiffrac11BlockWords};
}

DeclaredWords Diffrac5Words(const RawFileHeader& h, const RawRangeHeader& r) {
  // K-alpha1 is set only when the two wavelength words follow the data.
  const int64_t wavelengths = h.alpha1_wavelength != 0.0 ? 2 : 0;
  return {kDiffrac5HeaderWords + static_cast<int64_t>(r.step_count) + wavelengths, kDiskBlockWords};
}

using HeadersFn = ReadStatus (*)(SourceFile&, RawFileHeader&, RawRangeHeader&, ReadContext&);
using DeclaredWordsFn = DeclaredWords (*)(const RawFileHeader&, const RawRangeHeader&);

bool FitsTheFile(const RawFileHeader& h, const RawRangeHeader& r, DeclaredWordsFn declared, int64_t size,
                 int stride) {
  if (!PlausibleScan(r)) return false;
  const int64_t file_words = size / stride;
  const DeclaredWords d = declared(h, r);
  return file_words <= d.words + kDiskBlockWords && file_words > d.words - d.may_lack;
}

ReadStatus ProbeWords(SourceFile& file, ReadContext& ctx, HeadersFn read_headers, DeclaredWordsFn declared) {
  ctx.State<Diffrac11State>().word_stride = 4;
  unsigned char head[8] = {};
  std::size_t got = 0;
  if (int err = file.Read(head, sizeof head, got)) return err;
  if (got >= 6 && head[4] == '\r' && head[5] == '\n') ctx.State<Diffrac11State>().word_stride = 6;
  if (int err = file.Seek(0)) return err;

  // A scratch context: a refusal here is no message for the open.
  ReadContext scratch;
  scratch.State<Diffrac11State>().word_stride = ctx.State<Diffrac11State>().word_stride;
  RawFileHeader h;
  RawRangeHeader r;
  InitFileHeader(h);
  InitRangeHeader(r);
  if (read_headers(file, h, r, scratch) != 0) return kNotThisFormat;
  if (!FitsTheFile(h, r, declared, file.size(), ctx.State<Diffrac11State>().word_stride)) return kNotThisFormat;
  return file.Seek(0);
}

// Reads count intensities; false when the file or a negative intensity
// ended the reading before that.
bool ReadIntensities(WordReader& words, int32_t count, float* values, ReadContext& ctx) {
  for (int32_t i = 0; i < count; ++i) {
    float value = 0;
    if (!words.Vax(value)) {
      ctx.values_read = i;
      return false;
    }
    if (value < 0.0f) {
      ctx.diag.Warn(CFormat("intensity %d is negative (%g): reading stopped there, the remaining "
                            "points read as 0", i + 1, value));
      return false;
    }
    values[i] = value;
  }
  ctx.values_read = count;
  return true;
}

}  // namespace

ReadStatus ProbeDiffrac11(SourceFile& file, ReadContext& ctx) {
  return ProbeWords(file, ctx, ReadDiffrac11Headers, Diffrac11Words);
}

ReadStatus ProbeDiffrac5(SourceFile& file, ReadContext& ctx) {
  return ProbeWords(file, ctx, ReadDiffrac5Headers, Diffrac5Words);
}

ReadStatus ReadDiffrac11Headers(SourceFile& file, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  if (file.AtEnd()) return Refuse(ctx, "the file is empty");
  WordReader words(file, ctx);
  const bool first_call = file.Tell() == 0;
  if (!first_call) return ReadDiffrac11NextRange(words, h, r, ctx);

  InitFileHeader(h);
  h.measurement_status = 1;
  h.range_count = 1;
  SetFieldText(h.comment, "Converted DIFFRAC-11 file");
  StartRange(r, h);
  if (int err = ReadDiffrac11FileWords(words, h, r, ctx)) return err;
  if (int err = ReadDiffrac11RangeRecord(words, r, ctx)) return err;

  // The record holds one range: for a later one, pass over the data blocks
  // and range records before it. Bounded by the file: a record that cannot
  // be read ends the walk.
  if (ctx.requested_range > 1 && ctx.requested_range <= h.range_count) {
    for (int32_t k = 2; k <= ctx.requested_range; ++k) {
      if (!words.SkipWords(kDiffrac11BlockWords) || file.AtEnd())
        return Refuse(ctx, CFormat("file ends before range %d", k));
      if (int err = ReadDiffrac11NextRange(words, h, r, ctx)) return err;
    }
  }
  r.selected_wavelength = h.alpha1_wavelength;
  return kOk;
}

ReadStatus ReadDiffrac11Data(SourceFile& file, int32_t count, float* values, ReadContext& ctx) {
  WordReader words(file, ctx);
  if (count <= 0 || !values) {
    ctx.values_read = 0;
    count = 0;
  } else if (!ReadIntensities(words, count, values, ctx)) {
    return kOk;  // the rest of the block is not there to pass over
  }
  if (count < kDiffrac11BlockWords) words.SkipWords(kDiffrac11BlockWords - count);
  return kOk;
}

ReadStatus ReadDiffrac5Headers(SourceFile& file, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  WordReader words(file, ctx);
  InitFileHeader(h);
  h.measurement_status = 1;
  h.range_count = 1;
  SetFieldText(h.comment, "Converted DIFFRAC-5 file");
  StartRange(r, h);

  std::string sample, date, wave;
  if (!words.Text(4, sample) || !words.Text(3, date) || !words.Text(1, wave))
    return FileEnds(ctx, "header");
  std::memcpy(h.sample_name, sample.data(), 16);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(date[0]) || date[1] < '0' || date[2] != '-' || date[6] != '-' || !digit(date[7]) ||
      !digit(date[8]))
    return Refuse(ctx, "the date is not written as dd-MMM-yy");
  SetDate(h, &date[0], &date[3], &date[7]);
  bool wavelengths_follow = true;
  for (int i = 0; i < 4; ++i)
    wavelengths_follow = wavelengths_follow && std::toupper(static_cast<unsigned char>(wave[i])) == "WAVE"[i];

  float end = 0;
  if (int err = ReadScanWords(words, r, end, ctx)) return err;
  r.step_count = PointCount(r.two_theta_start, end, r.step_size, 1.5);
  if (r.step_count < 0)
    return Refuse(ctx, CFormat("start %g, end %g and step %g give no number of points",
                               r.two_theta_start, end, r.step_size));

  if (wavelengths_follow) {
    float alpha1 = 0, alpha2 = 0;
    if (!words.SkipWords(r.step_count) || !words.Vax(alpha1) || !words.Vax(alpha2))
      return Refuse(ctx, "file ends before the wavelengths that follow the data");
    if (!Within(alpha1, 0.01, 10.0))
      return Refuse(ctx, CFormat("K-alpha1 wavelength %g is outside 0.01 to 10", alpha1));
    h.alpha1_wavelength = alpha1;
    if (!Within(alpha2, 0.01, 10.0))
      return Refuse(ctx, CFormat("K-alpha2 wavelength %g is outside 0.01 to 10", alpha2));
    h.alpha2_wavelength = alpha2;
    r.selected_wavelength = h.alpha1_wavelength;
    if (!words.SeekWord(kDiffrac5HeaderWords)) return FileEnds(ctx, "header");
  }
  return kOk;
}

ReadStatus ReadDiffrac5Data(SourceFile& file, int32_t count, float* values, ReadContext& ctx) {
  if (count <= 0 || !values) {
    ctx.values_read = 0;
    return kOk;
  }
  WordReader words(file, ctx);
  ReadIntensities(words, count, values, ctx);
  return kOk;
}

const FormatCodec& Diffrac11Codec() {
  static const FormatCodec codec = {.code = SourceFormat{20},
                                    .name = "DIFFRAC-11.",
                                    .description = "DIFFRAC-11 raw",
                                    .probe = ProbeDiffrac11,
                                    .read_headers = ReadDiffrac11Headers,
                                    .read_data = ReadDiffrac11Data,
                                    .min_bytes_per_value = 4,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; no real file"};
  return codec;
}

const FormatCodec& Diffrac5Codec() {
  static const FormatCodec codec = {.code = SourceFormat{21},
                                    .name = "DIFFRAC-5.",
                                    .description = "DIFFRAC-5 raw",
                                    .probe = ProbeDiffrac5,
                                    .read_headers = ReadDiffrac5Headers,
                                    .read_data = ReadDiffrac5Data,
                                    .min_bytes_per_value = 4,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; no real file"};
  return codec;
}

}  // namespace talvor
