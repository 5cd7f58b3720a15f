// UXD text export, with its pieces exposed for tests.
#pragma once

#include <cstdint>
#include <string>

#include "core/output_file.h"
#include "core/record.h"

namespace talvor {

// "dd-Mmm-yyyy" from the record's "mm/dd/yy" date.
std::string UxdDateText(const RawFileHeader& header);
// Every line before "_COUNTS".
std::string UxdHeaderText(const RawFileHeader& header, const RawRangeHeader& range);
// The file-level lines, and one range's lines from _DRIVE on.
std::string UxdFileText(const RawFileHeader& header);
std::string UxdRangeText(const RawRangeHeader& range);
// The count of a stored intensity, rounded half away from zero.
int32_t RoundedCount(float value);
int WriteUxdData(OutputFile& out, int32_t count, const float* values);

}  // namespace talvor
