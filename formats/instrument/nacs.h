// NACS raw files: fixed offsets, an 80-character title, up to 90 range
// parameter sets and the intensities as 16-bit counts.
#pragma once

#include <cstdint>

#include "core/codec.h"

namespace talvor {

// The range the next NACS header or data step reads (0-based).
struct NacsState {
  int32_t range_index = 0;
};

// Detection: the int16 1, then a title without control characters.
ReadStatus ProbeNacs(SourceFile& file, ReadContext& ctx);

// On the first call (file at offset 0) fills the file header; every call
// reads the range parameter set at the NacsState range index.
ReadStatus ReadNacsHeaders(SourceFile& file, RawFileHeader& header, RawRangeHeader& range, ReadContext& ctx);

// Reads count counts of the range at the NacsState range index, then advances it.
ReadStatus ReadNacsData(SourceFile& file, int32_t count, float* values, ReadContext& ctx);

// A stored count word: non-negative words are the count, negative ones a
// 13-bit mantissa scaled by 2^(k - 2), k being the word's top three bits.
float DecodeNacsCount(int16_t word);

}  // namespace talvor
