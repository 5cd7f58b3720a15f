// NACS raw files. Everything sits at fixed byte offsets:
//
//   0     int16 1
//   2     title, 80 characters
//   82    month, day, year, hour, minute, second (6 x int16)
//   94    K-alpha average, K-alpha1, K-alpha2 (VAX)
//   160   geometry (int16), 162 monochromator flag (int16)
//   212   number of ranges (int16)
//   214   range parameter sets, 36 bytes each, room for 90
//   3454  temperature of each range (VAX)
//   3814  extension block (files from 1980 on), 36 bytes
//   4106  data: blocks of a 2-byte head and 100 count words
//
// VAX numbers are F_floating. Large counts are stored compressed.
#include "formats/instrument/nacs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/common/byte_fields.h"
#include "formats/common/instrument_parts.h"

namespace talvor {
namespace {


// Reads NACS raw files, where every part sits at a fixed byte offset. ProbeNacs checks the leading
// word and the title, resets NacsState::range_index to 0 and rewinds. ReadNacsHeaders reads the
// file-level part only when the file is at offset 0, then fills the range header from the
// parameter set, temperature and extension block of the range that range_index names. ReadNacsData
// finds that range's first data block by summing the blocks of all earlier ranges, decodes its
// counts and advances range_index, so each range's headers must be read before its data.
constexpr int64_t kTitleAt = 2;
constexpr std::size_t kTitleSize = 80;
constexpr int64_t kFixedPartSize = 214;
constexpr int64_t kRangeSetsAt = 214;
constexpr int64_t kRangeSetSize = 36;
constexpr int32_t kMaxRangeSets = 90;
constexpr int64_t kTemperaturesAt = 3454;
constexpr int64_t kExtensionAt = 3814;
constexpr std::size_t kExtensionSize = 36;
constexpr int64_t kDataAt = 4106;
constexpr int32_t kCountsPerBlock = 100;
// Each block is a 2-byte head plus 100 int16 counts, 202 bytes; a range's data always starts at a
// block boundary.
constexpr int64_t kBlockSize = 2 + 2 * kCountsPerBlock;

// Only bytes 1 to 31 count, so a title padded with NUL still passes.
bool IsControl(unsigned char c) { return c >= 1 && c <= 31; }

bool TitleHasControl(const unsigned char* title) {
  return std::any_of(title, title + kTitleSize, IsControl);
}

// The title fills sample_name (60 bytes) and the first 20 bytes of comment;
// trailing spaces and NUL bytes become NUL.
void StoreTitle(const unsigned char* src, RawFileHeader& h) {
  char title[kTitleSize];
  std::memcpy(title, src, kTitleSize);
  // Only the tail is cleared, working backwards; a space inside the title stays.
  for (std::size_t n = kTitleSize; n > 0 && (title[n - 1] == ' ' || title[n - 1] == '\0'); --n) title[n - 1] = '\0';
  std::memcpy(h.sample_name, title, sizeof h.sample_name);
  std::memcpy(h.comment, title + sizeof h.sample_name, kTitleSize - sizeof h.sample_name);
}

void StoreDateTime(const unsigned char* words, RawFileHeader& h) {
  // Offsets 0, 3 and 6 leave the separators of "mm/dd/yy" in place; the year keeps two digits, so
  // 1985 becomes 85.
  PutTwoDigits(h.measure_date + 0, LoadLe<int16_t>(words, 0));
  PutTwoDigits(h.measure_date + 3, LoadLe<int16_t>(words, 2));
  PutTwoDigits(h.measure_date + 6, LoadLe<int16_t>(words, 4) % 100);
  PutTwoDigits(h.measure_time + 0, LoadLe<int16_t>(words, 6));
  PutTwoDigits(h.measure_time + 3, LoadLe<int16_t>(words, 8));
  PutTwoDigits(h.measure_time + 6, LoadLe<int16_t>(words, 10));
}

void StoreGeometry(int16_t geometry, int16_t monochromator, RawFileHeader& h) {
  // Any other geometry value leaves stage_type as InitFileHeader set it.
  if (geometry == 1) h.stage_type = 3;  // rotation, transmission
  if (geometry == 2) h.stage_type = 2;  // rotation, reflection
  h.primary_monochromator = 0;
  if (monochromator == 1) {
    // The flag maps by stage: 2 for reflection, 1 for transmission; with no known stage it stays
    // 0.
    if (h.stage_type == 2) h.primary_monochromator = 2;
    if (h.stage_type == 3) h.primary_monochromator = 1;
  }
}

// The file-level part, read once per open from offset 0.
ReadStatus ReadFixedPart(SourceFile& file, RawFileHeader& h, ReadContext& ctx) {
  InitFileHeader(h);
  h.measurement_status = 1;
  h.range_count = 1;
  SetFieldText(h.comment, "Converted DIFFRAC-5000 V1 file");

  unsigned char b[kFixedPartSize] = {};
  int err = ReadPart(file, 0, b, sizeof b, ctx, "file header");
  if (err) return err;
  if (LoadLe<int16_t>(b, 0) != 1) {
    ctx.diag.Fail(CFormat("the first word is %d, not the 1 of a NACS file", LoadLe<int16_t>(b, 0)));
    return kStop;
  }
  if (TitleHasControl(b + kTitleAt)) {
    ctx.diag.Fail("the title holds control characters");
    return kStop;
  }
  StoreTitle(b + kTitleAt, h);
  StoreDateTime(b + 82, h);
  h.alpha_average = LoadVax(b, 94);
  h.alpha1_wavelength = LoadVax(b, 98);
  h.alpha2_wavelength = LoadVax(b, 102);
  StoreGeometry(LoadLe<int16_t>(b, 160), LoadLe<int16_t>(b, 162), h);
  // This replaces the placeholder count of 1 set above.
  h.range_count = LoadLe<int16_t>(b, 212);
  return kOk;
}

// The range the first call starts at: the one asked for, when the file has it.
ReadStatus ChooseRange(const RawFileHeader& h, ReadContext& ctx) {
  const int32_t wanted = ctx.requested_range;
  // For range 1 or less, range_index keeps the 0 that ProbeNacs stored; a range past range_count
  // is also left alone here.
  if (wanted <= 1 || wanted > h.range_count) return kOk;  // the pipeline reports a missing range
  // This can only happen when the file claims more than 90 ranges.
  if (wanted > kMaxRangeSets) {
    ctx.diag.Fail(CFormat("range %d lies beyond the %d range parameter sets a NACS file holds", wanted,
                          kMaxRangeSets));
    return kStop;
  }
  ctx.State<NacsState>().range_index = wanted - 1;
  return kOk;
}

bool RoundedPoints(float value, int32_t& n) { return RoundToInt32(value, n); }

ReadStatus ReadRangeSet(SourceFile& file, int32_t index, unsigned char* set, ReadContext& ctx) {
  if (index < 0 || index >= kMaxRangeSets) {
    ctx.diag.Fail(CFormat("range %d lies beyond the %d range parameter sets a NACS file holds", index + 1,
                          kMaxRangeSets));
    return kStop;
  }
  return ReadPart(file, kRangeSetsAt + kRangeSetSize * index, set, kRangeSetSize, ctx,
                  CFormat("range parameter set %d", index + 1));
}

ReadStatus ApplyRangeSet(const unsigned char* set, int32_t index, RawRangeHeader& r, ReadContext& ctx) {
  // a and c are the 2-theta and theta start values, b and d the matching second values, f and g
  // their steps. A step turns negative when the second value is below the start: a=40, b=20,
  // f=0.02 gives -0.02.
  const float a = LoadVax(set, 0), b = LoadVax(set, 4), c = LoadVax(set, 8), d = LoadVax(set, 12);
  float f = LoadVax(set, 16), g = LoadVax(set, 20);
  r.two_theta_start = a;
  r.theta_start = c;
  if (b < a) f = -f;
  if (d < c) g = -g;
  r.step_time = LoadVax(set, 24);
  if (!RoundedPoints(LoadVax(set, 28), r.step_count)) {
    ctx.diag.Fail(CFormat("range parameter set %d gives no usable number of points", index + 1));
    return kStop;
  }
  // The first test that holds decides. For a=20, b=30, c=10, d=15: neither axis stands still and
  // |20 - 2*10| = 0, so the scan is locked coupled.
  if (b == a)
    r.scan_type = 3;  // omega: 2-theta stands still
  else if (d == c)
    r.scan_type = 2;  // detector: theta stands still
  else if (std::fabs(a - 2.0 * c) > 0.001)
    r.scan_type = 1;  // unlocked coupled
  else
    r.scan_type = 0;  // locked coupled
  // An omega scan moves theta, so it takes the theta step g; every other type takes the 2-theta
  // step f.
  r.step_size = r.scan_type == 3 ? g : f;
  return kOk;
}

ReadStatus ReadTemperature(SourceFile& file, int32_t index, RawRangeHeader& r, ReadContext& ctx) {
  unsigned char b[4] = {};
  int err = ReadPart(file, kTemperaturesAt + 4 * index, b, sizeof b, ctx,
                     CFormat("temperature of range %d", index + 1));
  if (err) return err;
  float t = LoadVax(b, 0);
  // A stored zero is taken as no temperature and becomes -1.
  r.temperature = t == 0.0f ? -1.0f : t;
  return kOk;
}

// Files from 1980 on may carry the extension block; 'N' or 'Y' marks it.
ReadStatus ReadExtension(SourceFile& file, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  // The year digit at measure_date[6] is below '8' for years 00 to 79, so those files skip the
  // block; 85 reads it.
  if (static_cast<unsigned char>(h.measure_date[6]) < '8') return kOk;
  unsigned char b[kExtensionSize] = {};
  // Only the marker byte is read first, so a file that ends there is tested before the whole block
  // is needed.
  int err = ReadPart(file, kExtensionAt, b, 1, ctx, "extension block");
  if (err) return err;
  if (b[0] != 'N' && b[0] != 'Y') return kOk;
  err = ReadPart(file, kExtensionAt, b, sizeof b, ctx, "extension block");
  if (err) return err;
  if (b[0] == 'Y') r.rotation_speed = -1.0f;
  r.generator_voltage = LoadLe<int16_t>(b, 2);
  r.generator_current = LoadLe<int16_t>(b, 4);
  // Zero or negative values keep the header's existing values.
  if (int16_t radius = LoadLe<int16_t>(b, 18); radius > 0) h.goniometer_radius = radius;
  if (float slit = LoadVax(b, 24); slit > 0.0f) h.detector_slit_fixed = slit;
  if (float slit = LoadVax(b, 32); slit > 0.0f) h.divergence_slit_fixed = slit;
  return kOk;
}

// Blocks taken by the ranges before index: each starts a new block.
ReadStatus EarlierBlocks(SourceFile& file, int32_t index, int64_t& blocks, ReadContext& ctx) {
  blocks = 0;
  for (int32_t i = 0; i < index; ++i) {
    unsigned char set[kRangeSetSize];
    int err = ReadRangeSet(file, i, set, ctx);
    if (err) return err;
    int32_t n = 0;
    if (!RoundedPoints(LoadVax(set, 28), n)) {
      ctx.diag.Fail(CFormat("range parameter set %d gives no usable number of points", i + 1));
      return kStop;
    }
    // Rounds up: 250 points take 3 blocks, and a range of 0 points takes none.
    if (n > 0) blocks += (static_cast<int64_t>(n) + kCountsPerBlock - 1) / kCountsPerBlock;
  }
  return kOk;
}

}  // namespace

float DecodeNacsCount(int16_t word) {
  if (word >= 0) return static_cast<float>(word);
  const uint16_t bits = static_cast<uint16_t>(word);
  // A negative word keeps 13 bits of mantissa, shifted left by k-2, from 2 to 5. For 0x8003, k is
  // 4, so the count is 3 << 2 = 12.
  const int k = bits >> 13;  // 4 to 7 for a negative word
  return static_cast<float>(static_cast<int64_t>(bits & 0x1FFF) << (k - 2));
}

ReadStatus ProbeNacs(SourceFile& file, ReadContext& ctx) {
  unsigned char b[kTitleAt + kTitleSize] = {};
  std::size_t got = 0;
  int err = file.Read(b, sizeof b, got);
  if (err) return err;
  // A file shorter than word and title, or with a bad word or title, is simply not this format,
  // not an error.
  if (got < sizeof b || LoadLe<int16_t>(b, 0) != 1 || TitleHasControl(b + kTitleAt)) return kNotThisFormat;
  // Rewinding is needed because ReadNacsHeaders only reads the file-level part at offset 0.
  ctx.State<NacsState>().range_index = 0;
  return file.Seek(0);
}

ReadStatus ReadNacsHeaders(SourceFile& file, RawFileHeader& header, RawRangeHeader& range, ReadContext& ctx) {
  // Offset 0 is only seen on the call after the probe; later calls follow a data read and leave
  // the file elsewhere.
  const bool first = file.Tell() == 0;
  InitRangeHeader(range);
  int err = 0;
  if (first) {
    err = ReadFixedPart(file, header, ctx);
    if (!err) err = ChooseRange(header, ctx);
    if (err) return err;
  }
  // These defaults hold where the range set does not override them.
  range.step_size = 0.1;
  range.step_time = 1.0f;
  range.scan_type = 0;
  range.selected_wavelength = header.alpha1_wavelength;

  const int32_t index = ctx.State<NacsState>().range_index;
  unsigned char set[kRangeSetSize] = {};
  err = ReadRangeSet(file, index, set, ctx);
  if (!err) err = ApplyRangeSet(set, index, range, ctx);
  // The temperature table is 90 floats from 3454 up to 3814, so it is read only when the file
  // claims no more ranges than that.
  if (!err && header.range_count <= kMaxRangeSets) err = ReadTemperature(file, index, range, ctx);
  if (!err) err = ReadExtension(file, header, range, ctx);
  return err;
}

ReadStatus ReadNacsData(SourceFile& file, int32_t count, float* values, ReadContext& ctx) {
  ctx.values_read = 0;
  const int32_t index = ctx.State<NacsState>().range_index;
  // Without values, range_index still advances so the next header call reads the next range set.
  if (count <= 0 || !values) {
    ctx.State<NacsState>().range_index = index + 1;
    return kOk;
  }
  int64_t blocks = 0;
  // The data offset is rebuilt on each call by reading every earlier range set again.
  int err = EarlierBlocks(file, index, blocks, ctx);
  if (err) return err;
  err = file.Seek(kDataAt + kBlockSize * blocks);
  if (err) return err;

  int32_t j = 0;
  unsigned char block[kBlockSize];
  while (j < count) {
    // The last block may be partial: 250 points are read as 100, 100 and 50 counts, each read
    // taking only 2 + 2 * wanted bytes.
    const int32_t wanted = std::min(kCountsPerBlock, count - j);
    std::size_t got = 0;
    err = file.Read(block, 2 + 2 * static_cast<std::size_t>(wanted), got);
    if (err) return err;
    // A read that lacks even the block head ends the range.
    if (got < 2) break;
    const int32_t words = static_cast<int32_t>((got - 2) / 2);
    for (int32_t w = 0; w < words; ++w) values[j + w] = DecodeNacsCount(LoadLe<int16_t>(block, 2 + 2 * w));
    j += words;
    // A block shorter than asked means the file ended, so reading stops.
    if (words < wanted) break;
  }
  // Points the file lacked are set to 0, and values_read counts only the decoded ones.
  std::fill(values + j, values + count, 0.0f);
  ctx.values_read = j;
  ctx.State<NacsState>().range_index = index + 1;
  return kOk;
}

const FormatCodec& NacsCodec() {
  static const FormatCodec codec = {.code = SourceFormat{19},
                                    .name = "NACS.",
                                    .description = "NACS raw",
                                    .probe = ProbeNacs,
                                    .read_headers = ReadNacsHeaders,
                                    .read_data = ReadNacsData,
                                    .min_bytes_per_value = 2,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; no real file"};
  return codec;
}

}  // namespace talvor
