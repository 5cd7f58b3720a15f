// What a writer gets: the record to write (read-only), the context it
// keeps its own values in and reports through, and the signature of its
// export operation. A writer includes this and the output file, nothing of
// the document or the export table.
#pragma once

#include <any>
#include <map>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/measurement.h"
#include "core/output_file.h"
#include "core/record.h"

namespace talvor {

// One range as an export writes it: its header and its values, read-only.
struct ExportRange {
  RawRangeHeader header;
  const float* values = nullptr;
  int32_t point_count = 0;
  // What the file held beyond the record (see MeasuredRange); each null or
  // empty unless the source has it, else point_count entries.
  AxisKind axis = AxisKind::kFromScanType;
  const double* positions = nullptr;
  const double* esd = nullptr;
  const double* precise_values = nullptr;
  const SourceHeader* source_header = nullptr;  // the range's own items
};

// What one export writes: the file header and the ranges to write (at
// least one; the formats that hold one range write the first). Writers get
// it read-only: an adjustment a format needs is made on its own copy.
struct ExportSource {
  RawFileHeader file_header;
  std::vector<ExportRange> ranges;
  const SourceHeader* source_header = nullptr;  // the file's own items

  const RawRangeHeader& range_header() const { return ranges.front().header; }
  const float* data() const { return ranges.front().values; }
  int32_t point_count() const { return ranges.front().point_count; }
  bool HasData() const { return data() && point_count() > 0; }
};

// Everything one export keeps between its steps. Created per export.
struct ExportContext {
  // Text the writers send to standard output (warnings about a substituted
  // scan type or precision). The caller prints it, so that parallel
  // conversions do not interleave their lines.
  std::string console;
  // A writer that refuses the record says why here and returns kRefused;
  // nothing is written then.
  std::string refusal;

  // The values a writer keeps from one step to the next, a type of the
  // writer's own: made (value-initialised) on first use.
  template <class T>
  T& State() {
    std::any& slot = writer_state_[std::type_index(typeid(T))];
    if (T* state = std::any_cast<T>(&slot)) return *state;
    return slot.emplace<T>();
  }

 private:
  std::map<std::type_index, std::any> writer_state_;
};

// Status of an export operation: 0, a system error number, or this.
inline constexpr int kRefused = -2;

// Writes the document's record into out. Must not commit or close it.
using ExportOperation = int (*)(const ExportSource& doc, OutputFile& out, ExportContext& ctx);

}  // namespace talvor
