// DIFFRAC-11 and DIFFRAC-5 raw files: sequences of 4-byte words, each a VAX
// F_floating number or four characters of text. Neither format has a
// signature; a file is taken to be of one of them when its header passes
// the plausibility tests of that format's header reader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/codec.h"

namespace talvor {

// Found by the probe: bytes per stored word (4, or 6 with CR LF).
struct Diffrac11State {
  int32_t word_stride = 4;
};

// Words of a DIFFRAC-11 file: header, then per range a range record and a
// data block of a fixed size, whatever the range's point count.
inline constexpr int kDiffrac11HeaderWords = 30;
inline constexpr int kDiffrac11RangeWords = 5;
inline constexpr int kDiffrac11BlockWords = 401;
// Words of the DIFFRAC-5 header; the intensities follow it.
inline constexpr int kDiffrac5HeaderWords = 12;

// Both probes set the Diffrac11State word stride: 4, or 6 when a CR LF pair
// follows every word (a file that went through a text-mode transfer).
ReadStatus ProbeDiffrac11(SourceFile& file, ReadContext& ctx);
ReadStatus ProbeDiffrac5(SourceFile& file, ReadContext& ctx);

// The first call (file at offset 0) reads the file header and the range
// record of ctx.requested_range, passing over the ranges before it; the file
// is then at that range's data block. 0, or -1 with the reason in ctx.diag.
ReadStatus ReadDiffrac11Headers(SourceFile& file, RawFileHeader& header, RawRangeHeader& range,
                         ReadContext& ctx);
// Reads count intensities and moves past the rest of the 401-word block.
ReadStatus ReadDiffrac11Data(SourceFile& file, int32_t count, float* values, ReadContext& ctx);

// Leaves the file at the first intensity.
ReadStatus ReadDiffrac5Headers(SourceFile& file, RawFileHeader& header, RawRangeHeader& range,
                        ReadContext& ctx);
ReadStatus ReadDiffrac5Data(SourceFile& file, int32_t count, float* values, ReadContext& ctx);

}  // namespace talvor
