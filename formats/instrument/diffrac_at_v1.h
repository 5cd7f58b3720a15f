// DIFFRAC-AT version 1 raw files ("RAW " signature): per range one fixed
// record of scan parameters, then that range's float32 intensities.
#pragma once

#include <cstdint>
#include <string>

#include "core/codec.h"
#include "core/export_source.h"
#include "core/output_file.h"

namespace talvor {

ReadStatus ProbeAtV1(SourceFile& file, ReadContext& ctx);
// Reads the first record into the file header and goes back to offset 0, so
// that the range step reads the same record again.
ReadStatus ReadAtV1FileHeader(SourceFile& file, RawFileHeader& header, ReadContext& ctx);
// Reads the record at the current position: the first record (with its
// signature) or a continuation record (without).
ReadStatus ReadAtV1RangeHeader(SourceFile& file, RawRangeHeader& range, ReadContext& ctx);
// Passes over the data block of the range whose record was read last.
ReadStatus SkipAtV1Range(SourceFile& file, const RawRangeHeader& range, ReadContext& ctx);

// Writes the 156-byte first record of a one-range file.
int WriteAtV1Header(OutputFile& out, const RawFileHeader& header, const RawRangeHeader& range,
                    ExportContext& ctx);

// The scan flags word both ways. Writing a scan type the format cannot hold
// adds its warning to console.
int32_t AtV1ScanFlags(int32_t scan_type, int32_t scan_mode, std::string& console);
void ScanFromAtV1Flags(int32_t flags, int32_t& scan_type, int32_t& scan_mode);

// Anode symbol for a K-alpha1 wavelength ("" when none is near).
const char* AtV1AnodeFor(double alpha1);

}  // namespace talvor
