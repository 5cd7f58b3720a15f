// D5000 V1 and V2 raw files, and the small helpers that the NACS reader of
// the same instrument family shares with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/codec.h"

namespace talvor {

// The range the next D5000 or NACS data step reads (0-based).
struct D5000State {
  int32_t range_index = 0;
};

// Detection: V2 files begin with the int16 words 2 and 1, V1 files with 1
// and 1. A probe that accepts resets the range index of the context.
ReadStatus ProbeD5000V2(SourceFile& file, ReadContext& ctx);
ReadStatus ProbeD5000V1(SourceFile& file, ReadContext& ctx);

// Fill the file header (on the first call of an open, range index 0) and the
// range header of the range that the D5000State range index points at. On the
// first call a requested range above 1 moves the index to that range.
ReadStatus ReadD5000V2Headers(SourceFile& file, RawFileHeader& header, RawRangeHeader& range, ReadContext& ctx);
ReadStatus ReadD5000V1Headers(SourceFile& file, RawFileHeader& header, RawRangeHeader& range, ReadContext& ctx);

// Read count intensities of the range at the D5000State range index, passing over
// the data of the ranges before it, then advance the index.
ReadStatus ReadD5000V2Data(SourceFile& file, int32_t count, float* values, ReadContext& ctx);
ReadStatus ReadD5000V1Data(SourceFile& file, int32_t count, float* values, ReadContext& ctx);

namespace legacy {

// Adds 0.5 and truncates toward zero, as the instrument software rounds;
// values beyond the int32 range (or NaN) give 0 and false.
bool RoundToInt32(double value, int32_t& out);

// Writes the last two decimal digits of |value| as tens and units digit.
void PutTwoDigits(char* dst, int64_t value);

// Reads n bytes at offset. When the file does not hold them all, fails the
// open with a message naming what was being read and returns kStop; an I/O
// error returns its error number.
ReadStatus ReadPart(SourceFile& file, int64_t offset, void* dst, std::size_t n, ReadContext& ctx,
             const std::string& what);

int16_t Int16At(const unsigned char* bytes, std::size_t offset);
int32_t Int32At(const unsigned char* bytes, std::size_t offset);
float VaxAt(const unsigned char* bytes, std::size_t offset);

}  // namespace legacy
}  // namespace talvor
