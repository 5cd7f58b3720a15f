// DIFFRAC-AT version 2 and 3 raw files ("RAW2" signature): a 256-byte file
// header, then per range a 60-byte range header with optional supplementary
// records, followed by the range's float32 intensities.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/codec.h"
#include "core/export_source.h"
#include "core/output_file.h"

namespace talvor {

ReadStatus ProbeAtV2(SourceFile& file, ReadContext& ctx);
ReadStatus ReadAtV2FileHeader(SourceFile& file, RawFileHeader& header, ReadContext& ctx);
// Reads one range header with its supplementary records at the current
// position and leaves the file at the start of the range's data.
ReadStatus ReadAtV2RangeHeader(SourceFile& file, RawRangeHeader& range, ReadContext& ctx);
// Passes over the data block of the range whose header was read last.
ReadStatus SkipAtV2Range(SourceFile& file, const RawRangeHeader& range, ReadContext& ctx);

int WriteAtV2FileHeader(OutputFile& out, const RawFileHeader& header);
int WriteAtV2RangeHeader(OutputFile& out, const RawRangeHeader& range, ExportContext& ctx);
int WriteAtV2Data(OutputFile& out, int32_t count, const float* values);

// The most points one range can hold: the count is a signed 16-bit word.
inline constexpr int32_t kAtV2MaxPoints = 32767;

// Slit word <-> slit code text and width.
struct AtV2Slit {
  double width;
  const char* code;
};
int16_t EncodeSlitCode(double width, std::string_view code);
AtV2Slit DecodeSlitCode(int16_t word);

// The format's own scan code. Writing a scan type it cannot hold adds the
// warning to console and stores a 2-theta scan.
int16_t AtV2ScanCode(int32_t scan_type, std::string& console);
int32_t ScanTypeFromAtV2Code(int16_t code);

// Detector slit position word: 0 and 1, or -1 when unknown.
int16_t AtV2DetectorSlitWord(std::string_view code);
// The code text for a word, or null to keep the record's default.
const char* DetectorSlitFromAtV2Word(int16_t word);

int16_t AtV2RotationClass(float rotation_speed);
float RotationSpeedFromAtV2Class(int16_t rotation_class);

// The 12-byte date text of the file header ("dd-Mmm-yyyy ") for a record
// date "mm/dd/yy".
std::string AtV2DateText(const RawFileHeader& header);
// Reads the date and time from the 20 bytes at file offset 168 into the
// record's "mm/dd/yy" and "hh:mm:ss".
void ReadAtV2DateTime(const unsigned char* text, RawFileHeader& header);

// The record's comment for the file's comment text (trailing spaces gone).
std::string AtV2CommentFromFile(std::string_view stored);

}  // namespace talvor
