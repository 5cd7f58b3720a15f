// D5000 V1 and V2 raw files, as the D5000 control software wrote them.
//
// Both formats are tables reached through pointers near the start of the
// file: V2 counts in 48-byte blocks (block b starts at byte (b - 1) * 48), V1
// in 4-byte words (word w starts at byte (w - 1) * 4). Numbers are VAX
// F_floating values. A file holds "ranges per group" range parameter sets,
// measured "groups" times over, so range i uses parameter set i mod R; the
// data of the ranges follow one another (V2: each range from a new block of
// 12 values; V1: without padding).
//
//   V2: words 2, 1 at 0; block pointers at 48 (instrument), 72 (sample),
//       84 (range table, 2 blocks per set), 108 (data); a fifth at 120.
//   V1: words 1, 1 at 0; word pointers at 20 (instrument), 44 (sample),
//       56 (range table, 15 words per set), 80 (data).
#include "formats/instrument/d5000.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/common/whole_number.h"
#include "formats/common/byte_fields.h"
#include "formats/common/instrument_parts.h"

namespace talvor {


namespace {


enum class Version { V1, V2 };

// Where each version keeps its parts. Offsets of the instrument and sample
// parts differ; the values that both versions hold are decoded into Common.
struct Layout {
  Version version;
  const char* comment;
  int64_t unit;                  // bytes per pointer unit: a block or a word
  int64_t instrument_pointer_at; // byte offsets of the pointers
  int64_t sample_pointer_at;
  int64_t ranges_pointer_at;
  int64_t data_pointer_at;
  int64_t instrument_skip;       // bytes from the pointed unit to the instrument part
  std::size_t instrument_size;   // bytes of the instrument part that are read
  std::size_t sample_size;
  int64_t set_stride;            // units from one range parameter set to the next
  std::size_t set_size;
  std::size_t pointers_end;      // bytes the pointer table takes from offset 0
};

const Layout kV2 = {Version::V2, "Converted DIFFRAC-5000 V2 file", 48, 48, 72, 84, 108, 0, 300, 139, 2, 56, 124};
const Layout kV1 = {Version::V1, "Converted DIFFRAC-5000 V1 file", 4, 20, 44, 56, 80, 16, 78, 120, 15, 40, 84};

struct Pointers {
  int32_t instrument = 0;
  int32_t sample = 0;
  int32_t ranges = 0;
  int32_t data = 0;
};

// Instrument and sample values that both versions hold.
struct Common {
  char anode[2];
  float alpha1, alpha2, alpha_average, beta, ratio;
  float voltage, current;
  float psd_factor;
  int16_t detector_code;
  char user[12];
  float date_number, time_number;
  int16_t groups, scan_code, per_group;
  char scan_mode_letter, rotation_letter;
  char sample_name[60];
};

int64_t UnitOffset(const Layout& layout, int64_t unit_number) { return (unit_number - 1) * layout.unit; }

const char* UnitName(const Layout& layout) { return layout.version == Version::V2 ? "block" : "word"; }

ReadStatus ProbeWords(SourceFile& file, ReadContext& ctx, int16_t first, int16_t second) {
  unsigned char b[4] = {};
  std::size_t got = 0;
  int err = file.Read(b, sizeof b, got);
  if (err) return err;
  if (got < sizeof b || LoadLe<int16_t>(b, 0) != first || LoadLe<int16_t>(b, 2) != second) return kNotThisFormat;
  ctx.State<D5000State>().range_index = 0;
  return file.Seek(0);
}

ReadStatus ReadPointers(SourceFile& file, const Layout& layout, Pointers& p, ReadContext& ctx) {
  unsigned char table[124] = {};
  int err = ReadPart(file, 0, table, layout.pointers_end, ctx, "pointer table");
  if (err) return err;
  p.instrument = LoadLe<int32_t>(table, layout.instrument_pointer_at);
  p.sample = LoadLe<int32_t>(table, layout.sample_pointer_at);
  p.ranges = LoadLe<int32_t>(table, layout.ranges_pointer_at);
  p.data = LoadLe<int32_t>(table, layout.data_pointer_at);
  const struct {
    int32_t value;
    const char* what;
  } checks[] = {{p.instrument, "instrument"}, {p.sample, "sample"}, {p.ranges, "range table"}, {p.data, "data"}};
  for (const auto& c : checks) {
    if (c.value < 1) {
      ctx.diag.Fail(CFormat("the %s pointer (%s %d) is not a %s of the file", c.what, UnitName(layout), c.value,
                            UnitName(layout)));
      return kStop;
    }
  }
  // An aborted measurement may end where its data would begin; a data
  // pointer beyond that is damage.
  if (UnitOffset(layout, p.data) > file.size()) {
    ctx.diag.Fail(CFormat("the data pointer (%s %d) lies outside the file of %s bytes", UnitName(layout), p.data,
                          GroupDigits(file.size()).c_str()));
    return kStop;
  }
  return kOk;
}

void CopyText(char* dst, const unsigned char* src, std::size_t n) { std::memcpy(dst, src, n); }

Common DecodeCommon(const Layout& layout, const unsigned char* inst, const unsigned char* sample) {
  Common c{};
  if (layout.version == Version::V2) {
    CopyText(c.anode, inst + 196, 2);
    c.alpha1 = LoadVax(inst, 200);
    c.alpha2 = LoadVax(inst, 204);
    c.alpha_average = LoadVax(inst, 208);
    c.beta = LoadVax(inst, 212);
    c.ratio = LoadVax(inst, 216);
    c.voltage = LoadVax(inst, 12);
    c.current = LoadVax(inst, 16);
    c.psd_factor = LoadVax(inst, 254);
    c.detector_code = LoadLe<int16_t>(inst, 270);
  } else {
    CopyText(c.anode, inst + 0, 2);
    c.alpha1 = LoadVax(inst, 4);
    c.alpha2 = LoadVax(inst, 8);
    c.alpha_average = LoadVax(inst, 12);
    c.beta = LoadVax(inst, 16);
    c.ratio = LoadVax(inst, 20);
    c.voltage = LoadVax(inst, 24);
    c.current = LoadVax(inst, 28);
    c.psd_factor = LoadVax(inst, 72);
    c.detector_code = LoadLe<int16_t>(inst, 76);
  }
  // The sample part has the same layout in both versions.
  CopyText(c.user, sample + 0, 12);
  c.date_number = LoadVax(sample, 12);
  c.time_number = LoadVax(sample, 16);
  c.groups = LoadLe<int16_t>(sample, 32);
  c.scan_code = LoadLe<int16_t>(sample, 34);
  c.per_group = LoadLe<int16_t>(sample, 36);
  c.scan_mode_letter = static_cast<char>(sample[38]);
  c.rotation_letter = static_cast<char>(sample[39]);
  CopyText(c.sample_name, sample + 60, 60);
  return c;
}

// Copies a fixed text of the file into a record field, trailing spaces and
// NUL bytes dropped.
void StoreTrimmedText(char* field, std::size_t field_width, const char* text, std::size_t n) {
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  SetFieldText(field, field_width, std::string_view(text, n));
}

int32_t Rounded(float value) {
  int32_t out = 0;
  RoundToInt32(value, out);
  return out;
}

// The date number holds day, a month code and year as decimal pairs
// (DDMMYY); the month is (MM + 2) / 3 of the middle pair.
void StoreDate(int32_t d, RawFileHeader& h) {
  PutTwoDigits(h.measure_date + 3, d / 10000);
  PutTwoDigits(h.measure_date + 0, ((d % 10000) / 100 + 2) / 3);
  PutTwoDigits(h.measure_date + 6, d % 100);
}

void StoreTime(int32_t t, RawFileHeader& h) {
  PutTwoDigits(h.measure_time + 0, t / 10000);
  PutTwoDigits(h.measure_time + 3, (t % 10000) / 100);
  PutTwoDigits(h.measure_time + 6, t % 100);
}

void ApplyCommonFileLevel(const Common& c, RawFileHeader& h) {
  std::memcpy(h.anode_material, c.anode, 2);
  h.alpha1_wavelength = c.alpha1;
  h.alpha2_wavelength = c.alpha2;
  h.alpha_average = c.alpha_average;
  h.beta_wavelength = c.beta;
  // The file stores K-alpha1 / K-alpha2; a missing value leaves the ratio unknown.
  if (c.ratio > 0.0f) h.alpha_ratio = 1.0 / c.ratio;
  StoreTrimmedText(h.user, sizeof h.user, c.user, sizeof c.user);
  StoreDate(Rounded(c.date_number), h);
  StoreTime(Rounded(c.time_number), h);
  StoreTrimmedText(h.sample_name, sizeof h.sample_name, c.sample_name, sizeof c.sample_name);
  h.range_count = static_cast<int32_t>(c.per_group) * c.groups;
}

bool SameText(const unsigned char* b, const char* two) { return b[0] == two[0] && b[1] == two[1]; }

int32_t DetectorFromCode(int16_t code) {
  switch (code) {
    case 1: return 5;  // position sensitive
    case 2: return 1;  // scintillation
    case 3: return 2;  // proportional
    case 4: return 3;  // solid state
    default: return kUnknownCode;
  }
}

// The coded instrument fields that only V2 stores.
void ApplyV2Instrument(const unsigned char* inst, RawFileHeader& h) {
  switch (LoadLe<int16_t>(inst, 222)) {
    case 1: h.goniometer_control = 0; break;
    case 2: h.goniometer_control = 2; break;
    case 3: h.goniometer_control = 1; break;
    case 4: h.goniometer_control = 3; break;
    default: break;
  }
  if (float radius = LoadVax(inst, 236); radius > 0.0f) h.goniometer_radius = radius;
  h.primary_soller = LoadVax(inst, 240) != 0.0f ? 1 : 0;
  h.secondary_soller = LoadVax(inst, 244) != 0.0f ? 1 : 0;
  switch (LoadLe<int16_t>(inst, 262)) {
    case 0: h.fixed_analyzer = 0; break;
    case 2: h.fixed_analyzer = 2; break;
    case 3: h.fixed_analyzer = 1; break;
    default: break;
  }
  h.beta_filter = SameText(inst + 264, "  ") ? 0 : 1;
  if (SameText(inst + 266, "  ")) h.primary_monochromator = 0;
  if (SameText(inst + 268, "TR")) h.primary_monochromator = 1;
  if (SameText(inst + 268, "RE")) h.primary_monochromator = 2;
  switch (LoadLe<int16_t>(inst, 272)) {
    case 8:
    case 10: h.goniometer_model = 0; break;
    case 9: h.goniometer_model = 1; break;
    default: break;
  }
  if (SameText(inst + 296, "OR")) h.stage_type = 4;
  if (SameText(inst + 296, "CR")) h.stage_type = 5;
}

void StoreSlitCode(char* field, std::size_t width, unsigned char letter) {
  if (letter == 'C') SetFieldText(field, width, "fix");
  if (letter == 'T') SetFieldText(field, width, "var");
}

// The sample values that only V2 stores.
void ApplyV2Sample(const unsigned char* sample, RawFileHeader& h, RawRangeHeader& r) {
  int16_t status = LoadLe<int16_t>(sample, 20);
  if (status == 9 || status == 10) h.measurement_status = 10;
  if (h.stage_type == 4 || h.stage_type == 5) {
    r.chi_start = LoadVax(sample, 40);
    r.phi_start = LoadVax(sample, 44);
  }
  StoreSlitCode(r.divergence_slit_code, sizeof r.divergence_slit_code, sample[122]);
  StoreSlitCode(r.antiscatter_slit_code, sizeof r.antiscatter_slit_code, sample[128]);
  r.rotation_speed = LoadVax(sample, 135);
}

void ApplyLetters(const Common& c, RawRangeHeader& r) {
  if (c.scan_mode_letter == 'S') r.scan_mode = 0;
  if (c.scan_mode_letter == 'C') r.scan_mode = 1;
  if (c.rotation_letter == 'R') r.rotation_speed = -1.0f;
}

// 'F' stores the counting time per unit of angle; 'C' and 'O' a scan speed
// in degrees per minute, which a position sensitive detector stretches by
// its factor; any other letter the step time itself.
bool StepTime(char letter, double t, double step, bool psd, double psd_factor, double& out) {
  if (letter == 'F') {
    out = t * step;
  } else if (letter == 'C' || letter == 'O') {
    if (t == 0.0) return false;
    out = step / t * 60.0;
    if (psd) out *= psd_factor;
  } else {
    out = t;
  }
  return std::isfinite(out);
}

void ApplyScanCode(int16_t code, double start, RawRangeHeader& r) {
  switch (code) {
    case 1: r.scan_type = 0; r.two_theta_start = start; break;
    case 2: r.scan_type = 1; r.two_theta_start = start; break;
    case 3: r.scan_type = 1; r.theta_start = start; break;
    case 4: r.scan_type = 2; r.two_theta_start = start; break;
    case 6: r.scan_type = 5; r.phi_start = start; break;
    case 7: r.scan_type = 1; r.two_theta_start = start; break;
    default: r.scan_type = 0; break;
  }
}

// Number of points of a range: (end - start) / step + 1.5, truncated.
bool PointCount(double start, double end, double step, int32_t& n) {
  double points = (end - start) / step + 1.5;
  return SetWholeNumber(points, n, Fraction::kTruncated);
}

struct RangeSet {
  float start, end, step, time, delay;
};

ReadStatus ReadRangeSet(SourceFile& file, const Layout& layout, const Pointers& p, int32_t k, RangeSet& set,
                 ReadContext& ctx) {
  unsigned char b[56] = {};
  int64_t unit = static_cast<int64_t>(p.ranges) + static_cast<int64_t>(layout.set_stride) * k;
  int err = ReadPart(file, UnitOffset(layout, unit), b, layout.set_size, ctx,
                     CFormat("range parameter set %d", k + 1));
  if (err) return err;
  set.start = LoadVax(b, 0);
  set.end = LoadVax(b, 4);
  set.step = LoadVax(b, 8);
  set.time = LoadVax(b, 36);
  set.delay = layout.version == Version::V2 ? LoadVax(b, 48) : 0.0f;
  return kOk;
}

ReadStatus ReadParts(SourceFile& file, const Layout& layout, const Pointers& p, unsigned char* inst,
              unsigned char* sample, ReadContext& ctx) {
  int err = ReadPart(file, UnitOffset(layout, p.instrument) + layout.instrument_skip, inst, layout.instrument_size,
                     ctx, "instrument part");
  if (err) return err;
  return ReadPart(file, UnitOffset(layout, p.sample), sample, layout.sample_size, ctx, "sample part");
}

ReadStatus CheckRangesPerGroup(int16_t per_group, ReadContext& ctx) {
  if (per_group > 0) return kOk;
  ctx.diag.Fail(CFormat("the file gives %d ranges per group; a measurement needs at least 1", per_group));
  return kStop;
}

// The defaults of a range before the file's parts are read, and of the file
// header when this is the first range.
void StartHeaders(const Layout& layout, bool first, RawFileHeader& h, RawRangeHeader& r) {
  if (first) {
    InitFileHeader(h);
    h.measurement_status = 1;
    h.range_count = 1;
    SetFieldText(h.comment, layout.comment);
  }
  InitRangeHeader(r);
  r.step_size = 0.1;
  r.step_time = 1.0f;
  r.scan_type = 0;
  r.selected_wavelength = h.alpha1_wavelength;
}

// What only the first range sets: the file header and the generator.
void ApplyFirstRange(const Layout& layout, const Common& c, const unsigned char* inst, const unsigned char* sample,
                     RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  ApplyCommonFileLevel(c, h);
  if (layout.version == Version::V2) {
    ApplyV2Instrument(inst, h);
    ApplyV2Sample(sample, h, r);
  }
  r.generator_voltage = Rounded(c.voltage);
  r.generator_current = Rounded(c.current);
  // The pipeline asks for one range per open: start the index there.
  if (ctx.requested_range > 1 && ctx.requested_range <= h.range_count)
    ctx.State<D5000State>().range_index = ctx.requested_range - 1;
}

// The step, timing, start and point count from range parameter set k.
ReadStatus ApplyRangeSet(const Layout& layout, const Common& c, const RangeSet& set, int32_t k, RawRangeHeader& r,
                         ReadContext& ctx) {
  r.step_size = set.step;
  if (layout.version == Version::V2 && r.detector != 5) r.delay_time = set.delay;
  double step_time = 0.0;
  if (StepTime(c.scan_mode_letter, set.time, set.step, c.detector_code == 1, c.psd_factor, step_time))
    r.step_time = static_cast<float>(step_time);
  else
    ctx.diag.Warn(CFormat("range parameter set %d gives a scan speed of 0; the step time is left at 1 s", k + 1));
  ApplyScanCode(c.scan_code, set.start, r);
  if (!PointCount(set.start, set.end, set.step, r.step_count)) {
    ctx.diag.Fail(CFormat("range parameter set %d (from %g to %g in steps of %g) gives no number of points", k + 1,
                          set.start, set.end, set.step));
    return kStop;
  }
  return kOk;
}

ReadStatus ReadHeaders(SourceFile& file, const Layout& layout, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  const bool first = ctx.State<D5000State>().range_index == 0;
  StartHeaders(layout, first, h, r);

  Pointers p;
  int err = ReadPointers(file, layout, p, ctx);
  if (err) return err;
  unsigned char inst[300] = {}, sample[139] = {};
  err = ReadParts(file, layout, p, inst, sample, ctx);
  if (err) return err;
  const Common c = DecodeCommon(layout, inst, sample);
  err = CheckRangesPerGroup(c.per_group, ctx);
  if (err) return err;

  if (first) ApplyFirstRange(layout, c, inst, sample, h, r, ctx);
  ApplyLetters(c, r);
  if (layout.version == Version::V2) r.detector = DetectorFromCode(c.detector_code);

  const int32_t k = ctx.State<D5000State>().range_index % c.per_group;
  RangeSet set{};
  err = ReadRangeSet(file, layout, p, k, set, ctx);
  if (err) return err;
  err = ApplyRangeSet(layout, c, set, k, r, ctx);
  if (err) return err;
  r.selected_wavelength = h.alpha1_wavelength;
  return kOk;
}

// Space taken by the data of the ranges before the index: blocks (V2) or
// values (V1). Sets repeat with the group, so one pass over at most R sets
// suffices. The sum saturates at limit, which is past the end of the file.
ReadStatus EarlierDataSpan(SourceFile& file, const Layout& layout, const Pointers& p, int32_t index, int32_t per_group,
                    int64_t limit, int64_t& span, ReadContext& ctx) {
  const int64_t full_groups = index / per_group;
  const int32_t rest = index % per_group;
  const int32_t sets = full_groups > 0 ? per_group : rest;
  int64_t group_sum = 0, rest_sum = 0;
  for (int32_t k = 0; k < sets; ++k) {
    RangeSet set{};
    int err = ReadRangeSet(file, layout, p, k, set, ctx);
    if (err) return err;
    int32_t n = 0;
    if (!PointCount(set.start, set.end, set.step, n)) {
      ctx.diag.Fail(CFormat("range parameter set %d gives no number of points", k + 1));
      return kStop;
    }
    int64_t units = n <= 0 ? 0 : (layout.version == Version::V2 ? (static_cast<int64_t>(n) + 11) / 12 : n);
    group_sum = std::min(limit, group_sum + units);
    if (k < rest) rest_sum = std::min(limit, rest_sum + units);
  }
  if (group_sum > 0 && full_groups > limit / group_sum)
    span = limit;
  else
    span = std::min(limit, full_groups * group_sum + rest_sum);
  return kOk;
}

// Reads count VAX values at offset straight into the buffer and converts
// them in place. Missing values read as zero; a negative one ends the data.
ReadStatus ReadVaxValues(SourceFile& file, int64_t offset, int32_t count, float* values, ReadContext& ctx) {
  const std::size_t wanted = static_cast<std::size_t>(count);
  std::size_t got = 0;
  int err = file.Seek(offset);
  if (!err) err = file.Read(values, wanted * 4, got);
  if (err) return err;
  const std::size_t full = got / 4;
  std::size_t n = 0;
  for (; n < full; ++n) {
    unsigned char b[4];
    std::memcpy(b, &values[n], 4);
    float v = VaxToIeee(b);
    if (v < 0.0f) break;
    values[n] = v;
  }
  std::fill(values + n, values + wanted, 0.0f);
  if (n < full) {
    // Told here, so the pipeline does not call it the end of the file.
    ctx.values_read = -1;
    ctx.diag.Warn(CFormat("point %zu holds a negative intensity, which ends the data; the remaining %zu points read as 0",
                          n + 1, wanted - n));
    return kOk;
  }
  ctx.values_read = static_cast<int64_t>(full);
  return kOk;
}

ReadStatus ReadData(SourceFile& file, const Layout& layout, int32_t count, float* values, ReadContext& ctx) {
  ctx.values_read = 0;
  if (count <= 0 || !values) {
    ++ctx.State<D5000State>().range_index;
    return kOk;
  }
  Pointers p;
  int err = ReadPointers(file, layout, p, ctx);
  if (err) return err;
  const int64_t bytes_per_unit = layout.version == Version::V2 ? 48 : 4;
  const int64_t limit = file.size() / bytes_per_unit + 1;
  int64_t span = 0;
  const int32_t index = ctx.State<D5000State>().range_index;
  if (index > 0) {
    unsigned char inst[300] = {}, sample[139] = {};
    err = ReadParts(file, layout, p, inst, sample, ctx);
    if (err) return err;
    const int16_t per_group = DecodeCommon(layout, inst, sample).per_group;
    err = CheckRangesPerGroup(per_group, ctx);
    if (err) return err;
    err = EarlierDataSpan(file, layout, p, index, per_group, limit, span, ctx);
    if (err) return err;
  }
  const int64_t offset = UnitOffset(layout, p.data) + span * bytes_per_unit;
  if (offset > file.size()) {
    // Told here, so the pipeline does not repeat it as a short file.
    ctx.values_read = -1;
    ctx.diag.Warn(CFormat("the data of range %d would begin beyond the end of the file; its %d points read as 0",
                          index + 1, count));
    std::fill(values, values + count, 0.0f);
    ctx.State<D5000State>().range_index = index + 1;
    return kOk;
  }
  err = ReadVaxValues(file, offset, count, values, ctx);
  if (err) return err;
  ctx.State<D5000State>().range_index = index + 1;
  return kOk;
}

}  // namespace

ReadStatus ProbeD5000V2(SourceFile& file, ReadContext& ctx) { return ProbeWords(file, ctx, 2, 1); }
ReadStatus ProbeD5000V1(SourceFile& file, ReadContext& ctx) { return ProbeWords(file, ctx, 1, 1); }

ReadStatus ReadD5000V2Headers(SourceFile& file, RawFileHeader& header, RawRangeHeader& range, ReadContext& ctx) {
  return ReadHeaders(file, kV2, header, range, ctx);
}

ReadStatus ReadD5000V1Headers(SourceFile& file, RawFileHeader& header, RawRangeHeader& range, ReadContext& ctx) {
  return ReadHeaders(file, kV1, header, range, ctx);
}

ReadStatus ReadD5000V2Data(SourceFile& file, int32_t count, float* values, ReadContext& ctx) {
  return ReadData(file, kV2, count, values, ctx);
}

ReadStatus ReadD5000V1Data(SourceFile& file, int32_t count, float* values, ReadContext& ctx) {
  return ReadData(file, kV1, count, values, ctx);
}

const FormatCodec& D5000V2Codec() {
  static const FormatCodec codec = {.code = SourceFormat{17},
                                    .name = "D5000 V2.",
                                    .description = "D5000 V2 raw",
                                    .probe = ProbeD5000V2,
                                    .read_headers = ReadD5000V2Headers,
                                    .read_data = ReadD5000V2Data,
                                    .min_bytes_per_value = 4,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; no real file"};
  return codec;
}

const FormatCodec& D5000V1Codec() {
  static const FormatCodec codec = {.code = SourceFormat{18},
                                    .name = "D5000 V1.",
                                    .description = "D5000 V1 raw",
                                    .probe = ProbeD5000V1,
                                    .read_headers = ReadD5000V1Headers,
                                    .read_data = ReadD5000V1Data,
                                    .min_bytes_per_value = 4,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; no real file"};
  return codec;
}

}  // namespace talvor
