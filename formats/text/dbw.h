// DBW and DBWS step-scan intensity files, exposed for tests.
#pragma once

#include <cstdint>
#include <string>

#include "core/export_source.h"
#include "core/output_file.h"
#include "core/record.h"

namespace talvor {

// "dd-Mmm-yy" from the record's "mm/dd/yy" date ("mmm" for a month not 1-12).
std::string DbwDateText(const RawFileHeader& header);

// Each step returns 0 or the error of its first failing write; warnings
// for standard output go to ctx.console. The step must be usable.
int WriteDbwHeader(OutputFile& out, const RawFileHeader& header, const RawRangeHeader& range,
                   ExportContext& ctx);
int WriteDbwData(OutputFile& out, int32_t count, const float* values);
// Keeps start and step in ctx for the data step.
int WriteDbwsHeader(OutputFile& out, const RawFileHeader& header, const RawRangeHeader& range,
                    ExportContext& ctx);
int WriteDbwsData(OutputFile& out, int32_t count, const float* values, const ExportContext& ctx);

}  // namespace talvor
