// GSAS powder data with constant step ("CONST" binning), exposed for tests.
#pragma once

#include <cstdint>
#include <string>

#include "core/output_file.h"
#include "core/record.h"

namespace talvor {

// The title line and the BANK line, each ending in CR LF. The step must be
// usable (see UsableStep).
std::string GsasHeaderText(const RawFileHeader& header, const RawRangeHeader& range);
// Records of ten 8-character slots, the last padded with blanks to 80.
int WriteGsasData(OutputFile& out, int32_t count, const float* values);

}  // namespace talvor
