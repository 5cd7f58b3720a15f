// DIFFRAC-AT V2/V3 raw files. Little-endian, packed without alignment.
//
// File header, 256 bytes:
//     0 "RAW2"          4 int32 ranges       8 sample name (32, space-padded)
//    40 comment (128, space-padded)        168 date "dd-Mmm-yyyy "
//   180 time "hh:mm:ss"   188 anode (2)     190 float32 K-alpha1
//   194 float32 K-alpha2  198 float32 ratio 202 int16 theta/theta (-1 yes)
//   206 float32 K-beta    210 reserved
//
// Range header, 60 bytes and then supplementary records, each an int16
// type, an int16 content length and the content; the length word at 0
// counts the records too:
//     0 int16 length      2 int16 points    4 int16 scan code  6 int16 scan mode
//     8 float32 step time 12 float32 step size
//    16 float32 2-theta, theta, chi, phi, x, y start (-1000000.0 unknown)
//    40 int16 divergence slit   42 int16 anti-scatter slit
//    44 int16 detector slit position        46 int16 temperature, K
//    48..57 reserved      58 int16 rotation speed class
//
// Range values live in 16-bit words and classes, so most of this file is the
// conversion between those and the record.
#include "formats/instrument/diffrac_at_v2.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/calendar.h"
#include "core/cformat.h"
#include "formats/common/range_positions.h"
#include "formats/registry.h"
#include "formats/common/fixed_blocks.h"
#include "core/export_source.h"
#include "formats/common/byte_fields.h"
#include "formats/instrument/diffrac_at_common.h"
#include "formats/instrument/diffracplus.h"

namespace talvor {
namespace {

using AtV2State = at::RangeWalk<double>;


// The 256-byte file header is followed, per range, by a 60-byte fixed range header, its
// supplementary records and then step_count float32 intensities.
constexpr char kSignature[] = "RAW2";
constexpr std::size_t kSignatureSize = 4;
constexpr std::size_t kFileHeaderBytes = 256;
constexpr std::size_t kFixedRangeBytes = 60;

// File header offsets.
constexpr std::size_t kOffRanges = 4;
constexpr std::size_t kOffSample = 8;
constexpr std::size_t kSampleWidth = 32;
constexpr std::size_t kOffComment = 40;
constexpr std::size_t kCommentWidth = 128;
constexpr std::size_t kOffDate = 168;
constexpr std::size_t kDateWidth = 12;
constexpr std::size_t kDateTimeWidth = 20;  // date and time as real files hold them
constexpr std::size_t kOffTime = 180;
constexpr std::size_t kTimeWidth = 8;
constexpr std::size_t kOffAnode = 188;
constexpr std::size_t kAnodeWidth = 2;
constexpr std::size_t kOffAlpha1 = 190;
constexpr std::size_t kOffAlpha2 = 194;
constexpr std::size_t kOffRatio = 198;
constexpr std::size_t kOffThetaTheta = 202;
constexpr std::size_t kOffBeta = 206;

// Range header offsets.
constexpr std::size_t kOffLength = 0;
constexpr std::size_t kOffPoints = 2;
constexpr std::size_t kOffScanCode = 4;
constexpr std::size_t kOffScanMode = 6;
constexpr std::size_t kOffStepTime = 8;
constexpr std::size_t kOffStepSize = 12;
constexpr std::size_t kOffTwoTheta = 16;
constexpr std::size_t kOffTheta = 20;
constexpr std::size_t kOffChi = 24;
constexpr std::size_t kOffPhi = 28;
constexpr std::size_t kOffX = 32;
constexpr std::size_t kOffY = 36;
constexpr std::size_t kOffDivergence = 40;
constexpr std::size_t kOffAntiscatter = 42;
constexpr std::size_t kOffDetectorSlit = 44;
constexpr std::size_t kOffTemperature = 46;
constexpr std::size_t kOffRotation = 58;

// Supplementary record types and their content sizes.
constexpr int16_t kDetectorRecord = 1;
constexpr int16_t kGeneratorRecord = 2;
constexpr int16_t kDelayRecord = 6;
constexpr int16_t kDetectorRecordBytes = 10;
constexpr int16_t kGeneratorRecordBytes = 4;
constexpr int16_t kDelayRecordBytes = 4;
constexpr std::size_t kRecordHeadBytes = 4;

// Slit words: any negative word means not connected, 32767 and 32766 name the variable slits and 0
// means unknown. Words 1 to 32765 give a fixed width of 0.1 * 1.01^word degrees, so word 70 is
// about 0.2007 deg.
constexpr int16_t kSlitNotConnected = -32768;
constexpr int16_t kSlitV20 = 32767;
constexpr int16_t kSlitV6 = 32766;
constexpr int16_t kSlitLargestFix = 32765;
constexpr double kSlitBase = 0.1;
constexpr double kSlitRatio = 1.01;

// Case-insensitive prefix test. An empty prefix always matches, and text shorter than the prefix
// never does.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// A value truncated toward zero for a 16-bit word. Values beyond the word's
// range are held at its ends (a temperature of 40,000 K is stored 32,767,
// never wrapped to a negative one); NaN stores 0.
int16_t TruncToWord(double value) {
  if (std::isnan(value)) return 0;
  double t = std::trunc(value);
  if (t < std::numeric_limits<int16_t>::min()) t = std::numeric_limits<int16_t>::min();
  if (t > std::numeric_limits<int16_t>::max()) t = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(t);
}

// The value goes through double, so an int32 beyond the word is held at its ends: 70000 stores
// 32767.
int16_t SaturatedWord(int32_t value) { return TruncToWord(static_cast<double>(value)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "hh:mm" or "hh:mm:ss" at the start of text, as "hh:mm:ss".
bool ParseClock(std::string_view text, std::string& clock) {
  if (text.size() < 5 || !IsDigit(text[0]) || !IsDigit(text[1]) || text[2] != ':' || !IsDigit(text[3]) ||
      !IsDigit(text[4]))
    return false;
  clock = std::string(text.substr(0, 5)) + ":00";
  if (text.size() >= 8 && text[5] == ':' && IsDigit(text[6]) && IsDigit(text[7])) {
    clock[6] = text[6];
    clock[7] = text[7];
  }
  return true;
}

// Reads the content of a known supplementary record into the range.
ReadStatus ReadKnownRecord(SourceFile& file, int16_t type, RawRangeHeader& range) {
  // The buffer fits the largest known content, 10 bytes, and the delay record reads 4 bytes like
  // the generator record. Only the known size is read; the caller then seeks by the declared
  // length, so the extra bytes of a longer record stay unread.
  unsigned char content[kDetectorRecordBytes] = {};
  const std::size_t size = type == kDetectorRecord ? kDetectorRecordBytes : kGeneratorRecordBytes;
  std::size_t got = 0;
  int err = file.Read(content, size, got);
  if (err) return err;
  if (type == kDetectorRecord) {
    const int16_t w3 = LoadLe<int16_t>(content, 6);
    const int16_t w4 = LoadLe<int16_t>(content, 8);
    range.detector2 = LoadLe<int16_t>(content, 0);
    range.amplifier_gain = LoadLe<int16_t>(content, 2);
    range.high_voltage = LoadLe<int16_t>(content, 4);
    // Millivolts to volts, in single precision.
    range.lower_level = static_cast<float>(w3) * 0.001f;
    range.upper_level = static_cast<float>(w3 + w4) * 0.001f;
  } else if (type == kGeneratorRecord) {
    range.generator_voltage = LoadLe<int16_t>(content, 0);
    range.generator_current = LoadLe<int16_t>(content, 2);
  } else {
    range.delay_time = LoadLe<float>(content, 0);
  }
  return kOk;
}

// Content sizes of the record types that are read. -1 marks a type that is passed over without a
// warning.
int16_t KnownRecordBytes(int16_t type) {
  switch (type) {
    case kDetectorRecord: return kDetectorRecordBytes;
    case kGeneratorRecord: return kGeneratorRecordBytes;
    case kDelayRecord: return kDelayRecordBytes;
    default: return -1;
  }
}

// Walks the supplementary records between the fixed part and end (the
// range header's own length). Every record is passed over by its declared
// length, so each step advances by at least its 4-byte type and length.
ReadStatus ReadSupplementaryRecords(SourceFile& file, int64_t end, int32_t index, RawRangeHeader& range,
                                    ReadContext& ctx) {
  int64_t pos = file.Tell();
  while (pos < end) {
    // Fewer than 4 bytes cannot hold a record head; they are reported and left to the final seek.
    if (end - pos < static_cast<int64_t>(kRecordHeadBytes)) {
      ctx.diag.Warn(CFormat("range %d: %lld stray bytes after its supplementary records were passed over",
                            index, static_cast<long long>(end - pos)));
      break;
    }
    unsigned char head[kRecordHeadBytes] = {};
    std::size_t got = 0;
    int err = file.Read(head, sizeof head, got);
    if (err) return err;
    const int16_t type = LoadLe<int16_t>(head, 0);
    const int16_t length = LoadLe<int16_t>(head, 2);
    const int64_t next = pos + static_cast<int64_t>(kRecordHeadBytes) + length;
    // next is formed in 64 bits, so no length overflows it. With a header length of 74, a detector
    // record at start+60 declaring 10 bytes ends exactly at start+74 and is accepted.
    if (length < 0 || next > end) {
      ctx.diag.Warn(CFormat("range %d: supplementary record of type %d declares %d bytes, which do not fit "
                            "its range header; the rest of the range header was passed over",
                            index, type, length));
      break;
    }
    const int16_t known = KnownRecordBytes(type);
    // A known type is read only when its declared length holds the whole content. A shorter one is
    // warned about and passed over, so no field is filled from the bytes of another record.
    if (known > 0 && length >= known) {
      err = ReadKnownRecord(file, type, range);
      if (err) return err;
    } else if (known > 0) {
      ctx.diag.Warn(CFormat("range %d: supplementary record of type %d holds %d bytes, fewer than its %d; "
                            "it was passed over", index, type, length, known));
    }
    // Seeking to next, rather than relying on the bytes read, keeps the walk aligned whatever the
    // content size.
    pos = next;
    err = file.Seek(pos);
    if (err) return err;
  }
  // Whether the loop finished or broke off, the file ends at the end of the range header, where
  // the intensities start.
  return file.Seek(end);
}

void FillRangeFromFixedPart(const unsigned char* f, double alpha1, RawRangeHeader& range) {
  InitRangeHeader(range);
  // The point count is a signed 16-bit word, so a range holds at most 32767 points. A count may
  // also be negative, which SkipAtV2Range refuses.
  range.step_count = LoadLe<int16_t>(f, kOffPoints);
  const int16_t scan_code = LoadLe<int16_t>(f, kOffScanCode);
  range.scan_type = ScanTypeFromAtV2Code(scan_code);
  if (range.scan_type == 129 || range.scan_type == 130) range.detector = 5;  // PSD
  range.scan_mode = LoadLe<int16_t>(f, kOffScanMode);
  range.step_time = LoadLe<float>(f, kOffStepTime);
  range.step_size = LoadLe<float>(f, kOffStepSize);
  range.two_theta_start = at::AngleFromFile(LoadLe<float>(f, kOffTwoTheta));
  range.theta_start = at::AngleFromFile(LoadLe<float>(f, kOffTheta));
  range.chi_start = at::AngleFromFile(LoadLe<float>(f, kOffChi));
  range.phi_start = at::AngleFromFile(LoadLe<float>(f, kOffPhi));
  range.x_start = at::AngleFromFile(LoadLe<float>(f, kOffX));
  range.y_start = at::AngleFromFile(LoadLe<float>(f, kOffY));
  const AtV2Slit divergence = DecodeSlitCode(LoadLe<int16_t>(f, kOffDivergence));
  range.divergence_slit_start = divergence.width;
  SetFieldText(range.divergence_slit_code, divergence.code);
  const AtV2Slit antiscatter = DecodeSlitCode(LoadLe<int16_t>(f, kOffAntiscatter));
  range.antiscatter_slit_start = antiscatter.width;
  SetFieldText(range.antiscatter_slit_code, antiscatter.code);
  // Detector slit words other than 0 and 1 leave the code field as InitRangeHeader set it.
  if (const char* slit = DetectorSlitFromAtV2Word(LoadLe<int16_t>(f, kOffDetectorSlit)))
    SetFieldText(range.detector_slit_code, slit);
  range.temperature = LoadLe<int16_t>(f, kOffTemperature);
  range.rotation_speed = RotationSpeedFromAtV2Class(LoadLe<int16_t>(f, kOffRotation));
  range.selected_wavelength = alpha1;
}

void FillFileHeader(const unsigned char* h, RawFileHeader& header) {
  header.measurement_status = 1;
  header.range_count = LoadLe<int32_t>(h, kOffRanges);
  SetFieldText(header.sample_name, at::PaddedText(h, kOffSample, kSampleWidth));
  ReadAtV2DateTime(h + kOffDate, header);
  SetFieldText(header.comment, AtV2CommentFromFile(at::PaddedText(h, kOffComment, kCommentWidth)));
  // A theta/theta word of -1 gives goniometer model 1; any other value gives 0.
  header.goniometer_model = LoadLe<int16_t>(h, kOffThetaTheta) == -1 ? 1 : 0;
  header.stage_type = 0;
  header.sample_changer = 0;
  header.goniometer_control = 0;
  // The two anode bytes go to SetFieldText as they stand, not through PaddedText.
  SetFieldText(header.anode_material, std::string_view(reinterpret_cast<const char*>(h + kOffAnode), kAnodeWidth));

  const double alpha1 = LoadLe<float>(h, kOffAlpha1);
  const double alpha2 = LoadLe<float>(h, kOffAlpha2);
  const double ratio = LoadLe<float>(h, kOffRatio);
  header.primary_monochromator = alpha2 == 0.0 ? 1 : 0;
  // A ratio of -1 would divide by zero; the mean then falls back to K-alpha1.
  header.alpha_average = (alpha2 == 0.0 || ratio == -1.0) ? alpha1 : (alpha1 + ratio * alpha2) / (ratio + 1.0);
  header.alpha1_wavelength = alpha1;
  header.alpha2_wavelength = alpha2;
  header.beta_wavelength = LoadLe<float>(h, kOffBeta);
  header.alpha_ratio = ratio;
  SetFieldText(header.wave_unit, "A");
}

}  // namespace

// ---- Conversions between the file's words and the record ----

int16_t EncodeSlitCode(double width, std::string_view code) {
  // Codes are matched by prefix, ignoring case, in this order. The width is used only for fixed
  // slits.
  if (StartsWithNoCase(code, "n.c.")) return kSlitNotConnected;
  if (StartsWithNoCase(code, "V20")) return kSlitV20;
  if (StartsWithNoCase(code, "V6")) return kSlitV6;
  if (StartsWithNoCase(code, "Unkn")) return 0;
  if (!StartsWithNoCase(code, "fix")) return 0;  // a code the format has no word for: unknown
  // Fixed widths step by 1 % from 0.1 deg. The small allowance keeps a width
  // read from a word on that word when it is written again. Widths below the
  // first step store "unknown"; none may reach the words of V6, V20 or n.c.
  const double steps = std::log(10.0 * width) / std::log(kSlitRatio);
  if (!(steps >= 0.0)) return 0;
  if (steps >= kSlitLargestFix) return kSlitLargestFix;
  return static_cast<int16_t>(std::trunc(steps + 1e-6));
}

AtV2Slit DecodeSlitCode(int16_t word) {
  // Any negative word, not only -32768, reads as not connected with a width of 9999.0. Unknown and
  // the variable slits read with a width of 0.
  if (word < 0) return {9999.0, "n.c."};
  if (word == 0) return {0.0, "Unkn"};
  if (word == kSlitV6) return {0.0, "V6"};
  if (word == kSlitV20) return {0.0, "V20"};
  return {kSlitBase * std::pow(kSlitRatio, word), "fix"};
}

// Types 0 and 1 both become 10, which ScanTypeFromAtV2Code maps back to 0. A Z-axis or unlisted
// type is written as code 1 with a warning and comes back as type 2.
int16_t AtV2ScanCode(int32_t scan_type, std::string& console) {
  switch (scan_type) {
    case 0: case 1: return 10;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    case 8:
      console += "WARNING: Z-axis scan converted to 2theta-axis scan";
      return 1;
    case 129: return 8;
    case 130: return 9;
    default:
      console += "WARNING: unknown-axis scan converted to 2theta-axis scan";
      return 1;
  }
}

// Codes 7 and 10, and any other unlisted code, read as type 0.
int32_t ScanTypeFromAtV2Code(int16_t code) {
  switch (code) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 8: return 129;
    case 9: return 130;
    default: return 0;
  }
}

// Codes starting with neither In nor Out store -1.
int16_t AtV2DetectorSlitWord(std::string_view code) {
  if (StartsWithNoCase(code, "In")) return 0;
  if (StartsWithNoCase(code, "Out")) return 1;
  return -1;
}

const char* DetectorSlitFromAtV2Word(int16_t word) {
  // The reverse of the writer's mapping: files of DIFFRAC-AT read this way.
  if (word == 0) return "Out";
  if (word == 1) return "In";
  return nullptr;
}

// Each class bound sits 0.1 above the speed that class reads back as, so the speeds 15, 30, 60 and
// 120 survive a round trip. A speed of 10 becomes class 1 and reads back as 15; 0 or less gives
// class 0.
int16_t AtV2RotationClass(float rotation_speed) {
  if (rotation_speed > 60.1f) return 4;
  if (rotation_speed > 30.1f) return 3;
  if (rotation_speed > 15.1f) return 2;
  if (rotation_speed > 0.1f) return 1;
  return 0;
}

float RotationSpeedFromAtV2Class(int16_t rotation_class) {
  switch (rotation_class) {
    case 1: return 15.0f;
    case 2: return 30.0f;
    case 3: return 60.0f;
    case 4: return 120.0f;
    default: return 0.0f;
  }
}

// Builds the 12-character "dd-Mmm-yyyy " field from the record's mm/dd/yy text by position. atoi
// reads the month number and stops at the first '/'. When MonthAbbreviation gives nothing, the
// placeholder "Mmm" stays.
std::string AtV2DateText(const RawFileHeader& header) {
  const char* date = header.measure_date;  // "mm/dd/yy", NUL-padded
  std::string text = "dd-Mmm-19yy ";
  text[0] = date[3];
  text[1] = date[4];
  const int month = std::atoi(std::string(FieldText(header.measure_date)).c_str());
  if (const char* name = MonthAbbreviation(month)) text.replace(3, 3, name);
  text[9] = date[6];
  text[10] = date[7];
  // Two-digit years below 60 belong to this century.
  if (static_cast<unsigned char>(date[6]) < '6') text.replace(7, 2, "20");
  return text;
}

void ReadAtV2DateTime(const unsigned char* bytes, RawFileHeader& header) {
  // The layout puts "dd-Mmm-yyyy " at 168 and the time at 180, but files
  // also hold "dd-mm-yyyy" with the time right after it.
  const std::string_view text(reinterpret_cast<const char*>(bytes), kDateTimeWidth);
  // The month is first read as a three-letter name at offset 3. When that gives 0 and two digits
  // followed by '-' stand there, the numeric layout is taken and the year starts one byte earlier.
  // A month outside 1 to 12 stores 00.
  int month = MonthFromName(text.substr(3, 3));
  std::size_t year_at = 7;
  if (month == 0 && IsDigit(text[3]) && IsDigit(text[4]) && text[5] == '-') {
    const int number = (text[3] - '0') * 10 + (text[4] - '0');
    month = number >= 1 && number <= 12 ? number : 0;
    year_at = 6;
  }
  std::string date = "00/00/00";
  date[0] = static_cast<char>('0' + month / 10);
  date[1] = static_cast<char>('0' + month % 10);
  // Only the last two year digits are kept, at year_at + 2 and + 3, so both layouts give mm/dd/yy.
  date[3] = text[0];
  date[4] = text[1];
  date[6] = text[year_at + 2];
  date[7] = text[year_at + 3];
  SetFieldText(header.measure_date, date);

  // The time is looked for right after the year, past any spaces. If no clock stands there, the
  // fixed time field at 180 (12 bytes into this slice) is used, and an empty one leaves the
  // default.
  std::size_t pos = year_at + 4;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::string clock;
  if (ParseClock(text.substr(pos), clock)) {
    SetFieldText(header.measure_time, clock);
  } else {
    std::string_view stored = at::PaddedText(bytes, kOffTime - kOffDate, kTimeWidth);
    if (!stored.empty()) SetFieldText(header.measure_time, stored);
  }
}

// A non-empty comment gets a closing period if it lacks one, then a space and the conversion note:
// "ab" becomes "ab. Converted DIFFRAC-AT V2 file".
std::string AtV2CommentFromFile(std::string_view stored) {
  std::string comment(stored);
  if (!comment.empty()) {
    if (comment.back() != '.') comment += '.';
    comment += ' ';
  }
  comment += "Converted DIFFRAC-AT V2 file";
  return comment;
}

// ---- Reading ----

ReadStatus ProbeAtV2(SourceFile& file, ReadContext&) {
  return ProbeSignature(file, std::string_view(kSignature, kSignatureSize));
}

// Unlike V1, the file is left after the 256-byte header, at the first range header.
ReadStatus ReadAtV2FileHeader(SourceFile& file, RawFileHeader& header, ReadContext& ctx) {
  unsigned char h[kFileHeaderBytes] = {};
  if (ReadStatus status = ReadBlock(file, h, sizeof h, ctx, "file header"); status != kOk) return status;
  InitFileHeader(header);
  FillFileHeader(h, header);
  if (header.range_count < 1)
    ctx.diag.Warn(CFormat("the file says it holds %d ranges: no range was read", header.range_count));
  // K-alpha1 is kept for every range header, and ranges_read restarts so that range messages count
  // from 1.
  ctx.State<AtV2State>().alpha1 = LoadLe<float>(h, kOffAlpha1);
  ctx.State<AtV2State>().ranges_read = 0;
  return kOk;
}

ReadStatus ReadAtV2RangeHeader(SourceFile& file, RawRangeHeader& range, ReadContext& ctx) {
  const int32_t index = ++ctx.State<AtV2State>().ranges_read;
  // start is taken before the fixed part is read, since the length word counts from the start of
  // the range header.
  const int64_t start = file.Tell();
  unsigned char fixed[kFixedRangeBytes] = {};
  std::size_t got = 0;
  int err = file.Read(fixed, sizeof fixed, got);
  if (err) return err;
  if (got < sizeof fixed) {
    ctx.diag.Fail(got == 0 ? CFormat("file ends before the header of range %d", index)
                           : CFormat("file ends inside the header of range %d (after %zu of %zu bytes)",
                                     index, got, sizeof fixed));
    return kStop;
  }
  FillRangeFromFixedPart(fixed, ctx.State<AtV2State>().alpha1, range);

  const int16_t length = LoadLe<int16_t>(fixed, kOffLength);
  // Only a length above 60 announces supplementary records; a length of 60 or less leaves the file
  // right after the fixed part. Being an int16, length puts end at most 32767 bytes past start.
  if (length > static_cast<int16_t>(kFixedRangeBytes)) {
    const int64_t end = start + length;
    // end is checked against the file size before the walk, so the walk's reads and seeks stay
    // inside the file.
    if (end > file.size()) {
      ctx.diag.Fail(CFormat("the supplementary records of range %d (%d bytes) run past the end of the file",
                            index, length - static_cast<int>(kFixedRangeBytes)));
      return kStop;
    }
    err = ReadSupplementaryRecords(file, end, index, range, ctx);
    if (err) return err;
  }
  return kOk;
}

ReadStatus SkipAtV2Range(SourceFile& file, const RawRangeHeader& range, ReadContext& ctx) {
  // The sign is checked before the byte count is formed, and the count is then compared with the
  // bytes remaining, so a bad count never skips past the end.
  if (range.step_count < 0) {
    ctx.diag.Fail(CFormat("range %d gives a negative number of points (%d)", ctx.State<AtV2State>().ranges_read,
                          range.step_count));
    return kStop;
  }
  const int64_t bytes = static_cast<int64_t>(range.step_count) * 4;
  if (bytes > file.Remaining()) {
    ctx.diag.Fail(CFormat("file ends inside the data of range %d", ctx.State<AtV2State>().ranges_read));
    return kStop;
  }
  return file.Skip(bytes);
}

// ---- Writing ----

int WriteAtV2FileHeader(OutputFile& out, const RawFileHeader& header) {
  // Fields not set below, including the reserved bytes from 210, stay zero.
  unsigned char h[kFileHeaderBytes] = {};
  std::memcpy(h, kSignature, kSignatureSize);
  // The output holds exactly the one range written after this header.
  StoreLe<int32_t>(h, kOffRanges, 1);
  at::StorePadded(h, kOffSample, kSampleWidth, FieldText(header.sample_name));
  at::StorePadded(h, kOffComment, kCommentWidth, FieldText(header.comment));
  std::memcpy(h + kOffDate, AtV2DateText(header).data(), kDateWidth);
  // The time and the anode are copied byte for byte from the record's fields, with no padding
  // applied.
  std::memcpy(h + kOffTime, header.measure_time, kTimeWidth);
  std::memcpy(h + kOffAnode, header.anode_material, kAnodeWidth);
  StoreLe<float>(h, kOffAlpha1, static_cast<float>(header.alpha1_wavelength));
  StoreLe<float>(h, kOffAlpha2, static_cast<float>(header.alpha2_wavelength));
  StoreLe<float>(h, kOffRatio, static_cast<float>(header.alpha_ratio));
  StoreLe<int16_t>(h, kOffThetaTheta, header.goniometer_model == 1 ? -1 : 0);
  StoreLe<float>(h, kOffBeta, static_cast<float>(header.beta_wavelength));
  return out.Write(h, sizeof h);
}

namespace {

// The fixed part of a range header; `length` counts the optional records too.
void WriteAtV2FixedRange(OutputFile& out, const RawRangeHeader& range, int16_t length, ExportContext& ctx) {
  unsigned char f[kFixedRangeBytes] = {};
  StoreLe<int16_t>(f, kOffLength, length);
  // The count is narrowed to int16 here; ExportAtV2 has already refused counts above
  // kAtV2MaxPoints.
  StoreLe<int16_t>(f, kOffPoints, static_cast<int16_t>(range.step_count));
  StoreLe<int16_t>(f, kOffScanCode, AtV2ScanCode(range.scan_type, ctx.console));
  // Values passed through SaturatedWord or TruncToWord are held at the ends of the 16-bit word
  // instead of wrapping.
  StoreLe<int16_t>(f, kOffScanMode, SaturatedWord(range.scan_mode));
  StoreLe<float>(f, kOffStepTime, range.step_time);
  StoreLe<float>(f, kOffStepSize, static_cast<float>(range.step_size));
  StoreLe<float>(f, kOffTwoTheta, at::AngleToFile(range.two_theta_start));
  StoreLe<float>(f, kOffTheta, at::AngleToFile(range.theta_start));
  StoreLe<float>(f, kOffChi, at::AngleToFile(range.chi_start));
  StoreLe<float>(f, kOffPhi, at::AngleToFile(range.phi_start));
  StoreLe<float>(f, kOffX, at::AngleToFile(range.x_start));
  StoreLe<float>(f, kOffY, at::AngleToFile(range.y_start));
  StoreLe<int16_t>(f, kOffDivergence,
                 EncodeSlitCode(range.divergence_slit_start, FieldText(range.divergence_slit_code)));
  StoreLe<int16_t>(f, kOffAntiscatter,
                 EncodeSlitCode(range.antiscatter_slit_start, FieldText(range.antiscatter_slit_code)));
  StoreLe<int16_t>(f, kOffDetectorSlit, AtV2DetectorSlitWord(FieldText(range.detector_slit_code)));
  StoreLe<int16_t>(f, kOffTemperature, TruncToWord(range.temperature));
  StoreLe<int16_t>(f, kOffRotation, AtV2RotationClass(range.rotation_speed));
  // The write's result is not returned; WriteAtV2RangeHeader reports out.error() after all parts
  // are written.
  out.Write(f, sizeof f);
}

void WriteAtV2DetectorRecord(OutputFile& out, const RawRangeHeader& range) {
  unsigned char r[kRecordHeadBytes + kDetectorRecordBytes] = {};
  StoreLe<int16_t>(r, 0, kDetectorRecord);
  StoreLe<int16_t>(r, 2, kDetectorRecordBytes);
  StoreLe<int16_t>(r, 4, SaturatedWord(range.detector2));
  StoreLe<int16_t>(r, 6, TruncToWord(range.amplifier_gain));
  StoreLe<int16_t>(r, 8, TruncToWord(range.high_voltage));
  // Volts to millivolts, in single precision.
  StoreLe<int16_t>(r, 10, TruncToWord(range.lower_level * 1000.0f));
  // The window width is stored as upper minus lower level, so 0.5 V and 2.0 V give words 500 and
  // 1500, which the reader sums back.
  StoreLe<int16_t>(r, 12, TruncToWord((range.upper_level - range.lower_level) * 1000.0f));
  out.Write(r, sizeof r);
}

void WriteAtV2GeneratorRecord(OutputFile& out, const RawRangeHeader& range) {
  unsigned char r[kRecordHeadBytes + kGeneratorRecordBytes] = {};
  StoreLe<int16_t>(r, 0, kGeneratorRecord);
  StoreLe<int16_t>(r, 2, kGeneratorRecordBytes);
  StoreLe<int16_t>(r, 4, SaturatedWord(range.generator_voltage));
  StoreLe<int16_t>(r, 6, SaturatedWord(range.generator_current));
  out.Write(r, sizeof r);
}

void WriteAtV2DelayRecord(OutputFile& out, const RawRangeHeader& range) {
  unsigned char r[kRecordHeadBytes + kDelayRecordBytes] = {};
  StoreLe<int16_t>(r, 0, kDelayRecord);
  StoreLe<int16_t>(r, 2, kDelayRecordBytes);
  StoreLe<float>(r, 4, range.delay_time);
  out.Write(r, sizeof r);
}

}  // namespace

// The fixed part, then the detector, generator and delay records the range has.
int WriteAtV2RangeHeader(OutputFile& out, const RawRangeHeader& range, ExportContext& ctx) {
  // A record is written only when its values differ from the defaults: a high voltage of 9999, a
  // generator voltage of 9999 or a delay of 0 or less leaves it out. With all three records,
  // length is 60 + 14 + 8 + 8 = 90 bytes, which the reader walks.
  const bool detector_record = range.high_voltage != 9999.0f;
  const bool generator_record = range.generator_voltage != 9999;
  const bool delay_record = range.delay_time > 0.0f;
  const int16_t length = static_cast<int16_t>(
      kFixedRangeBytes + (detector_record ? kRecordHeadBytes + kDetectorRecordBytes : 0) +
      (generator_record ? kRecordHeadBytes + kGeneratorRecordBytes : 0) +
      (delay_record ? kRecordHeadBytes + kDelayRecordBytes : 0));
  // The records follow in the order their bytes are counted; the reader accepts them in any order.
  WriteAtV2FixedRange(out, range, length, ctx);
  if (detector_record) WriteAtV2DetectorRecord(out, range);
  if (generator_record) WriteAtV2GeneratorRecord(out, range);
  if (delay_record) WriteAtV2DelayRecord(out, range);
  return out.error();
}

int WriteAtV2Data(OutputFile& out, int32_t count, const float* values) {
  // Nothing is written for an empty range or missing data, and 0 is returned.
  if (count <= 0 || !values) return 0;
  return out.Write(values, static_cast<std::size_t>(count) * 4);
}

int ExportAtV2(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  if (!FitsStartAndStep(doc.ranges.front(), "DIFFRAC-AT V2/V3", ctx)) return kRefused;
  const int32_t count = doc.HasData() ? doc.point_count() : 0;
  // A count above kAtV2MaxPoints is refused before any byte is written, since the file's count is
  // a 16-bit word.
  if (count > kAtV2MaxPoints) {
    ctx.refusal = "a DIFFRAC-AT V2/V3 range holds at most 32,767 points; this one has " + GroupDigits(count);
    return kRefused;
  }
  // The count is stored as the values actually written, so that the file
  // never announces data it does not hold.
  RawRangeHeader range = doc.range_header();
  range.step_count = count;
  WriteAtV2FileHeader(out, doc.file_header);
  WriteAtV2RangeHeader(out, range, ctx);
  // The three writes' own results are not checked; out.error() is returned once all are done.
  WriteAtV2Data(out, count, doc.data());
  return out.error();
}

const FormatCodec& AtV2Codec() {
  // Built once on first call and shared by every caller. The data step reuses ReadRawData, as the
  // intensities are plain float32 values.
  static const FormatCodec codec = {.code = SourceFormat{2},
                                    .name = "DIFFRAC-AT V2/V3.",
                                    .description = "DIFFRAC-AT V2/V3 raw",
                                    .probe = ProbeAtV2,
                                    .read_file_header = ReadAtV2FileHeader,
                                    .read_range_header = ReadAtV2RangeHeader,
                                    .skip_range = SkipAtV2Range,
                                    .read_data = ReadRawData,
                                    .min_bytes_per_value = 4,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; real files"};
  return codec;
}

}  // namespace talvor
