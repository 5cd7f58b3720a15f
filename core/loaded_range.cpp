#include "core/loaded_range.h"

#include "core/codec_table.h"
#include "core/document.h"

namespace talvor {

namespace {

// What the open said, for a program: the failure, or the ranges and warnings.
bool Note(const CTalvorDoc& doc, bool opened, LoadedFile& out) {
  out.outcome = doc.last_open();
  out.source_format = doc.source_format();
  // A file that could not be opened at all (missing, no permission, a
  // folder) is the operating system's to report. Once a format has claimed
  // the file, its readers' error numbers mean a damaged file (a truncated
  // header reads as EIO): the open reports those as damage.
  out.failure = doc.last_open().AsFailure(doc.source_path());
  out.system_error = out.failure.kind == FailureKind::kSystem ? out.failure.system_error : 0;
  if (!opened) return false;
  out.ranges = doc.range_count();
  if (out.outcome.level == Level::Warning) out.warnings.push_back(out.outcome.message);
  return true;
}

// Moves the loaded ranges out of doc into out.
void TakeRanges(CTalvorDoc& doc, LoadedFile& out) {
  const RawRangeHeader shown = doc.range_header();
  const int32_t number = doc.current_range();
  // Moved, not copied: a single range costs what it did when only its
  // values were handed out.
  out.measurement = doc.TakeMeasurement();
  // A file that holds no points still reports one (empty) range, as the
  // document shows it.
  if (out.measurement.ranges.empty()) {
    MeasuredRange& empty = out.measurement.ranges.emplace_back();
    empty.number = number;
    empty.header = shown;
  }
}

}  // namespace

bool OpenFile(CTalvorDoc& doc, const std::string& path, int32_t range, LoadedFile& out) {
  return Note(doc, doc.OnOpenDocument(path, range), out);
}

bool LoadFile(const std::string& path, int32_t range, LoadedFile& out) {
  CTalvorDoc doc;
  if (!OpenFile(doc, path, range, out)) return false;
  TakeRanges(doc, out);
  return true;
}

bool LoadBytes(std::span<const unsigned char> bytes, const std::string& name, int32_t range, LoadedFile& out) {
  CTalvorDoc doc;
  if (!Note(doc, doc.OpenBytes(bytes, name, range), out)) return false;
  TakeRanges(doc, out);
  return true;
}

const char* SourceFormatDescription(SourceFormat code) {
  const FormatCodec* codec = FindCodec(code);
  return codec ? codec->description : "";
}

}  // namespace talvor
