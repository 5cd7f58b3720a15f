// D5000 V1 and V2 raw files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/codec.h"

namespace talvor {

// The range the next D5000 data step reads (0-based).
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

}  // namespace talvor
