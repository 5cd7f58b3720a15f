// DIFFRAC-AT V1 raw files. Per range one fixed record, then step_count
// float32 intensities (the same data block as DIFFRACplus). The first record
// starts with the signature "RAW "; a continuation record is the same record
// without those four bytes.
//
//   offset   0  "RAW "              (first record only)
//            4  int32  points        8  float32 step time   12 float32 step size
//           16  int32  scan flags   20  reserved
//           24  float32 2-theta, theta, chi, phi start (-1000000.0 unknown)
//           40  32 bytes sample name, space-padded
//           72  float32 K-alpha1    76  float32 K-alpha2    80  reserved
//          152  int32  ranges that follow this one
//
// The format stores no date, user, site or instrument codes: the date is the
// file's creation time, the rest fixed values.
#include "formats/instrument/diffrac_at_v1.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "core/anodes.h"
#include "core/cformat.h"
#include "formats/common/range_positions.h"
#include "formats/registry.h"
#include "formats/common/fixed_blocks.h"
#include "core/export_source.h"
#include "core/file_time.h"
#include "formats/common/byte_fields.h"
#include "formats/instrument/diffrac_at_common.h"
#include "formats/instrument/diffracplus.h"

namespace talvor {
namespace {

using AtV1State = at::RangeWalk<float>;


// The fourth byte, a space, keeps this signature apart from the "RAW2" of V2/V3. A continuation
// record has no signature and starts directly with the points word.
constexpr char kSignature[] = "RAW ";
constexpr std::size_t kSignatureSize = 4;
constexpr std::size_t kRecordSize = 156;  // first record; continuation records lack the signature

constexpr std::size_t kOffPoints = 4;
constexpr std::size_t kOffStepTime = 8;
constexpr std::size_t kOffStepSize = 12;
constexpr std::size_t kOffFlags = 16;
constexpr std::size_t kOffTwoTheta = 24;
constexpr std::size_t kOffTheta = 28;
constexpr std::size_t kOffChi = 32;
constexpr std::size_t kOffPhi = 36;
constexpr std::size_t kOffSample = 40;
constexpr std::size_t kSampleWidth = 32;
constexpr std::size_t kOffAlpha1 = 72;
constexpr std::size_t kOffAlpha2 = 76;
constexpr std::size_t kOffRangesFollow = 152;

// Bits of the int32 scan flags word at offset 16. An omega-and-chi scan sets both of its bits, and
// continuous mode adds its own bit to any scan type.
constexpr int32_t kFlagDetectorScan = 0x0400;
constexpr int32_t kFlagContinuous = 0x0800;
constexpr int32_t kFlagOmegaScan = 0x2000;
constexpr int32_t kFlagChiScan = 0x4000;

// The format keeps no intensity ratio; DIFFRAC-AT assumed this one.
constexpr double kAlphaRatio = 0.514;
constexpr double kOneOverOnePlusRatio = 0.6605019815059445;  // 1 / 1.514

// Fills the date as mm/dd/yy and the time as hh:mm:ss from the file's creation time in local time.
// tm_mon counts from 0, hence the + 1, and tm_year % 100 keeps only two year digits.
void SetCreationDate(const SourceFile& file, RawFileHeader& header) {
  std::tm local{};
  if (!FileCreationLocalTime(file, local)) return;  // the defaults stay
  SetFieldText(header.measure_date,
               CFormat("%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100));
  SetFieldText(header.measure_time, CFormat("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec));
}

void FillFileHeader(const unsigned char* rec, RawFileHeader& header) {
  header.measurement_status = 1;
  // The stored value does not count the first range, so one is added. The sum is formed in 64 bits
  // so that a stored INT32_MAX clamps rather than overflows. A negative stored value stays below 1
  // and draws the caller's warning.
  const int64_t ranges = static_cast<int64_t>(LoadLe<int32_t>(rec, kOffRangesFollow)) + 1;
  header.range_count = static_cast<int32_t>(std::min<int64_t>(ranges, std::numeric_limits<int32_t>::max()));
  SetFieldText(header.sample_name, at::PaddedText(rec, kOffSample, kSampleWidth));
  SetFieldText(header.comment, "Converted DIFFRAC-AT V1 file");
  header.goniometer_model = 0;
  header.stage_type = 0;
  header.sample_changer = 0;
  header.goniometer_control = 0;

  const double alpha1 = LoadLe<float>(rec, kOffAlpha1);
  const double alpha2 = LoadLe<float>(rec, kOffAlpha2);
  header.primary_monochromator = alpha2 == 0.0 ? 1 : 0;
  SetFieldText(header.anode_material, AtV1AnodeFor(alpha1));
  header.alpha1_wavelength = alpha1;
  header.alpha2_wavelength = alpha2;
  // With a non-zero K-alpha2 the mean weights it by 0.514: K-alpha1 1.54056 and K-alpha2 1.54439
  // give (1.54056 + 0.79382) / 1.514, about 1.54186.
  header.alpha_average = alpha2 == 0.0 ? alpha1 : (alpha1 + kAlphaRatio * alpha2) * kOneOverOnePlusRatio;
  header.alpha_ratio = kAlphaRatio;
  SetFieldText(header.wave_unit, "A");
}

// alpha1 comes from the file header through the RangeWalk state; the K-alpha1 field of the record
// being read is not consulted. Each range reports it as its selected wavelength.
void FillRangeHeader(const unsigned char* rec, float alpha1, RawRangeHeader& range) {
  InitRangeHeader(range);
  range.step_count = LoadLe<int32_t>(rec, kOffPoints);
  range.step_time = LoadLe<float>(rec, kOffStepTime);
  range.step_size = LoadLe<float>(rec, kOffStepSize);
  ScanFromAtV1Flags(LoadLe<int32_t>(rec, kOffFlags), range.scan_type, range.scan_mode);
  range.two_theta_start = at::AngleFromFile(LoadLe<float>(rec, kOffTwoTheta));
  range.theta_start = at::AngleFromFile(LoadLe<float>(rec, kOffTheta));
  range.chi_start = at::AngleFromFile(LoadLe<float>(rec, kOffChi));
  range.phi_start = at::AngleFromFile(LoadLe<float>(rec, kOffPhi));
  range.selected_wavelength = alpha1;
}

}  // namespace

// Types 0 and 1, and any type without a case, get no scan bit and so read back as type 0. Types 6
// to 8 also get no bit and add a warning to console, so an X-axis scan comes back as type 0.
int32_t AtV1ScanFlags(int32_t scan_type, int32_t scan_mode, std::string& console) {
  int32_t flags = 0;
  switch (scan_type) {
    case 2: flags = kFlagDetectorScan; break;
    case 3: flags = kFlagOmegaScan; break;
    case 4: flags = kFlagChiScan; break;
    case 5: flags = kFlagOmegaScan | kFlagChiScan; break;
    case 6: console += "WARNING: X-axis scan converted to 2theta-axis scan"; break;
    case 7: console += "WARNING: Y-axis scan converted to 2theta-axis scan"; break;
    case 8: console += "WARNING: Z-axis scan converted to 2theta-axis scan"; break;
    default: break;  // coupled scans and types the format has no flag for
  }
  if (scan_mode == 1) flags |= kFlagContinuous;
  return flags;
}

// The bits are tested in a fixed order, so every flags word maps to some type. The detector bit
// counts only when neither omega nor chi is set: 0x0400 | 0x2000 reads as 3.
void ScanFromAtV1Flags(int32_t flags, int32_t& scan_type, int32_t& scan_mode) {
  scan_mode = (flags & kFlagContinuous) ? 1 : 0;
  const bool omega = flags & kFlagOmegaScan;
  const bool chi = flags & kFlagChiScan;
  if (omega && chi) scan_type = 5;
  else if (chi) scan_type = 4;
  else if (omega) scan_type = 3;
  else if (flags & kFlagDetectorScan) scan_type = 2;
  else scan_type = 0;
}

// A null result and an anode with a line the table leaves unknown both yield an empty symbol.
const char* AtV1AnodeFor(double alpha1) {
  // DIFFRAC-AT knew the anodes whose every line the table gives.
  const AnodeLines* anode = AnodeOfAlpha1(alpha1);
  return anode && anode->all_lines_known() ? anode->symbol : "";
}

ReadStatus ProbeAtV1(SourceFile& file, ReadContext&) {
  return ProbeSignature(file, std::string_view(kSignature, kSignatureSize));
}

ReadStatus ReadAtV1FileHeader(SourceFile& file, RawFileHeader& header, ReadContext& ctx) {
  unsigned char rec[kRecordSize] = {};
  if (ReadStatus status = ReadBlock(file, rec, sizeof rec, ctx, "first record"); status != kOk) return status;
  // Seeking back to 0 lets ReadAtV1RangeHeader read this same record, signature included, as range
  // 1. Without it, the bytes after the record would be taken as range 1.
  int err = file.Seek(0);
  if (err) return err;

  InitFileHeader(header);
  SetCreationDate(file, header);
  FillFileHeader(rec, header);
  if (header.range_count < 1)
    ctx.diag.Warn(CFormat("the file says it holds %d ranges: no range was read", header.range_count));
  // ranges_read restarts at 0 so that range messages count from 1 for this file.
  ctx.State<AtV1State>().alpha1 = LoadLe<float>(rec, kOffAlpha1);
  ctx.State<AtV1State>().ranges_read = 0;
  return kOk;
}

ReadStatus ReadAtV1RangeHeader(SourceFile& file, RawRangeHeader& range, ReadContext& ctx) {
  // The counter is incremented before anything is read, so a failure message names the range being
  // read, counting from 1.
  const int32_t index = ++ctx.State<AtV1State>().ranges_read;
  unsigned char rec[kRecordSize] = {};
  unsigned char head[kSignatureSize] = {};
  std::size_t got_head = 0, got_rest = 0;
  // Four bytes are read first to decide which record this is: 156 bytes with the signature, or 152
  // without.
  int err = file.Read(head, sizeof head, got_head);
  // Only the full signature marks a first record: a continuation record of
  // 82 points also begins with 'R' (0x52).
  const bool first = got_head == kSignatureSize && std::memcmp(head, kSignature, kSignatureSize) == 0;
  const std::size_t size = first ? kRecordSize : kRecordSize - kSignatureSize;
  if (!err) {
    // The head goes to offset 0 of a first record, or to offset 4 of a continuation record where
    // the signature would stand, so the documented offsets hold for both. filled is 4 or 8, and
    // the second read takes 152 or 148 bytes. A head shorter than 4 bytes skips the second read
    // and fails the size check.
    std::memcpy(first ? rec : rec + kSignatureSize, head, got_head);
    std::size_t filled = kRecordSize - size + got_head;
    if (got_head == kSignatureSize) err = file.Read(rec + filled, kRecordSize - filled, got_rest);
  }
  const std::size_t got = got_head + got_rest;
  if (err) return err;
  // A got of 0 means the file ended between ranges; anything short of size is a cut record. kStop
  // ends reading after the message.
  if (got < size) {
    ctx.diag.Fail(got == 0 ? CFormat("file ends before the record of range %d", index)
                           : CFormat("file ends inside the record of range %d (after %zu of %zu bytes)",
                                     index, got, size));
    return kStop;
  }
  FillRangeHeader(rec, ctx.State<AtV1State>().alpha1, range);
  return kOk;
}

ReadStatus SkipAtV1Range(SourceFile& file, const RawRangeHeader& range, ReadContext& ctx) {
  const int64_t bytes = static_cast<int64_t>(range.step_count) * 4;
  if (range.step_count < 0) {
    ctx.diag.Fail(CFormat("range %d gives a negative number of points (%d)", ctx.State<AtV1State>().ranges_read,
                          range.step_count));
    return kStop;
  }
  // Comparing with the bytes remaining keeps a wrong count from skipping past the end of the file.
  // The product above is formed in 64 bits, so any int32 count fits.
  if (bytes > file.Remaining()) {
    ctx.diag.Fail(CFormat("file ends inside the data of range %d", ctx.State<AtV1State>().ranges_read));
    return kStop;
  }
  return file.Skip(bytes);
}

int WriteAtV1Header(OutputFile& out, const RawFileHeader& header, const RawRangeHeader& range,
                    ExportContext& ctx) {
  unsigned char rec[kRecordSize] = {};
  std::memcpy(rec, kSignature, kSignatureSize);
  StoreLe<int32_t>(rec, kOffPoints, range.step_count);
  StoreLe<float>(rec, kOffStepTime, range.step_time);
  StoreLe<float>(rec, kOffStepSize, static_cast<float>(range.step_size));
  StoreLe<int32_t>(rec, kOffFlags, AtV1ScanFlags(range.scan_type, range.scan_mode, ctx.console));
  StoreLe<float>(rec, kOffTwoTheta, at::AngleToFile(range.two_theta_start));
  StoreLe<float>(rec, kOffTheta, at::AngleToFile(range.theta_start));
  StoreLe<float>(rec, kOffChi, at::AngleToFile(range.chi_start));
  StoreLe<float>(rec, kOffPhi, at::AngleToFile(range.phi_start));
  // Only the first 32 bytes of the sample name fit. NULs become spaces so that PaddedText does not
  // stop early when the file is read back.
  at::StorePadded(rec, kOffSample, kSampleWidth, FieldText(header.sample_name));
  StoreLe<float>(rec, kOffAlpha1, static_cast<float>(header.alpha1_wavelength));
  StoreLe<float>(rec, kOffAlpha2, static_cast<float>(header.alpha2_wavelength));
  // The output holds exactly one range: none follows.
  StoreLe<int32_t>(rec, kOffRangesFollow, 0);
  return out.Write(rec, sizeof rec);
}

int ExportAtV1(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  // Only the first range of the document is checked, since the output holds one range.
  if (!FitsStartAndStep(doc.ranges.front(), "DIFFRAC-AT V1", ctx)) return kRefused;
  // The record's count is stored as the values actually written, so that
  // the file never announces data it does not hold.
  RawRangeHeader range = doc.range_header();
  // Without data, the record announces 0 points and WriteRawData is called with a count of 0.
  range.step_count = doc.HasData() ? doc.point_count() : 0;
  WriteAtV1Header(out, doc.file_header, range, ctx);
  // The individual write results are not returned; out.error() is what the caller sees.
  WriteRawData(out, range.step_count, doc.data());
  return out.error();
}

const FormatCodec& AtV1Codec() {
  // Built once on first call and returned by reference, so every caller shares one codec.
  // read_data is the generic ReadRawData, as the data block is plain float32 values of 4 bytes
  // each.
  static const FormatCodec codec = {.code = SourceFormat{1},
                                    .name = "DIFFRAC-AT V1.",
                                    .description = "DIFFRAC-AT V1 raw",
                                    .probe = ProbeAtV1,
                                    .read_file_header = ReadAtV1FileHeader,
                                    .read_range_header = ReadAtV1RangeHeader,
                                    .skip_range = SkipAtV1Range,
                                    .read_data = ReadRawData,
                                    .min_bytes_per_value = 4,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; real files"};
  return codec;
}

}  // namespace talvor
