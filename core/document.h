// The document: one measurement record filled from a file by the open
// pipeline (detection in a fixed order, file header, conversion note, range
// header, data), and the exports that write it. Plain C++: the desktop
// application shows it, the command-line tool and the batch run drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/codec.h"
#include "core/outcome.h"
#include "core/record.h"

namespace talvor {

class UserInterfacePort;

class CTalvorDoc {
 public:
  CTalvorDoc();

  // Runs the open pipeline on path; range picks which range of a
  // multi-range file the record holds (1 = the first). False when the file
  // cannot be opened, no format claims it, or nothing usable was read;
  // last_open() says why. The unknown-format box goes through port.
  bool OnOpenDocument(const std::string& path, UserInterfacePort* port = nullptr, int32_t range = 1);
  // The same pipeline with detection limited to one format: for a file the
  // user says is of that format, and for testing one reader in isolation.
  bool OpenAs(const std::string& path, SourceFormat format, UserInterfacePort* port = nullptr,
              int32_t range = 1);

  // Writes the record with the export operation of the format index to
  // path, completely or not at all. Never writes over the source file.
  Outcome ExportTo(int index, const std::string& path, UserInterfacePort* port = nullptr,
                   std::string* console = nullptr);
  // The batch's one-file export: the output path is formed from the
  // directory and the source's name (BatchOutputPath).
  Outcome ExportToDirectory(const std::string& directory, const std::string& source, int index,
                            UserInterfacePort* port = nullptr, std::string* console = nullptr);

  // Replaces the intensities (point_count and listing_lines follow): for
  // records built in code rather than read from a file.
  void SetData(std::vector<float> values);

  // The intensities, or null when the document holds no buffer.
  const float* data() const { return has_buffer_ ? intensities.data() : nullptr; }
  bool HasData() const { return has_buffer_ && point_count > 0; }
  const Outcome& last_open() const { return last_open_; }

  // The record.
  RawFileHeader file_header;
  RawRangeHeader range_header;
  std::vector<float> intensities;
  int32_t point_count = 0;

  int32_t listing_columns = 1;
  int32_t listing_lines = 90;
  std::string source_path;
  int32_t io_status = 0;
  int64_t transfer_count = 0;
  SourceFormat source_format = SourceFormat::None;

  // Called with the source's path once a format has claimed it, before its
  // headers are read: lets the tests change the file under the reader, as
  // another program might.
  std::function<void(const std::string& path)> after_detection;

 private:
  bool Open(const std::string& path, const std::vector<const FormatCodec*>& candidates,
            UserInterfacePort* port, int32_t range);
  const FormatCodec* Detect(SourceFile& file, const std::vector<const FormatCodec*>& candidates,
                            ReadContext& ctx);
  void ReadHeaderStep(const FormatCodec& codec, SourceFile& file, ReadContext& ctx);
  void ReadRangeStep(const FormatCodec& codec, SourceFile& file, ReadContext& ctx);
  static void NoteShrinking(const SourceFile& file, ReadContext& ctx);
  void AppendConversionNote();
  void ReadData(const FormatCodec& codec, SourceFile& file, ReadContext& ctx);
  void ReadWhole(const FormatCodec& codec, SourceFile& file, ReadContext& ctx);

  bool has_buffer_ = false;
  Outcome last_open_;
};

// Name of a source format as the conversion note writes it ("DIFFRAC-PLUS.").
const char* SourceFormatNoteName(SourceFormat code);

// Values a file may claim beyond what it can hold, read as zeros, so that an
// aborted measurement still opens: as many again as the file can hold, and
// at least this many. A larger claim is a damaged header.
inline constexpr int64_t kZeroFillAllowance = 1 << 16;

}  // namespace talvor
