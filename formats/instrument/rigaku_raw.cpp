// Rigaku binary RAW scans: files starting "FI", little-endian, float32
// counts. No file of this kind was at hand: the layout is taken from its
// public descriptions in Profex (libXrdIO/import/rigakurawimport.cpp: the
// two layouts told apart by "BU" at byte 22 or 24, the wavelengths, the
// angles, the point count and the counts) and xylib
// (xylib/rigaku_raw.cpp: the "PI" block of each scan holding its times and
// angles, and the "DA" block holding its counts), read so that both agree.
// Offsets from the start of the file:
//
//   layout with "BU" at 22 (one scan):
//     984   float64 K-alpha1, K-alpha2, K-beta (angstrom)
//     3004  float32 start, end, step (degrees)
//     3054  int32 points             3058  float32 counts
//
//   layout with "BU" at 24 (scan after scan):
//     1212  float64 K-alpha1, K-alpha2, K-beta (angstrom)
//     2136  "PI": the first scan's block; from its start
//             +30   int32 start and end time (seconds since 1970, UTC)
//             +826  float32 start, end, step (degrees)
//     3138  "DA": its data block; from its start
//             +16   int32 points         +20   float32 counts
//   Each further scan is a "PI" block after the counts of the one before,
//   with its "DA" block 1002 bytes after it, laid out as the first.
//
// The points run evenly from the start to the end angle, as both
// descriptions read them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/anodes.h"
#include "core/cformat.h"
#include "formats/common/binary_header_items.h"
#include "formats/common/byte_fields.h"
#include "formats/common/fixed_blocks.h"
#include "formats/registry.h"

namespace talvor {
namespace {

constexpr std::size_t kLayoutMarkAt[] = {22, 24};  // "BU": the one-scan and the scan-after-scan layout
constexpr std::size_t kHeadBytes = 26;
constexpr int64_t kMostPoints = 100'000'000;

// Where a layout keeps its fields.
struct Layout {
  bool blocks;            // scan after scan in PI and DA blocks
  int64_t wavelengths;    // three float64
  int64_t angles;         // float32 start, end, step of the first scan
  int64_t points;         // int32
  int64_t counts;         // float32 counts of the first scan
};

constexpr Layout kOneScan = {false, 984, 3004, 3054, 3058};
constexpr Layout kBlocks = {true, 1212, 2962, 3154, 3158};
constexpr int64_t kFirstScanBlock = 2136;      // "PI"
constexpr int64_t kTimesInBlock = 30;          // int32 start and end time
constexpr int64_t kAnglesInBlock = 826;        // float32 start, end, step
constexpr int64_t kDataBlockAfterScan = 1002;  // "DA" from "PI"
constexpr int64_t kPointsInData = 16;          // int32
constexpr int64_t kCountsInData = 20;          // float32 counts

struct ScanPlace {
  int64_t block = -1;  // the "PI" block, -1 in the one-scan layout
  int64_t angles = 0, points = 0, counts = 0;
};

ScanPlace PlaceOfBlock(int64_t block) {
  const int64_t data = block + kDataBlockAfterScan;
  return {block, block + kAnglesInBlock, data + kPointsInData, data + kCountsInData};
}

// Reads size bytes at offset; false when the file ends first.
bool ReadAt(SourceFile& file, int64_t offset, void* bytes, std::size_t size, int& err) {
  std::size_t got = 0;
  err = file.Seek(offset);
  if (!err) err = file.Read(bytes, size, got);
  return !err && got == size;
}

bool MarkAt(SourceFile& file, int64_t offset, const char* mark, int& err) {
  char two[2];
  return ReadAt(file, offset, two, 2, err) && std::memcmp(two, mark, 2) == 0;
}

// The next scan's "PI" block from offset on, whose "DA" block stands where
// the layout puts it; -1 when there is none.
int64_t NextScanBlock(SourceFile& file, int64_t from, int& err) {
  std::vector<char> bytes(64 * 1024);
  for (int64_t at = from; at + kDataBlockAfterScan + kCountsInData <= file.size();) {
    std::size_t got = 0;
    if ((err = file.Seek(at)) || (err = file.Read(bytes.data(), bytes.size(), got))) return -1;
    for (std::size_t i = 0; i + 1 < got; ++i) {
      if (bytes[i] != 'P' || bytes[i + 1] != 'I') continue;
      const int64_t block = at + static_cast<int64_t>(i);
      if (MarkAt(file, block + kDataBlockAfterScan, "DA", err)) return block;
      if (err) return -1;
    }
    if (got < 2) break;
    at += static_cast<int64_t>(got) - 1;
  }
  return -1;
}

struct ScanHeader {
  double start = 0, end = 0, stored_step = 0;
  int64_t points = 0;
  int32_t start_time = 0, end_time = 0;
  bool timed = false;
};

// The scan's angles and point count; false, with the failure noted, when
// they describe no scan or the file ends inside them.
bool ReadScanHeader(SourceFile& file, const ScanPlace& place, int number, ScanHeader& s, ReadContext& ctx, int& err) {
  unsigned char angles[12], points[4], times[8];
  const bool whole = ReadAt(file, place.angles, angles, sizeof angles, err) &&
                     ReadAt(file, place.points, points, sizeof points, err) &&
                     (place.block < 0 || ReadAt(file, place.block + kTimesInBlock, times, sizeof times, err));
  if (err) return false;
  if (!whole) {
    ctx.diag.Fail(CFormat("scan %d: the file ends inside its header (at ", number) + GroupDigits(file.size()) +
                  " bytes)");
    return false;
  }
  s.start = LoadLe<float>(angles, 0), s.end = LoadLe<float>(angles, 4), s.stored_step = LoadLe<float>(angles, 8);
  s.points = LoadLe<int32_t>(points, 0);
  if (place.block >= 0) s.start_time = LoadLe<int32_t>(times, 0), s.end_time = LoadLe<int32_t>(times, 4), s.timed = true;
  if (!std::isfinite(s.start) || !std::isfinite(s.end) || s.points < 1 || s.points > kMostPoints ||
      (s.points > 1 && !(s.end > s.start))) {
    ctx.diag.Fail(CFormat("scan %d: the header describes no scan (start %g, end %g, %lld points)", number, s.start,
                          s.end, static_cast<long long>(s.points)));
    return false;
  }
  return true;
}

// Even steps from start to end; a stored step that does not fit them is reported.
double StepOf(const ScanHeader& s, int number, ReadContext& ctx) {
  if (s.points < 2) return s.stored_step;
  const double step = (s.end - s.start) / static_cast<double>(s.points - 1);
  if (!(std::fabs(step - s.stored_step) <= 1e-4 * std::fabs(step)))
    ctx.diag.Warn(CFormat("scan %d: the stored step %g does not fit %lld points from %g to %g; the points are "
                          "spread evenly from start to end (step %g)",
                          number, s.stored_step, static_cast<long long>(s.points), s.start, s.end, step));
  return step;
}

void AddScanItems(const ScanHeader& s, SourceHeader& items) {
  AddHeaderNumber(items, "Start", s.start, "deg");
  AddHeaderNumber(items, "End", s.end, "deg");
  AddHeaderNumber(items, "Step", s.stored_step, "deg");
  AddHeaderInteger(items, "Points", s.points);
  if (!s.timed) return;
  AddHeaderInteger(items, "Start time", s.start_time, "s since 1970-01-01 UTC");
  AddHeaderInteger(items, "End time", s.end_time, "s since 1970-01-01 UTC");
}

// The scan's counts, as many as the file holds; adds the range. Returns
// the offset after its counts, or -1 on an error (err set).
int64_t ReadScan(SourceFile& file, const ScanPlace& place, const ScanHeader& s, int number, Measurement& m,
                 ReadContext& ctx, int& err) {
  const int64_t held = std::min<int64_t>(s.points, std::max<int64_t>(file.size() - place.counts, 0) / 4);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(held) * 4);
  std::size_t got = 0;
  if ((err = file.Seek(place.counts)) || (!bytes.empty() && (err = file.Read(bytes.data(), bytes.size(), got)))) return -1;
  std::vector<float> counts(got / 4);
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = LoadLe<float>(bytes.data(), 4 * i);
  RawRangeHeader r;
  InitRangeHeader(r);
  r.scan_type = 0;
  r.two_theta_start = s.start;
  r.step_size = StepOf(s, number, ctx);
  if (m.file_header.alpha1_wavelength > 0) r.selected_wavelength = m.file_header.alpha1_wavelength;
  MeasuredRange& range = m.AddRange(r, std::move(counts));
  AddScanItems(s, range.source_header);
  if (range.point_count() < s.points) {
    range.declared_points = s.points;
    ctx.diag.Warn(CFormat("scan %d: ", number) + "file ends after " + GroupDigits(range.point_count()) + " of " +
                  GroupDigits(s.points) + " points");
  }
  return place.counts + 4 * static_cast<int64_t>(range.point_count());
}

int ReadWavelengths(SourceFile& file, const Layout& layout, Measurement& m) {
  unsigned char bytes[24];
  int err = 0;
  if (!ReadAt(file, layout.wavelengths, bytes, sizeof bytes, err)) return err;
  RawFileHeader& h = m.file_header;
  const double lines[3] = {LoadLe<double>(bytes, 0), LoadLe<double>(bytes, 8), LoadLe<double>(bytes, 16)};
  double* fields[3] = {&h.alpha1_wavelength, &h.alpha2_wavelength, &h.beta_wavelength};
  const char* names[3] = {"K-alpha1", "K-alpha2", "K-beta"};
  for (int i = 0; i < 3; ++i) {
    if (lines[i] > 0 && lines[i] < 100) *fields[i] = lines[i];
    AddHeaderNumber(m.source_header, names[i], lines[i], "angstrom");
  }
  h.alpha_average = h.alpha1_wavelength;
  if (const AnodeLines* anode = AnodeOfAlpha1(h.alpha1_wavelength)) SetFieldText(h.anode_material, anode->symbol);
  return 0;
}

// Where the first scan is: the absolute offsets of the layout, read from
// its "PI" block when the block marks stand where they should.
ScanPlace FirstScan(SourceFile& file, const Layout& layout, bool& blocks_marked, int& err) {
  blocks_marked = layout.blocks && MarkAt(file, kFirstScanBlock, "PI", err) &&
                  MarkAt(file, kFirstScanBlock + kDataBlockAfterScan, "DA", err);
  if (blocks_marked) return PlaceOfBlock(kFirstScanBlock);
  return {-1, layout.angles, layout.points, layout.counts};
}

}  // namespace

ReadStatus ProbeRigakuRaw(SourceFile& file, ReadContext&) {
  char head[kHeadBytes];
  std::size_t got = 0;
  if (int err = file.Read(head, sizeof head, got)) return err;
  if (got < sizeof head || std::memcmp(head, "FI", 2) != 0) return kNotThisFormat;
  bool marked = false;
  for (std::size_t at : kLayoutMarkAt) marked = marked || std::memcmp(head + at, "BU", 2) == 0;
  return marked ? file.Seek(0) : kNotThisFormat;
}

ReadStatus ReadRigakuRaw(SourceFile& file, Measurement& m, ReadContext& ctx) {
  char head[kHeadBytes];
  if (ReadStatus status = ReadBlock(file, head, sizeof head, ctx, "Rigaku RAW header"); status != kOk) return status;
  const Layout& layout = std::memcmp(head + 24, "BU", 2) == 0 ? kBlocks : kOneScan;
  int err = 0;
  bool blocks_marked = false;
  ScanPlace place = FirstScan(file, layout, blocks_marked, err);
  if (err || (err = ReadWavelengths(file, layout, m))) return err;
  m.file_header.measurement_status = 1;
  for (int number = 1; place.counts > 0; ++number) {
    ScanHeader s;
    if (!ReadScanHeader(file, place, number, s, ctx, err)) {
      if (err) return err;
      if (number == 1) return kStop;
      ctx.diag.Warn(CFormat("only %d scans could be read: ", number - 1) + ctx.diag.failure);
      ctx.diag.failure.clear();
      break;
    }
    if (number > 1 && place.counts >= file.size()) {
      ctx.diag.Warn(CFormat("scan %d: the file ends before its first count; the scan is left out", number));
      break;
    }
    const int64_t after = ReadScan(file, place, s, number, m, ctx, err);
    if (err) return err;
    const int64_t next = blocks_marked && !m.ranges.back().incomplete() ? NextScanBlock(file, after, err) : -1;
    if (err) return err;
    place = next >= 0 ? PlaceOfBlock(next) : ScanPlace{-1, 0, 0, -1};
  }
  if (m.ranges.front().values.empty()) {
    ctx.diag.Fail("the file ends before the first count");
    return kStop;
  }
  return kOk;
}

const FormatCodec& RigakuRawCodec() {
  static const FormatCodec codec = {.code = SourceFormat{72},
                                    .name = "Rigaku RAW.",
                                    .description = "Rigaku binary RAW",
                                    .probe = ProbeRigakuRaw,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 4,
                                    .available = true,
                                    .read_measurement = ReadRigakuRaw,
                                    .layout = "public descriptions (Profex, xylib); no real file"};
  return codec;
}

}  // namespace talvor
