// GADDS PLOTSO text files: "!@!" header lines, then one "abscissa
// intensity" line per point. Read as source format 4 and written by the
// "plt" export. The pieces are exposed for tests.
#pragma once

#include <cstdint>
#include <string>

#include "core/codec.h"
#include "core/output_file.h"

namespace talvor {

// Reading roles of the codec row.
ReadStatus ProbePlotso(SourceFile& file, ReadContext& ctx);
// Reads the header of the first range (or of ctx.requested_range) and
// counts the ranges; leaves the file at the first data line of that range.
ReadStatus ReadPlotsoHeader(SourceFile& file, RawFileHeader& header, RawRangeHeader& range,
                     ReadContext& ctx);
ReadStatus ReadPlotsoData(SourceFile& file, int32_t count, float* values, ReadContext& ctx);

// The integration word of the first header line for a scan type.
const char* PlotsoIntegrationWord(int32_t scan_type);
// Decimals of the written abscissa for a step: 0 to 6.
int PlotsoAbscissaDecimals(double step_size);
// One data line without its CR LF: abscissa and value, trailing zeros
// removed from the whole text.
std::string PlotsoDataLine(double abscissa, int decimals, float value);

int WritePlotsoHeader(OutputFile& out, const RawFileHeader& header, const RawRangeHeader& range);
int WritePlotsoData(OutputFile& out, const RawRangeHeader& range, int32_t count, const float* values);

}  // namespace talvor
