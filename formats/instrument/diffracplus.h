// DIFFRACplus RAW ("RAW1.01", and the older "RAW1.00"): the format whose
// header blocks the measurement record copies. Also the two functions that
// move a block of float32 intensities, shared with DIFFRAC-AT V1.
#pragma once

#include <cstdint>

#include "core/codec.h"
#include "core/output_file.h"

namespace talvor {

ReadStatus ProbeDiffracPlus(SourceFile& file, ReadContext& ctx);
ReadStatus ReadDiffracPlusHeader(SourceFile& file, RawFileHeader& header, ReadContext& ctx);
ReadStatus ReadDiffracPlusRange(SourceFile& file, RawRangeHeader& range, ReadContext& ctx);
// Passes over the data block of the range header just read.
ReadStatus SkipDiffracPlusRange(SourceFile& file, const RawRangeHeader& range, ReadContext& ctx);

// Reads count float32 values, as the DIFFRACplus, DIFFRAC-AT and RAW4 data
// blocks store them; ctx.values_read tells how many the file held.
ReadStatus ReadRawData(SourceFile& file, int32_t count, float* values, ReadContext& ctx);
// Writes count float32 values (nothing when values is null).
int WriteRawData(OutputFile& out, int32_t count, const float* values);

}  // namespace talvor
