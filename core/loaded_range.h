// One range of a measurement file, loaded for a program rather than for the
// document's views: headers, values, and what the open had to say. The one
// place where the command line's JSON output and the Python module open a
// file, so both see the same record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/codec.h"
#include "core/outcome.h"
#include "core/record.h"

namespace talvor {

class CTalvorDoc;

struct LoadedRange {
  RawFileHeader file_header{};
  RawRangeHeader range_header{};
  std::vector<float> values;
  int32_t range = 1;    // 1-based number of the range held
  int32_t ranges = 0;   // ranges the file holds
  SourceFormat source_format = SourceFormat::None;
  // Level and message as the command line reports them.
  Outcome outcome;
  // The operating system's error number when the file could not be opened
  // or read at all; 0 otherwise.
  int system_error = 0;
  std::vector<std::string> warnings;
};

// Loads range `range` (1-based) of path. False with outcome and
// system_error set when nothing usable was read.
bool LoadRange(const std::string& path, int32_t range, LoadedRange& out);
// The same open into a document, for callers that go on to export it: out
// receives everything but the headers and values, which stay in doc.
bool OpenRange(CTalvorDoc& doc, const std::string& path, int32_t range, LoadedRange& out);

// What the format table calls the source format ("DIFFRACplus RAW"), or "".
const char* SourceFormatDescription(SourceFormat code);

}  // namespace talvor
