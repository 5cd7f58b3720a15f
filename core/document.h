// The document: one measurement filled from a file by the open pipeline,
// the range the user is looking at, and the exports that write it. Plain
// C++: the desktop application shows it, the command-line tool and the
// batch run drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/codec.h"
#include "core/export_table.h"
#include "core/measurement.h"
#include "core/open_pipeline.h"
#include "core/outcome.h"
#include "core/record.h"

namespace talvor {

class CTalvorDoc {
 public:
  CTalvorDoc();

  // Runs the open pipeline on path; range picks which range of a
  // multi-range file is loaded (1 = the first, kAllRanges = every range,
  // the first of them shown). False when the file cannot be opened, no
  // format claims it, or nothing usable was read; last_open() says why
  // (kind kNotThisFormat when no format claims it), for the front end to
  // show as it sees fit.
  bool OnOpenDocument(const std::string& path, int32_t range = 1);
  // The same pipeline with detection limited to one format: for a file the
  // user says is of that format, and for testing one reader in isolation.
  bool OpenAs(const std::string& path, SourceFormat format, int32_t range = 1);
  // The same pipeline over bytes in memory (they must outlive the call);
  // name stands for the path in messages and source_path(). format limits
  // detection to one format as OpenAs does.
  bool OpenBytes(std::span<const unsigned char> bytes, const std::string& name, int32_t range = 1,
                 std::optional<SourceFormat> format = std::nullopt);

  // Writes the range shown with the export operation of the format index
  // to path, completely or not at all. Never writes over the source file.
  // The writers' notes for standard output are added to console.
  Outcome ExportTo(int index, const std::string& path, std::string* console = nullptr);
  // Writes the given loaded ranges (by number) into one file: for the
  // formats that hold several ranges.
  Outcome ExportRangesTo(int index, const std::vector<int32_t>& ranges, const std::string& path,
                         std::string* console = nullptr);
  // The batch's one-file export: the output path is formed from the
  // directory and the source's name (BatchOutputPath).
  Outcome ExportToDirectory(const std::string& directory, const std::string& source, int index,
                            std::string* console = nullptr);

  // The measurement as loaded, and the range shown (1-based file number).
  const Measurement& measurement() const { return measurement_; }
  int32_t current_range() const { return current_range_; }
  // Shows another loaded range; false when it is not loaded.
  bool SelectRange(int32_t number);
  // How many ranges the file holds.
  int32_t range_count() const { return measurement_.ranges_in_file(); }

  // The record shown: the file header and the current range.
  const RawFileHeader& file_header() const { return measurement_.file_header; }
  const RawRangeHeader& range_header() const;
  const std::vector<float>& values() const;
  // The intensities, or null when the current range holds none.
  const float* data() const;
  int32_t point_count() const { return static_cast<int32_t>(values().size()); }
  bool HasData() const { return point_count() > 0; }
  // Rows of the listing: the 90 header rows and one per point.
  int32_t listing_lines() const { return 90 + point_count(); }
  int32_t listing_columns() const { return 1; }

  const std::string& source_path() const { return source_path_; }
  // True when the document was read from bytes in memory.
  bool source_in_memory() const { return source_in_memory_; }
  SourceFormat source_format() const { return source_format_; }
  const Outcome& last_open() const { return last_open_; }

  // For records built in code rather than read from a file: the headers of
  // the record shown (range 1 is made when there is none), and its values.
  RawFileHeader& edit_file_header() { return measurement_.file_header; }
  RawRangeHeader& edit_range_header();
  void SetData(std::vector<float> values);
  // A whole measurement built in code; its first range is shown.
  void SetMeasurement(Measurement measurement);
  // Moves the values of the range shown out of the document (for callers
  // that hand them on without a copy); the range is left empty.
  std::vector<float> TakeValues();
  // Moves the whole measurement out (every loaded range, no copy); the
  // document is left with none.
  Measurement TakeMeasurement();

  // Called with the source's path once a format has claimed it, before its
  // headers are read: lets the tests change the file under the reader, as
  // another program might.
  void SetAfterDetection(std::function<void(const std::string& path)> hook) { after_detection_ = std::move(hook); }

 private:
  bool Open(const OpenRequest& request, const std::vector<const FormatCodec*>& candidates);
  Outcome WriteExport(const ExportFormat& format, const std::vector<int32_t>& ranges, OutputFile& out,
                      std::string* console) const;
  void AppendConversionNote();
  MeasuredRange& CurrentForEditing();
  ExportSource MakeExportSource(const std::vector<int32_t>& ranges) const;

  Measurement measurement_;
  int32_t current_range_ = 1;
  std::string source_path_;
  bool source_in_memory_ = false;  // source_path_ is a name only
  SourceFormat source_format_ = SourceFormat::None;
  Outcome last_open_;
  std::function<void(const std::string& path)> after_detection_;
};

// Name of a source format as the conversion note writes it ("DIFFRAC-PLUS.").
const char* SourceFormatNoteName(SourceFormat code);

}  // namespace talvor
