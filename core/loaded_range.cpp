#include "core/loaded_range.h"

#include "core/codec_table.h"
#include "core/document.h"

namespace talvor {

bool OpenRange(CTalvorDoc& doc, const std::string& path, int32_t range, LoadedRange& out) {
  const bool opened = doc.OnOpenDocument(path, nullptr, range);
  out.outcome = doc.last_open();
  out.source_format = doc.source_format();
  out.range = range;
  // A file that could not be opened at all (missing, no permission, a
  // folder) is the operating system's to report. Once a format has claimed
  // the file, its readers' error numbers mean a damaged file (a truncated
  // header reads as EIO) and are left to the message.
  const bool claimed = doc.source_format() != SourceFormat::None;
  out.system_error = !opened && !claimed ? doc.last_open().system_error : 0;
  if (!opened) return false;
  out.ranges = doc.range_count();
  if (out.outcome.level == Level::Warning) out.warnings.push_back(out.outcome.message);
  return true;
}

bool LoadRange(const std::string& path, int32_t range, LoadedRange& out) {
  CTalvorDoc doc;
  if (!OpenRange(doc, path, range, out)) return false;
  out.file_header = doc.file_header();
  out.range_header = doc.range_header();
  out.values = doc.TakeValues();
  return true;
}

const char* SourceFormatDescription(SourceFormat code) {
  const FormatCodec* codec = FindCodec(code);
  return codec ? codec->description : "";
}

}  // namespace talvor
