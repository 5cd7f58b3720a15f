// Philips UDF text files: keyword lines ("Keyword,value,/"), a line that
// begins with "RawScan", then the intensities as numbers separated by
// spaces, commas or semicolons. There is no signature: a file is UDF when
// its keyword section reaches a "RawScan" line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/codec.h"

namespace talvor {

// Longest line ReadUdfLine stores; a longer line continues as the next one.
inline constexpr std::size_t kUdfLineLimit = 512;
// A keyword section longer than this without "RawScan" is not UDF: the
// probe, tried last on every unrecognised file, gives up there.
inline constexpr int64_t kUdfKeywordSectionLimit = int64_t{1} << 20;

// What a recognised keyword line sets.
enum class UdfTarget {
  Ignored,
  SampleName,
  Site,
  Comment,
  Anode,
  Alpha1,
  Alpha2,
  AlphaRatio,
  ReceivingSlit,
  GeneratorVoltage,
  TubeCurrent,
  FileDateTime,
  DataAngleRange,
  ScanStepSize,
  ScanType,
  ScanStepTime,
  RawScan,
};

struct UdfKeyword {
  const char* keyword;  // compared, case-sensitively, with the start of the line
  UdfTarget target;
};

// The keywords in the order they are tried; the first whose text begins the
// line wins. The value starts after the keyword and one separator.
std::span<const UdfKeyword> UdfKeywordTable();

// One line: bytes up to LF (not stored), the end of the file or
// kUdfLineLimit stored characters; CR bytes are dropped. bytes_read counts
// every byte consumed. Returns 0 or the system's error number.
struct UdfLine {
  std::string text;
  bool has_nul = false;  // a NUL byte was among the stored characters
};
int ReadUdfLine(SourceFile& file, UdfLine& line, int64_t& bytes_read);

// A keyword line without its closing mark: the last ",/" of the line, or
// its last "/" when there is no ",/", and everything after it. Values that
// hold '/' themselves ("Creation date=2/3/2023 7:20:03 AM") stay whole.
std::string_view UdfStripClosingMark(std::string_view line);

// The number at the start of text, after leading spaces: sign, digits,
// optional point and fraction, optional exponent. 0 when none starts there.
double UdfNumber(std::string_view text);
// The same without point, fraction or exponent; held to the int32 range.
int32_t UdfInteger(std::string_view text);

ReadStatus ProbeUdf(SourceFile& file, ReadContext& ctx);
// Reads the keyword section and leaves the file at the first data line.
// 0, or -1 with the reason in ctx.diag when no "RawScan" line was reached.
ReadStatus ReadUdfHeaders(SourceFile& file, RawFileHeader& header, RawRangeHeader& range, ReadContext& ctx);
// Reads count values from the current position. Values the file does not
// hold read as 0, and ctx.values_read tells how many it held.
ReadStatus ReadUdfData(SourceFile& file, int32_t count, float* values, ReadContext& ctx);

}  // namespace talvor
