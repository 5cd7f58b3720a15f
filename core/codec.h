// The roles each input format implements, and the per-file context that
// carries the values a format keeps between its calls for one open.
//
// Every role returns a ReadStatus (below). What a person should read goes
// through ReadDiagnostics, as a warning or the failure, never through the
// status.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/measurement.h"
#include "core/record.h"
#include "core/source_file.h"

namespace talvor {

// A format's identity: the code its codec row declares (`.code =
// SourceFormat{N}`, in the format's own file). The codes are shown by
// `talvor-cli formats`, `show --json` and the Python module, so a code once
// given never changes or goes to another format. The core names no format:
// only "none".
enum class SourceFormat : int32_t {
  None = 0,
};

// What a reading role returns: how the pipeline goes on. A role that stops
// has said why through diag.Fail first.
using ReadStatus = int;
inline constexpr ReadStatus kOk = 0;              // go on (warnings may have been given)
inline constexpr ReadStatus kNotThisFormat = -1;  // probes only: try the next format
inline constexpr ReadStatus kStop = -2;           // stop: the failure is in diag
// Any positive status is an error number of the operating system.
inline bool IsSystemError(ReadStatus status) { return status > 0; }

// Problems found while reading, in words a person can act on. A warning
// leaves a usable record (an aborted measurement, a short data block); a
// failure means nothing usable was read.
struct ReadDiagnostics {
  std::vector<std::string> warnings;
  std::string failure;

  void Warn(std::string text) { warnings.push_back(std::move(text)); }
  // Keeps the first failure: later ones are usually its consequences.
  void Fail(std::string text) {
    if (failure.empty()) failure = std::move(text);
  }
};

// What a format keeps from one range's read to the next while one open
// reads every range of a file (the parsed document, the blocks found in one
// pass), so that range k need not read the file again. The types are the
// format's own, made (value-initialised) on first use.
class RangeCarry {
 public:
  template <class T>
  T& Get() {
    std::shared_ptr<void>& slot = slots_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> slots_;
};

// Everything one open keeps between codec calls. Created per open, so
// conversions can run side by side in threads.
class ReadContext {
 public:
  // Which range (1-based) the caller asked for. Formats with one range
  // header reader get it through the pipeline; formats whose ReadHeaders
  // walks the ranges itself look at it directly.
  int32_t requested_range = 1;
  // The range whose header the pipeline is reading or passing over (1-based).
  int32_t current_range = 1;

  // Values ReadData actually found in the file; -1 when a reader does not
  // tell. The pipeline compares it with the count it asked for.
  int64_t values_read = -1;

  ReadDiagnostics diag;
  // Where a header-role reader puts what the file holds beyond the record:
  // the range being read (listed positions, uncertainties, precise values,
  // axis, its own header items) and the file's own header items. Null when
  // there is nowhere to keep them (probing, or a range read only to be
  // passed over).
  MeasuredRange* range = nullptr;
  SourceHeader* file_items = nullptr;
  // Set while every range is read through a header call that walks to one
  // range: what range k's call leaves there, range k + 1's call finds.
  // Null when one range is read.
  RangeCarry* carry = nullptr;


  // The state a format keeps from one call to the next in this open, a type
  // of the format's own: made (value-initialised) on first use.
  template <class T>
  T& State() {
    std::any& slot = format_state_[std::type_index(typeid(T))];
    if (T* state = std::any_cast<T>(&slot)) return *state;
    return slot.emplace<T>();
  }

 private:
  std::map<std::type_index, std::any> format_state_;
};

using ProbeFn = ReadStatus (*)(SourceFile& file, ReadContext& ctx);
using ReadFileHeaderFn = ReadStatus (*)(SourceFile& file, RawFileHeader& header, ReadContext& ctx);
using ReadRangeHeaderFn = ReadStatus (*)(SourceFile& file, RawRangeHeader& range, ReadContext& ctx);
using ReadHeadersFn = ReadStatus (*)(SourceFile& file, RawFileHeader& header, RawRangeHeader& range,
                              ReadContext& ctx);
// Moves past the data (and whatever else belongs to the range) that follows
// the range header just read, so that the next range header can be read.
using SkipRangeFn = ReadStatus (*)(SourceFile& file, const RawRangeHeader& range, ReadContext& ctx);
using ReadDataFn = ReadStatus (*)(SourceFile& file, int32_t count, float* values, ReadContext& ctx);
// Formats read in one pass (text, XML and container formats) fill the whole
// measurement, every range, in one call: the file header, and per range its
// header and exactly the values the file holds.
using ReadMeasurementFn = ReadStatus (*)(SourceFile& file, Measurement& measurement, ReadContext& ctx);

// One row of the codec table: an input format and its reading roles.
struct FormatCodec {
  SourceFormat code;
  const char* name;            // as the conversion note names it, e.g. "DIFFRAC-PLUS."
  const char* description;     // for format lists, e.g. "DIFFRACplus RAW"
  ProbeFn probe;               // checks the signature from the start of the file
  // Formats with separate file and range headers (1, 2, 3) ...
  ReadFileHeaderFn read_file_header;
  ReadRangeHeaderFn read_range_header;
  SkipRangeFn skip_range;
  // ... or one call reading both (the others).
  ReadHeadersFn read_headers;
  ReadDataFn read_data;
  // Fewest bytes one stored value can take: bounds what a count read from
  // the file may claim (4 for float32 blocks, 1 for text).
  int32_t min_bytes_per_value;
  bool available;              // false until the format's reader is built
  // Set instead of the header and data roles by formats read in one pass.
  ReadMeasurementFn read_measurement = nullptr;
  // The listing shows the file's own header items after the range header.
  // Off where the files hold nothing beyond the record (and for UXD, whose
  // keys are the record's own), so those listings keep their rows.
  bool lists_source_header = true;
  // Where the reader's layout comes from and what it was checked on, for
  // `talvor-cli formats` ("documented layout; real files").
  const char* layout = nullptr;
};

}  // namespace talvor
